/*
 * Loads the program's translation and, for languages other than English, the toolkit's own
 * translation, replacing whatever an earlier call installed; the two static pointers remember the
 * installed translators so that each call removes the previous ones first. localizedString looks
 * keys up in whatever is installed and warns once per missing key. useSystemLanguage ties both to
 * the system locale and mirrors the layout for Arabic.
 */
#include "core/platform/Localization.h"

#include "core/platform/Logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMutex>
#include <QSet>
#include <QTranslator>

namespace platform {

QString installTranslations(const QLocale& locale)
{
    static QTranslator* installed = nullptr;
    auto* translator = new QTranslator(QCoreApplication::instance());
    QString language = QStringLiteral("en");
    // On a match the language is the loaded file's language cut to its first two letters;
    // otherwise the English file is tried and the result stays "en", even when that load fails
    // too.
    if (translator->load(locale, QStringLiteral("vellumo"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        language = translator->language().left(2);
    else if (!translator->load(QStringLiteral(":/i18n/vellumo_en.qm")))
        qCWarning(lcPlatform).noquote() << "The program's texts could not be loaded.";
    // The previous call's translator is taken out so that repeated calls replace rather than stack
    // translations.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        installed->deleteLater();
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    // The toolkit's own texts (the file dialogs, the context menus of text fields) in the same
    // language, where the system has them (Debian's qt6-translations-l10n).
    static QTranslator* toolkit = nullptr;
    if (toolkit) {
        QCoreApplication::removeTranslator(toolkit);
        toolkit->deleteLater();
        toolkit = nullptr;
    }
    // English skips the toolkit translation, which also leaves toolkit null after the removal
    // above.
    if (language != QLatin1String("en")) {
        auto* qtbase = new QTranslator(QCoreApplication::instance());
        if (qtbase->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qtbase);
            toolkit = qtbase;
        } else {
            delete qtbase;
        }
    }
    return language;
}

QString localizedString(const char* key)
{
    const QString text = qtTrId(key);
    // qtTrId returns the key itself when it finds no text, which is how a missing text is detected
    // here.
    if (text == QLatin1String(key)) {
        // The set is shared by every thread that asks for a text, so the mutex guards it; each
        // missing key is warned about only once per run.
        static QMutex mutex;
        static QSet<QString> reported;
        const QMutexLocker lock(&mutex);
        if (!reported.contains(text)) {
            reported.insert(text);
            qCWarning(lcPlatform).noquote() << QStringLiteral("No text for the key \"%1\"").arg(text);
        }
    }
    return text;
}

void useSystemLanguage()
{
    installTranslations(QLocale());
    if (prefersArabicLayout())
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

bool prefersArabicLayout()
{
    const QStringList languages = QLocale().uiLanguages();
    // Only the most preferred language counts: "ar-EG" first gives true, "en-US" followed by "ar"
    // gives false.
    return !languages.isEmpty() && languages.first().startsWith(QLatin1String("ar"));
}

}  // namespace platform
