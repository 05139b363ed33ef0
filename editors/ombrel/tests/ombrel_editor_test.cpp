// The Ombrel parameter form and its dialog.

#include "OmbrelParameterForm.h"
#include "TMainWindow.h"
#include "WindowTestApplication.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::ombrel;

namespace {

QString stored(const QString &text)
{
    OmbrelParameterForm form;
    form.load(ParameterList::fromText(text));
    return form.store().text();
}

TEST(OmbrelParameterForm, LoadAndStoreRules)
{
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
                        "POP3 server= pop.firma.cz \r\nPOP3 password=Tajné heslo\r\nID media je podretezec kodu=false\r\n"
                        "Index pocatku ID media v kodu=3\r\n")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(stored(c.in), c.out);
    }
}

TEST(OmbrelDialog, PagesFollowTheMailFlagAndHiddenValuesAreKept)
{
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
    dialog.CB_IDMediaJePodretezecKodu->click();
    EXPECT_TRUE(start->isEnabled());

    dialog.CB_getDataByMail->click();
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_LocalFiles);
    dialog.B_OK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.parameterText(),
              QStringLiteral("Stahovat data mailem=false\r\nOperace=/x/op.txt\r\nHlasit neexistujici soubor historie=false"
                             "\r\nPOP3 port=995\r\nPOP3 password=heslo\r\nID media je podretezec kodu=true\r\n"));
}

TEST(OmbrelDialog, WithoutKeysItOpensOnTheLocalFiles)
{
    TMainWindow dialog(nullptr, QString());
    EXPECT_EQ(dialog.PageControl->currentWidget(), dialog.TS_LocalFiles);
    EXPECT_FALSE(dialog.CB_getDataByMail->isChecked());
    dialog.B_Storno->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.parameterText().isEmpty());
}

} // namespace
