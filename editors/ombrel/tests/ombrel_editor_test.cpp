// The Ombrel parameter form and its dialog.

#include "DriverParameterSecrets.h"
#include "OmbrelParameterForm.h"
#include "OmbrelParameters.h"
#include "TMainWindow.h"
#include "CapturedMessages.h"
#include "WindowTestApplication.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::ombrel;

namespace {

// Passes a text through the form and back without a window. A ParameterFieldError from store() is
// not caught here, so the text must hold only numbers the form accepts.
QString stored(const QString &text)
{
    OmbrelParameterForm form;
    form.load(ParameterList::fromText(text));
    return form.store().text();
}

TEST(OmbrelParameterForm, LoadAndStoreRules)
{
    // An empty text still gives three lines, because plain flags are written even when false. In
    // the second case "Yes" and "ano" count as set and "maybe" does not, "Foreign" is dropped, and
    // the lines come out in the form's order, not the input's. In the third " 3 " becomes "3", and
    // the count of two spaces is blank, so it skips the range check and writes no line, while the
    // server name keeps its spaces.
    struct Case {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"no keys: the three flags", QString(),
         QStringLiteral("Stahovat data mailem=false\r\nHlasit neexistujici soubor historie=false\r\n"
                        "ID media je podretezec kodu=false\r\n")},
        {"flag words in any case, fixed order, unknown keys dropped",
         QStringLiteral("Foreign=1\rID media je podretezec kodu=Yes\nstahovat data mailem=ano\r\nHistorie=/data/h.txt\r"
                        "Hlasit neexistujici soubor historie=maybe"),
         QStringLiteral("Stahovat data mailem=true\r\nHistorie=/data/h.txt\r\nHlasit neexistujici soubor historie=false"
                        "\r\nID media je podretezec kodu=true\r\n")},
        {"texts as they stand, the ID medium numbers trimmed, blanks dropped",
         QStringLiteral("POP3 server= pop.firma.cz \rPOP3 password=Tajné heslo\rIndex pocatku ID media v kodu= 3 \r"
                        "Pocet znaku ID media=  \rOperace="),
         QStringLiteral("Stahovat data mailem=false\r\nHlasit neexistujici soubor historie=false\r\n"
                        "POP3 server= pop.firma.cz \r\nPOP3 password=%1\r\nID media je podretezec kodu=false\r\n"
                        "Index pocatku ID media v kodu=3\r\n")
             .arg(DriverParameterSecrets::sealed(QStringLiteral("Tajné heslo")))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored(c.in), c.out);
    }
}

// The mailbox password is written scrambled, whether it came in clear (as an
// older version stored it) or scrambled, and the driver reads it back.
TEST(OmbrelParameterForm, ThePasswordIsWrittenScrambled)
{
    // The clear password goes in and must not be found in the output.
    const QString once = stored(QStringLiteral("POP3 password=Tajné heslo"));
    EXPECT_FALSE(once.contains(QStringLiteral("Tajné"))) << once.toStdString();
    EXPECT_EQ(kvorix::driver::ombrel::OmbrelParameters::read(once).pop3Password, QStringLiteral("Tajné heslo"));
    // Storing the scrambled text again opens the password and scrambles it anew. The result must
    // be identical, so the same password has to give the same scrambled text each time; otherwise
    // an edit without changes would alter the parameters.
    EXPECT_EQ(stored(once), once);
}

// The permission of a clear-text password is written only when given, so a
// text without it stays as it was.
TEST(OmbrelParameterForm, TheClearTextPermissionIsWrittenOnlyWhenGiven)
{
    // "ne" is not one of the words read as set, so the line is left out altogether rather than
    // written as false.
    EXPECT_FALSE(stored(QStringLiteral("POP3 povolit nesifrovane heslo=ne")).contains(QStringLiteral("nesifrovane")));
    // The permission is the last parameter of the form, so its line directly follows the flag of
    // the ID medium.
    EXPECT_TRUE(stored(QStringLiteral("POP3 povolit nesifrovane heslo=ANO"))
                    .endsWith(QStringLiteral("ID media je podretezec kodu=false\r\nPOP3 povolit nesifrovane heslo=true\r\n")));
}

