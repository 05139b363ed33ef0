// The driver parameters: default text, reading, and the failures of numbers.

#include "OmbrelParameters.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kvorix::driver::ombrel;

namespace {

TEST(OmbrelParameters, DefaultTextListsTheFourteenParametersJoinedByCR)
{
    // The default paths lie in the home directory of whoever runs the test, so the expected text
    // is built at run time; one arg() call replaces every %1.
    const QString home = QDir::homePath();
    const QString expected = QStringLiteral(
        "Stahovat data mailem=false\rOperace=%1/Operac01.Kyl\rImplicitni casy=%1/StDoba01.Kyl\r"
        "Saldo=%1/Saldo01.Kyl\rHistorie=%1/karty01.txt\rHlasit neexistujici soubor historie=NE\r"
        "POP3 server=\rPOP3 port=110\rPOP3 user=\rPOP3 password=\rAttachement mask=*.*\r"
        "ID media je podretezec kodu=NE\rIndex pocatku ID media v kodu=1\rPocet znaku ID media=20").arg(home);
    // The comparison is exact, so it also fixes the order of the parameters, the single CR between
    // them and the lack of a CR after the last one.
    EXPECT_EQ(OmbrelParameters::defaultText(), expected);
    // Read back, the default text gives the defaults.
    const OmbrelParameters p = OmbrelParameters::read(OmbrelParameters::defaultText());
    EXPECT_FALSE(p.mailboxMode);
    EXPECT_EQ(p.historyFile, home + QStringLiteral("/karty01.txt"));
    EXPECT_EQ(p.attachmentMask, QStringLiteral("*.*"));
    EXPECT_EQ(p.pop3Port, 110);
}

TEST(OmbrelParameters, MissingParametersTakeTheirValues)
{
    // An empty text is not the same as the default text. The numbers still come out as 110, 1 and
    // 20, but the attachment mask is empty instead of *.* and the operations file has no path.
    const OmbrelParameters p = OmbrelParameters::read(QString());
    EXPECT_FALSE(p.mailboxMode);
    EXPECT_FALSE(p.reportMissingHistory);
    EXPECT_FALSE(p.keyIsPartOfCode);
    EXPECT_TRUE(p.operationsFile.isEmpty());
    EXPECT_TRUE(p.attachmentMask.isEmpty());
    EXPECT_EQ(p.pop3Port, 110);
    EXPECT_EQ(p.keyStart, 1);
    EXPECT_EQ(p.keyLength, 20);
}

TEST(OmbrelParameters, ValuesAreReadWhateverTheLineBreaksAndTheNamesCase)
{
    // CR LF, LF alone and CR alone all end a line here, even mixed in one text. Only the first
    // equals sign divides name from value, so the password ta=jne keeps its own.
    const OmbrelParameters p = OmbrelParameters::read(QStringLiteral(
        "stahovat data mailem=Ano\r\nPOP3 server=mail.firma.cz\nPOP3 port=995\rPOP3 user=dochazka\r\n"
        "POP3 password=ta=jne\r\nAttachement mask=*.txt\r\nHistorie=/srv/ombrel/karty01.txt\r\n"
        "ID media je podretezec kodu=true\r\nIndex pocatku ID media v kodu=3\r\nPocet znaku ID media=4\r\n"
        "Hlasit neexistujici soubor historie=TRUE"));
    EXPECT_TRUE(p.mailboxMode);
    EXPECT_EQ(p.pop3Server, QStringLiteral("mail.firma.cz"));
    EXPECT_EQ(p.pop3Port, 995);
    EXPECT_EQ(p.pop3User, QStringLiteral("dochazka"));
    EXPECT_EQ(p.pop3Password, QStringLiteral("ta=jne"));
    EXPECT_EQ(p.attachmentMask, QStringLiteral("*.txt"));
    EXPECT_EQ(p.historyFile, QStringLiteral("/srv/ombrel/karty01.txt"));
    EXPECT_TRUE(p.keyIsPartOfCode);
    EXPECT_EQ(p.keyStart, 3);
    EXPECT_EQ(p.keyLength, 4);
    EXPECT_TRUE(p.reportMissingHistory);
}

TEST(OmbrelParameters, OnlyAnoAndTrueMeanYes)
{
    // Case is ignored but nothing else is: "ano " with a trailing space means no, as do YES and 1.
    // Whatever is not one of the two words turns the option off without an error.
    const struct {
        const char *value;
        bool yes;
    } cases[] = {{"ANO", true}, {"ano", true}, {"True", true}, {"NE", false},
                 {"YES", false}, {"1", false}, {"ano ", false}, {"", false}};
    for (const auto &c : cases) {
        // Only this one parameter is given, so the result cannot come from another line of the
        // text.
        const OmbrelParameters p =
            OmbrelParameters::read(QStringLiteral("Stahovat data mailem=") + QString::fromUtf8(c.value));
        EXPECT_EQ(p.mailboxMode, c.yes) << "value '" << c.value << "'";
    }
}

TEST(OmbrelParameters, NumberThatIsNoNumberFailsNamingTheParameter)
{
    // The expected text is the parameter's message followed directly by the conversion's own
    // message, which quotes the bad value. In "20 znaku" the leading digits are not taken as 20:
    // the whole value must be a number.
    const struct {
        const char *line;
        const char *text;
    } cases[] = {
        {"POP3 port=pop", "Chybně zadán parametr: \"POP3 port\"!'pop' není platné celé číslo"},
        {"Index pocatku ID media v kodu=x1",
         "Chybně zadán parametr: \"Index pocatku ID media v kodu\"!'x1' není platné celé číslo"},
        {"Pocet znaku ID media=20 znaku", "Chybně zadán parametr: \"PocetZnakuIDMedia\"!'20 znaku' není platné celé číslo"},
    };
    for (const auto &c : cases) {
        try {
            OmbrelParameters::read(QString::fromUtf8(c.line));
            // Reached only when read() returns normally; without it an accepted value would leave
            // the test green, since no comparison would run.
            ADD_FAILURE() << c.line << " was accepted";
        } catch (const TOmbrelTerminalAPIException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text)) << c.line;
        }
    }
}

} // namespace
