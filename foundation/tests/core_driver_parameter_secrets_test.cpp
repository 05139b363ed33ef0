// The passwords among a terminal's driver parameters: stored scrambled, read
// also as older versions stored them, shown masked, kept through an edit of
// the masked text.

#include "DriverParameterSecrets.h"

#include <gtest/gtest.h>

using namespace DriverParameterSecrets;

namespace {

TEST(DriverParameterSecrets, StoredScrambledAndReadInEitherForm)
{
    for (const QString &clear : {QStringLiteral("Tajné heslo"), QStringLiteral("a"), QStringLiteral("{scrambled}")}) {
        SCOPED_TRACE(clear.toStdString());
        const QString stored = sealed(clear);
        EXPECT_TRUE(stored.startsWith(QStringLiteral("{scrambled}"))) << stored.toStdString();
        EXPECT_FALSE(stored.mid(11).contains(clear)) << stored.toStdString();
        EXPECT_EQ(opened(stored), clear);
        EXPECT_EQ(sealed(stored), stored) << "scrambled twice";
        // An older version stored it as it stands.
        EXPECT_EQ(opened(clear), clear);
    }
    EXPECT_EQ(sealed(QString()), QString());
    // Not the program's form: read as it stands.
    EXPECT_EQ(opened(QStringLiteral("{scrambled}4x")), QStringLiteral("{scrambled}4x"));
    EXPECT_EQ(opened(QStringLiteral("{scrambled}414")), QStringLiteral("{scrambled}414"));
}

TEST(DriverParameterSecrets, ShownMaskedAndKeptThroughAnEdit)
{
    const QString pop3 = sealed(QStringLiteral("heslo"));
    const QString stored = QStringLiteral("POP3 server=pop.firma.cz\r\nPOP3 password=") + pop3
        + QStringLiteral("\rPOP3 povolit nesifrovane heslo=ANO\nPOP3 user=jana");
    EXPECT_EQ(masked(stored), QStringLiteral("POP3 server=pop.firma.cz\r\nPOP3 password=********\r"
                                             "POP3 povolit nesifrovane heslo=ANO\nPOP3 user=jana"));

    const struct {
        const char *what;
        QString edited;
        QString result;
    } cases[] = {
        {"the mask kept", masked(stored), stored},
        {"another line changed, the name in another case",
         QStringLiteral("POP3 server=pop2\r\npop3 PASSWORD=********"),
         QStringLiteral("POP3 server=pop2\r\npop3 PASSWORD=") + pop3},
        {"a new password typed", QStringLiteral("POP3 password=nové"),
         QStringLiteral("POP3 password=") + sealed(QStringLiteral("nové"))},
        {"the password emptied", QStringLiteral("POP3 password=\r\n"), QStringLiteral("POP3 password=\r\n")},
        {"a mask of a parameter that was not there", QStringLiteral("SMTP password=********"),
         QStringLiteral("SMTP password=")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(unmasked(c.edited, stored), c.result);
    }
    // A row an older version stored in clear is scrambled by the next save.
    const QString clearRow = QStringLiteral("POP3 password=heslo\r\n");
    EXPECT_EQ(masked(clearRow), QStringLiteral("POP3 password=********\r\n"));
    EXPECT_EQ(unmasked(masked(clearRow), clearRow), QStringLiteral("POP3 password=") + pop3 + QStringLiteral("\r\n"));
}

} // namespace
