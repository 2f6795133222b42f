#pragma once

#include <QLocale>
#include <QString>

namespace platform {

// Loads the program's texts for locale (English when it has none of that language) and installs
// them in the application. Returns the language loaded ("en", "de", "ar"). Call once, after the
// application object exists.
QString installTranslations(const QLocale& locale);

// The text of a localisation key in the loaded language; the key itself (logged once) when it has
// no text, which tests make sure never happens.
QString localizedString(const char* key);

// The user's language for the whole program: its texts (installTranslations) and, for Arabic,
// the right-to-left layout. What every program's start calls once the application exists.
void useSystemLanguage();

// True when the user's preferred language is written right to left in the mirrored layout the
// toolbar follows (Arabic).
bool prefersArabicLayout();

}  // namespace platform
