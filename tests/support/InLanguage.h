#pragma once

// The program's three languages, and the program in one of them for the length of a test case.

#include "core/platform/Localization.h"

#include <QGuiApplication>
#include <QLocale>

#include <gtest/gtest.h>

namespace testsupport {

struct Language
{
    const char* code;
    Qt::LayoutDirection direction;
};
inline const Language kLanguages[] = {{"en", Qt::LeftToRight}, {"de", Qt::LeftToRight}, {"ar", Qt::RightToLeft}};

// As main() starts the program in that language; English again afterwards.
struct InLanguage
{
    explicit InLanguage(const Language& language)
    {
        EXPECT_EQ(platform::installTranslations(QLocale(QString::fromLatin1(language.code))),
                  QString::fromLatin1(language.code));
        QGuiApplication::setLayoutDirection(language.direction);
    }
    ~InLanguage()
    {
        platform::installTranslations(QLocale(QLocale::English));
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

}  // namespace testsupport
