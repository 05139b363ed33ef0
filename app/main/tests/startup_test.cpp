// The start: the language of the command line, and the start logo.

#include "StartupLanguage.h"
#include "TStartingLogoForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(StartupLanguage, FirstLangSwitchDecides)
{
    const std::pair<QStringList, const char *> cases[] = {
        {{QStringLiteral("/lang:sk")}, "sk"},          // prefix in any case, code as typed
        {{QStringLiteral("-LANG:EN")}, "EN"},
        {{QStringLiteral("-LANG:czech")}, "cz"},       // the two characters after the colon
        {{QStringLiteral("/LANG:s")}, ""},             // too short: the default stays
        {{QStringLiteral("/LANG:")}, ""},
        {{QStringLiteral("/LANG:sk"), QStringLiteral("-LANG:en")}, "sk"},
        {{QStringLiteral("/LANG:s"), QStringLiteral("-LANG:en")}, ""}, // the first one ends the search
        {{QStringLiteral("/U:novak"), QStringLiteral("-lang:de")}, "de"},
        {{QStringLiteral("LANG:en"), QStringLiteral("/LANGUAGE")}, ""},
        {{}, ""},
    };
    for (const auto &[arguments, code] : cases)
        EXPECT_EQ(startLanguageCode(arguments), QString::fromLatin1(code)) << arguments.join(u' ').toStdString();
}

TEST(StartingLogo, ShowsTheSlovakPictureOnly)
{
    auto *logo = new TStartingLogoForm;
    QPointer<TStartingLogoForm> guard(logo);
    logo->show();
    EXPECT_EQ(logo->size(), QSize(400, 290));
    EXPECT_TRUE(logo->StartAppImage256_SK->isVisible());
    EXPECT_FALSE(logo->StartAppImage256_EN->isVisible());
    EXPECT_FALSE(logo->StartAppImage256_CZ->isVisible());
    EXPECT_EQ(logo->StartAppImage256_SK->pixmap().size(), QSize(396, 286));
    logo->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closing frees the logo";
}

} // namespace
