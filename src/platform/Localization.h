#pragma once

#include <QString>

namespace platform {

// The text of a localisation key in the user's language: the loaded translation when it has the
// key, else the program's English wording, else the key itself.
QString localizedString(const char* key);

// True when the user's preferred language is written right to left in the mirrored layout the
// toolbar follows (Arabic).
bool prefersArabicLayout();

}  // namespace platform
