/*
 * Looks up interface text through Qt's id-based translation, with a built-in English table behind
 * it. It also reads the locale's language order to choose the layout direction.
 */
#include "platform/Localization.h"

#include <QHash>
#include <QLocale>

namespace platform {
namespace {

const QHash<QString, QString>& englishTexts()
{
    static const QHash<QString, QString> texts{
        {"smartRemove", "Remove"},
        {"lineRemove", "Lines"},
        {"zoom", "Move"},
        {"brush", "Brush"},
        {"eraser", "Eraser"},
        {"smartMark", "Smart"},
        {"straightLineRemove", "Straight"},
        {"curveLineRemove", "Curved"},
        {"error", "Error"},
        {"confirm", "OK"},
        {"TryOtherAlgorithm", "Not quite right? Tap here for another result."},
    };
    return texts;
}

}  // namespace

QString localizedString(const char* key)
{
    const QString translated = qtTrId(key);
    // qtTrId gives back the id itself when no loaded translation has it, so equality means the key
    // is untranslated.
    if (translated != QLatin1String(key))
        return translated;
    return englishTexts().value(QString::fromLatin1(key), translated);
}

bool prefersArabicLayout()
{
    const QStringList languages = QLocale().uiLanguages();
    // Only the first preferred language decides; "ar-EG" and "ar" both count.
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("ar"));
}

}  // namespace platform
