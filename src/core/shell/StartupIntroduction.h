#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// The tutorials of the three tools, and the choice at start-up of which of them to show first.
namespace introduction {

inline constexpr const char* kDontShowItAgain = "DontShowItAgain";
inline constexpr const char* kHasShownUpdate20 = "HasShowedUpdate20";
inline constexpr const char* kHasShownSmartMarkUpdate = "HasShowedSmartMarkUpdate";

enum class Tutorial { RemoveObjects, RemoveLines, SmartMark };

// A page: "title", "info" (numbered steps, one per line) and "gifPath" (a resource path).
QVariantMap tutorialEntry(Tutorial tutorial);
// The three, in the order objects, lines, smart mark.
QList<QVariantMap> allTutorials();

struct Decision
{
    bool show = false;
    QList<QVariantMap> pages;
    QString title;
    QString subtitle;
};

// Records every introduction as seen and not wanted again (for tools and tests that start on
// the picker).
void markAllSeen();

// Reads the three settings (missing = false), records what is now shown, and says what to show.
Decision decideAtStartUp();

}  // namespace introduction
