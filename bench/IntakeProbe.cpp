// Takes one photo in as the program does (decoding limits, reduced size, transparency, warning)
// and prints what came out; bench/photo-intake.sh runs it under GNU time for the peak memory.
//   vellumo_intake_probe PHOTO [MAX_PIXEL_SIZE]
#include "core/platform/ImageFiles.h"
#include "core/platform/Localization.h"
#include "core/shell/PhotoIntake.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    platform::setImageDecodingLimits();
    platform::installTranslations(QLocale(QLocale::English));
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() < 2)
        return 2;
    const int maxPixelSize = arguments.size() > 2 ? arguments[2].toInt() : 6000;
    const intake::Result result = intake::takeInPhoto(arguments[1], maxPixelSize);
    QTextStream out(stdout);
    if (result.image.isNull())
        out << "refused: " << result.error << "\n";
    else
        out << "opened at " << result.image.width() << " x " << result.image.height() << "\n";
    if (!result.warning.isEmpty())
        out << "warning: " << result.warning << "\n";
    return result.image.isNull() ? 1 : 0;
}
