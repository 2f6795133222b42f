/*
 * Decides which tutorial pages appear at start-up and builds each page's map of title, numbered
 * steps and animation path from localisation keys. The stored flags are set as soon as the
 * decision is made, not when the pages are seen, so the full set is offered only once.
 */
#include "shell/StartupIntroduction.h"

#include "platform/Localization.h"
#include "platform/UserDefaults.h"

namespace introduction {
namespace {

QString steps(const QString& prefix, int count)
{
    // Indexed by the step count, which must be 3, 4 or 5; the lower entries are empty.
    static const char* const formats[] = {"", "", "", "1. %1\n2. %2\n3. %3", "1. %1\n2. %2\n3. %3\n4. %4",
                                          "1. %1\n2. %2\n3. %3\n4. %4\n5. %5"};
    QString text = QString::fromLatin1(formats[count]);
    for (int i = 1; i <= count; ++i)
        text = text.arg(platform::localizedString(QStringLiteral("%1%2").arg(prefix).arg(i).toLatin1().constData()));
    return text;
}

bool flag(const char* key)
{
    return platform::UserDefaults::boolForKey(QString::fromLatin1(key));
}

}  // namespace

QVariantMap tutorialEntry(Tutorial tutorial)
{
    switch (tutorial) {
    case Tutorial::RemoveObjects:
        return {{"title", platform::localizedString("removeObj_tourial_title")},
                {"info", steps(QStringLiteral("removeObj_tourial_step_"), 5)},
                {"gifPath", QStringLiteral(":/tutorials/removeObj.gif")}};
    case Tutorial::RemoveLines:
        return {{"title", platform::localizedString("removeLine_tourial_title")},
                {"info", steps(QStringLiteral("removeLine_tourial_step_"), 4)},
                {"gifPath", QStringLiteral(":/tutorials/removeLine.gif")}};
    case Tutorial::SmartMark:
        // Falls through to the return below, which also serves any value outside the enum.
        break;
    }
    return {{"title", platform::localizedString("smartmark_tourial_title")},
            {"info", steps(QStringLiteral("smartmark_tourial_step_"), 3)},
            {"gifPath", QStringLiteral(":/tutorials/smartMark.gif")}};
}

QList<QVariantMap> allTutorials()
{
    return {tutorialEntry(Tutorial::RemoveObjects), tutorialEntry(Tutorial::RemoveLines),
            tutorialEntry(Tutorial::SmartMark)};
}

void markAllSeen()
{
    for (const char* key : {kDontShowItAgain, kHasShowedUpdate20, kHasShowedSmartMarkUpdate})
        platform::UserDefaults::setBool(QString::fromLatin1(key), true);
}

Decision decideAtStartUp()
{
    const bool dontShow = flag(kDontShowItAgain);
    const bool update20 = flag(kHasShowedUpdate20);
    const bool smartMark = flag(kHasShowedSmartMarkUpdate);
    Decision decision;
    // When all three flags are set, the decision is returned as constructed, with nothing to show.
    if (dontShow && update20 && smartMark)
        return decision;
    decision.show = true;
    // Trace: on a first start all flags are false, so both update flags are set and all three
    // pages show with title and subtitle. On the next start, unless the don't-show-again flag has
    // been set, only the smart mark page shows, without a title.
    if (!update20) {
        platform::UserDefaults::setBool(QString::fromLatin1(kHasShowedUpdate20), true);
        platform::UserDefaults::setBool(QString::fromLatin1(kHasShowedSmartMarkUpdate), true);
        decision.pages = allTutorials();
        decision.title = QStringLiteral("Vellumo 2.0");
        decision.subtitle = platform::localizedString("newexperience");
        return decision;
    }
    if (!smartMark)
        platform::UserDefaults::setBool(QString::fromLatin1(kHasShowedSmartMarkUpdate), true);
    decision.pages = {tutorialEntry(Tutorial::SmartMark)};
    decision.subtitle = platform::localizedString("newFunctionIntroduction");
    return decision;
}

}  // namespace introduction
