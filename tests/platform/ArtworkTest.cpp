/*
 * Checks that every picture name the program's sources mention can be found and drawn by artwork,
 * and that a name's colour word picks its tint. imageNamesInSources scans the texts from
 * testsupport::programSourceTexts with five patterns and adds a _cyan twin for each _white name.
 * The first test requires some known names among them, then renders each at 48 by 48 and counts
 * the clearly opaque pixels.
 */
#include "ui/platform/Artwork.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every picture name in the program's sources: "<name>.png" names, "..._icon" names, the undo and
// redo names, the names handed to artwork:: directly, and style-sheet urls.
QSet<QString> imageNamesInSources()
{
    QSet<QString> names;
    // The first capture group is the name: the .png pattern keeps the extension, the _icon, undo
    // and artwork:: patterns give bare names, and the url pattern drops .svg.
    const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral(R"re("([A-Za-z_]+\.png)")re")),
        QRegularExpression(QStringLiteral(R"re("([A-Za-z]+_icon)")re")),
        QRegularExpression(QStringLiteral(R"re("(undo_(?:left|right)_(?:gray|white))")re")),
        QRegularExpression(QStringLiteral(R"re(artwork::(?:image|render)\(QStringLiteral\("([A-Za-z_]+)")re")),
        QRegularExpression(QStringLiteral(R"re(url\(:/images/([A-Za-z_]+)\.svg\))re")),
    };
    for (const QString& text : testsupport::programSourceTexts()) {
        for (const QRegularExpression& pattern : patterns)
            for (auto match = pattern.globalMatch(text); match.hasNext();) {
                const QString name = match.next().captured(1);
                names.insert(name);
                // The tool buttons' selected looks are named from the white ones.
                if (name.contains(QLatin1String("_white")))
                    names.insert(QString(name).replace(QLatin1String("_white"), QLatin1String("_cyan")));
            }
    }
    return names;
}

}  // namespace

TEST(Artwork, EveryPictureTheProgramNamesExistsAndDraws)
{
    const QSet<QString> names = imageNamesInSources();
    // More than 30 names shows the patterns still match; otherwise the loop below would check
    // nothing.
    ASSERT_GT(names.size(), 30);
    for (const char* expected : {"pen_cyan.png", "adjust_icon", "undo_left_gray", "sliderThumbImg", "appshareIcon",
                                 "remove_image.png", "vellumo_setting", "setLineWidth_thick.png"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    for (const QString& name : names) {
        EXPECT_TRUE(artwork::hasImage(name)) << name.toStdString();
        const QImage picture = artwork::render(name, QSize(48, 48));
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        int opaque = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x)
                opaque += qAlpha(picture.pixel(x, y)) > 128;
        // More than 20 of the 2304 pixels must be above alpha 128, so an empty or nearly
        // transparent rendering fails.
        EXPECT_GT(opaque, 20) << name.toStdString() << " draws next to nothing";
    }
}

TEST(Artwork, TheNameChoosesTheTint)
{
    // Returns the colour of the first fully opaque pixel in row order, which lies inside a stroke
    // rather than on its anti-aliased edge; a default QColor when there is none.
    const auto centreOfStroke = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return QColor(image.pixel(x, y));
        return QColor();
    };
    EXPECT_EQ(centreOfStroke(artwork::render("pen_white.png", QSize(96, 96))), QColor(Qt::white));
    EXPECT_EQ(centreOfStroke(artwork::render("pen_cyan.png", QSize(96, 96))), artwork::kCyan);
    EXPECT_EQ(centreOfStroke(artwork::render("undo_left_gray", QSize(96, 96))), QColor(140, 140, 140));
    EXPECT_FALSE(artwork::hasImage("no_such_picture.png"));
    EXPECT_TRUE(artwork::render("no_such_picture.png", QSize(10, 10)).isNull());
}
