// The start: the language of the command line, and the start logo.

#include "StartupLanguage.h"
#include "TStartingLogoForm.h"

#include <QCoreApplication>
#include <QDate>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

TEST(StartupLanguage, FirstLangSwitchDecides)
{
    // Every expected code is plain text, and an empty one stands for no usable switch. QString
    // compares null and empty as equal, so those rows accept either result.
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
    // The joined arguments are printed on a failure, since the expected code alone would not tell
    // which row broke.
    for (const auto &[arguments, code] : cases)
        EXPECT_EQ(startLanguageCode(arguments), QString::fromLatin1(code)) << arguments.join(u' ').toStdString();
}

TEST(StartupLanguage, DatesFollowTheSystemOrCzechWithoutOne)
{
    // This day is a Monday, so the long format below has to bring the Czech weekday as well as the
    // month.
    const QDate day(2026, 12, 14);
    // No LANG: the C locale would write "14 Dec 2026".
    EXPECT_EQ(programLocale(QLocale::c()).toString(day, QLocale::LongFormat), QStringLiteral("pondělí 14. prosince 2026"));
    // The decimal comma shows that the numbers turn Czech too, not just the dates.
    EXPECT_EQ(programLocale(QLocale::c()).toString(1.5), QStringLiteral("1,5"));
    // A real system locale has to come through with its own language; only the C locale is
    // replaced.
    EXPECT_EQ(programLocale(QLocale(QLocale::German, QLocale::Germany)).language(), QLocale::German);
}

TEST(StartingLogo, ShowsTheSlovakPictureOnly)
{
    // On the heap because closing deletes the form; a form on the stack would be destroyed a
    // second time at the end of the test. The QPointer turns null when that deletion happens.
    auto *logo = new TStartingLogoForm;
    QPointer<TStartingLogoForm> guard(logo);
    logo->show();
    EXPECT_EQ(logo->size(), QSize(400, 290));
    // isVisible() is true only when the parent window is shown as well, so these checks have to
    // follow show().
    EXPECT_TRUE(logo->StartAppImage256_SK->isVisible());
    EXPECT_FALSE(logo->StartAppImage256_EN->isVisible());
    EXPECT_FALSE(logo->StartAppImage256_CZ->isVisible());
    EXPECT_EQ(logo->StartAppImage256_SK->pixmap().size(), QSize(396, 286));
    logo->close();
    // No event loop runs here, so a deferred deletion would stay queued. Asking for this event
    // type by name delivers it before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "closing frees the logo";
}

} // namespace

#include "DatabaseLibraryVersion.h"
#include "TConnection.h"
#include "TOAplikaciForm.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

TEST(AboutBox, ShowsTheVersionsOfTheProgramQtAndTheDatabaseLibrary)
{
    // Set before the form is built, because the label is read straight after construction. The
    // value belongs to the whole application and stays set for later tests in the same process.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    TOAplikaciForm form;
    EXPECT_EQ(form.ProgramLabel->text(), QStringLiteral("verze 1.2.3"));
    EXPECT_EQ(form.L_Qt_Version->text(), QString::fromLatin1(qVersion()));
    EXPECT_TRUE(form.L_ADO_Version->text().isEmpty()) << "no data module, no connection";
    EXPECT_TRUE(form.B_Close->isDefault());

    EXPECT_EQ(databaseLibraryVersion(nullptr), QString());
    QTemporaryDir folder;
    // Declared after the folder and so destroyed before it: the database is let go before its
    // directory is removed.
    TConnection connection(QStringLiteral("Provider=SQLite;Data Source=") + folder.filePath(QStringLiteral("a.db")));
    connection.open();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SQLite 3\\.\\d+\\.\\d+$"))
                    .match(databaseLibraryVersion(&connection))
                    .hasMatch())
        << databaseLibraryVersion(&connection).toStdString();
}

} // namespace