// A number too long or too large for its field is refused, never cut.
TEST(OmbrelParameterForm, NumbersOutOfTheirRangeAreRefused)
{
    // A refusal message has two parts parted by a CR: the field's caption, then the reason. This
    // is the reason for a readable number outside its limits; the bounds are filled in for each
    // case.
    const QString range = QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (%1 - %2) !");
    const QString port = QStringLiteral("Chybně zadán parametr: \"Port\"!\r");
    const QString start = QStringLiteral("Chybně zadán parametr: \"Index počátku ID média v kódu karty\"!\r");
    const QString length = QStringLiteral("Chybně zadán parametr: \"Počet znaků ID média v kódu karty\"!\r");
    // 2147483648 is one more than the largest 32-bit int, so it is refused as no valid integer
    // instead of as out of range. 65536 and 0 lie just outside 1 - 65535, and 0 and 100 just
    // outside 1 - 99. " 20 " is accepted in spite of its spaces.
    const struct {
        QString line;
        QString key;
        QString message; // empty: accepted
    } cases[] = {
        {QStringLiteral("POP3 port=2147483648"), QStringLiteral("POP3 port"),
         port + QStringLiteral("'2147483648' není platné celé číslo")},
        {QStringLiteral("POP3 port=65536"), QStringLiteral("POP3 port"), port + range.arg(1).arg(65535)},
        {QStringLiteral("POP3 port=0"), QStringLiteral("POP3 port"), port + range.arg(1).arg(65535)},
        {QStringLiteral("POP3 port=x"), QStringLiteral("POP3 port"), port + QStringLiteral("'x' není platné celé číslo")},
        {QStringLiteral("POP3 port=995"), {}, {}},
        {QStringLiteral("Index pocatku ID media v kodu=99999999999999"), QStringLiteral("Index pocatku ID media v kodu"),
         start + QStringLiteral("'99999999999999' není platné celé číslo")},
        {QStringLiteral("Index pocatku ID media v kodu=0"), QStringLiteral("Index pocatku ID media v kodu"),
         start + range.arg(1).arg(99)},
        {QStringLiteral("Pocet znaku ID media=100"), QStringLiteral("Pocet znaku ID media"), length + range.arg(1).arg(99)},
        {QStringLiteral("Pocet znaku ID media= 20 "), {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        OmbrelParameterForm form;
        form.load(ParameterList::fromText(c.line));
        try {
            form.store();
            // Reached only when nothing was raised. If a bad number slips through, its expected
            // message is not empty and the check fails; if a good number is refused, the
            // comparison with an empty message fails below.
            EXPECT_TRUE(c.message.isEmpty());
        } catch (const ParameterFieldError &e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.key(), c.key);
        }
    }
}

TEST(OmbrelDialog, ANumberTooLongForItsFieldIsShownWholeAndRefused)
{
    kvorix::testkit::CapturedMessages messages;
    // The port has ten digits although its field is limited to six characters. "ano" brings the
    // mailbox page to the front, so the field that should get the focus is on the visible page.
    TMainWindow dialog(nullptr, QStringLiteral("Stahovat data mailem=ano\rPOP3 port=2147483648"));
    dialog.show();
    auto *port = dialog.findChild<QLineEdit *>(QStringLiteral("POP3 port"));
    ASSERT_TRUE(port);
    // A value cut to six digits would read 214748 and hide from the user what was really stored.
    EXPECT_EQ(port->text(), QStringLiteral("2147483648"));
    dialog.B_OK->click();
    // A refused "&OK" must not close the dialog, so its result is not Accepted.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("Port")));
    EXPECT_EQ(dialog.focusWidget(), port);
    // The same dialog is corrected and confirmed, which shows that a refusal leaves it usable.
    port->setText(QStringLiteral("995"));
    dialog.B_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The line breaks on both sides make sure that the whole line matches and not just a part of a
    // longer value.
    EXPECT_TRUE(dialog.parameterText().contains(QStringLiteral("\r\nPOP3 port=995\r\n")));
}

TEST(OmbrelDialog, PagesFollowTheMailFlagAndHiddenValuesAreKept)
{
    // Values for both pages are given, so the test can tell whether those of the hidden page
    // survive.
    TMainWindow dialog(nullptr, QStringLiteral("Stahovat data mailem=ano\rOperace=/x/op.txt\rPOP3 port=995\r"
                                               "POP3 password=heslo"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Editor parametrů terminálu typu Ombrel"));
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_Mailbox);
    EXPECT_EQ(dialog.E_Pop3Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.E_Pop3Password->text(), QStringLiteral("heslo"));
    // The ID medium's numbers are disabled while it is not a part of the code.
    auto *start = dialog.findChild<QLineEdit *>(QStringLiteral("Index pocatku ID media v kodu"));
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->isEnabled());
    // click() acts like the user's click and sends clicked(), which runs the handler; setChecked()
    // would leave the fields disabled.
    dialog.CB_IDMediaJePodretezecKodu->click();
    EXPECT_TRUE(start->isEnabled());

    // The mailbox page is now hidden, yet its port and password are expected in the text below.
    // The enabled but empty index and count write no line.
    dialog.CB_getDataByMail->click();
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_LocalFiles);
    dialog.B_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.parameterText(),
              QStringLiteral("Stahovat data mailem=false\r\nOperace=/x/op.txt\r\nHlasit neexistujici soubor historie=false"
                             "\r\nPOP3 port=995\r\nPOP3 password=%1\r\nID media je podretezec kodu=true\r\n")
                  .arg(DriverParameterSecrets::sealed(QStringLiteral("heslo"))));
}

TEST(OmbrelDialog, WithoutKeysItOpensOnTheLocalFiles)
{
    TMainWindow dialog(nullptr, QString());
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_LocalFiles);
    EXPECT_FALSE(dialog.CB_getDataByMail->isChecked());
    // Cancelling goes straight to reject() without storing, so the parameter text stays empty even
    // though storing would have written the three flags.
    dialog.B_Storno->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.parameterText().isEmpty());
}

} // namespace
