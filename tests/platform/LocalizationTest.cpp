#include "platform/Localization.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// Every key the program's sources ask a text for: localizedString("key") and the tool buttons'
// title keys.
QSet<QString> keysInSources()
{
    QSet<QString> keys;
    const QRegularExpression use(
        QStringLiteral(R"re((?:localizedString|createBarItemButtonWithName)\(\s*"([A-Za-z0-9_]+)")re"));
    for (const QString& text : testsupport::programSourceTexts())
        for (auto match = use.globalMatch(text); match.hasNext();)
            keys.insert(match.next().captured(1));
    return keys;
}

}  // namespace

TEST(Localization, EveryKeyTheProgramUsesHasATextInEveryLanguage)
{
    const QSet<QString> keys = keysInSources();
    ASSERT_GT(keys.size(), 20);  // the scan found the program's keys
    ASSERT_TRUE(keys.contains("TryOtherAlgorithm"));
    for (const char* language : {"en", "de", "ar"}) {
        EXPECT_EQ(platform::installTranslations(QLocale(QString::fromLatin1(language))), QString::fromLatin1(language));
        for (const QString& key : keys) {
            const QString text = platform::localizedString(key.toLatin1().constData());
            EXPECT_NE(text, key) << language << ": no text for " << key.toStdString();
            EXPECT_FALSE(text.trimmed().isEmpty()) << language << ": " << key.toStdString();
        }
    }
    EXPECT_EQ(platform::installTranslations(QLocale(QLocale::English)), "en");
    EXPECT_EQ(platform::localizedString("smartRemove"), "Remove");
}

TEST(Localization, AnUnknownLanguageFallsBackToEnglish)
{
    EXPECT_EQ(platform::installTranslations(QLocale(QLocale::Japanese)), "en");
    EXPECT_EQ(platform::localizedString("cancel"), "Cancel");
    testsupport::LogCapture log;
    EXPECT_EQ(platform::localizedString("noSuchKeyAnywhere"), "noSuchKeyAnywhere");
    EXPECT_TRUE(log.contains("No text for the key \"noSuchKeyAnywhere\""));
}
