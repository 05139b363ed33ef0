// Names from titles, safe file names, and who may change, rename and delete
// reports and categories.

#include "ReportManagerNames.h"
#include "ReportManagerTestSupport.h"

#include <QDir>

namespace {

// Runs naming helpers and permission checks through tables of cases, with no database behind them.
// The name tests compare plain strings. The rights tests set user, admin, rights and maintenance
// on a shared session, build objects owned by NOVAK and try the operation: a refusal arrives as a
// TGException, while a permitted operation reaches a dialog that the test services cancel. The
// last test feeds statements to category creation and looks at which are refused.
TEST(ReportNames, TitleToName)
{
    // Accents, blanks, tabs and both kinds of quotes go, while letter case, slashes and dots stay.
    // Different titles can therefore share one name, as the second and third rows do, and a title
    // of blanks and quotes gives an empty name. A name may still hold "/", so it is no file name.
    const struct {
        const char *title, *name;
    } cases[] = {
        {"Přehled docházky za měsíc", "Prehleddochazkyzamesic"},
        {"Měsíční přehled", "Mesicniprehled"},
        {"Mesicni prehled", "Mesicniprehled"},
        {"ĽUDIA 'a' \"b\"\tÖl", "LUDIAabOl"},
        {"  ' ", ""},
        {"a/b..c", "a/b..c"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TReport::titleToName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;
}

TEST(ReportNames, FileNamesStayInTheirFolder)
{
    const QString folder = QStringLiteral("/tmp/out");
    // Separators of both kinds become "_", so "../../etc/passwd" ends as the single component
    // ".._.._etc_passwd" inside the folder. The dots may stay because nothing separates them any
    // more, but a title that is empty or just ".." is replaced whole by "_". Accents are kept,
    // unlike in names.
    const struct {
        const char *title, *file;
    } cases[] = {
        {"Měsíc", "/tmp/out/Měsíc.RMR"},
        {"../../etc/passwd", "/tmp/out/.._.._etc_passwd.RMR"},
        {"..", "/tmp/out/_.RMR"},
        {"", "/tmp/out/_.RMR"},
        {"a\\b", "/tmp/out/a_b.RMR"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reportManagerFileName(folder, QString::fromUtf8(c.title), QStringLiteral(".RMR")),
                  QString::fromUtf8(c.file))
            << c.title;
}

// Without a database: the refusals come before any statement.
class ReportRights : public testing::Test {
protected:
    ReportRights() : manager(0, TReport::reportClass(), nullptr) {}
    // Members are built in this order and destroyed in reverse, so the test services are installed
    // before the manager exists and stay installed until it is gone.
    TTestReportSession session;
    TTestManagerServices services;
    TReportManager manager;
};

TEST_F(ReportRights, WhoMayChangeAReport)
{
    const QString right = TReport::kEditRight;
    // Ownership and the edit right are separate checks: in the fourth row the owner lacks the
    // right, so canModify() is true while renaming and deleting are refused. Being admin replaces
    // ownership but does not open a system report.
    const struct {
        const char *user;
        bool admin, hasRight, system, maintenance;
        bool canModify;
        const char *renameError, *deleteError;
    } cases[] = {
        {"NOVAK", false, true, false, false, true, "", ""},
        {"DVORAK", false, true, false, false, false, "Na změnu názvu sestavy", "Na zrušení sestavy"},
        {"DVORAK", true, true, false, false, true, "", ""},
        {"NOVAK", false, false, false, false, true, "Nemáte právo editovat sestavy!", "Nemáte právo rušit sestavy!"},
        // A system report needs the switch "maintenance" for every change.
        {"NOVAK", false, true, true, false, false, "Systémovou sestavu nelze přejmenovat!",
         "Systémovou sestavu nelze zrušit!"},
        {"NOVAK", true, true, true, false, false, "Systémovou sestavu nelze přejmenovat!",
         "Systémovou sestavu nelze zrušit!"},
        {"NOVAK", false, true, true, true, true, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " admin " << c.admin << " right " << c.hasRight << " system "
                                        << c.system << " maintenance " << c.maintenance);
        session.user = QString::fromLatin1(c.user);
        session.admin = c.admin;
        // The session is shared by all rows, so the empty list also withdraws the right granted
        // for the row before.
        session.grantedRights = c.hasRight ? QStringList{right} : QStringList{};
        session.maintenance = c.maintenance;
        TReportCategory *category = TReportCategory::Create(&manager, false, false, QStringLiteral("K"),
                                                            QStringLiteral("K"), QStringLiteral("NOVAK"), false,
                                                            nullptr, QString());
        TReport *r = TReport::Create(TReport::reportClass(), category, false, c.system, TReport::kColumnal,
                                     QStringLiteral("R"), QStringLiteral("R"), QStringLiteral("NOVAK"), false,
                                     false, QString());
        EXPECT_EQ(r->canModify(), c.canModify);
        // Allowed operations reach the input dialog or the question, which the services cancel.
        const auto outcome = [](auto operation) {
            // Gives the refusal's text, or an empty string when the operation was let through. A
            // permitted one returns false because no input is queued and answerYes is false; a
            // true result would mean that it went on without an answer.
            try {
                EXPECT_FALSE(operation());
                return QString();
            } catch (const TGException &e) {
                return e.message();
            }
        };
        const QString renamed = outcome([&] { return r->rename(); });
        const QString deleted = outcome([&] { return r->deleteReport(); });
        // Only the beginning is compared, cut to the length in characters and not in UTF-8 bytes:
        // "Na změnu názvu sestavy" has 22 characters but 24 bytes. With no error expected both
        // sides are empty, so this line cannot fail then.
        EXPECT_EQ(renamed.left(qstrlen(c.renameError) ? QString::fromUtf8(c.renameError).size() : 0),
                  QString::fromUtf8(c.renameError));
        EXPECT_EQ(deleted.left(qstrlen(c.deleteError) ? QString::fromUtf8(c.deleteError).size() : 0),
                  QString::fromUtf8(c.deleteError));
        // Catches what the prefix comparison lets pass: an unexpected refusal where none was
        // expected.
        EXPECT_EQ(renamed.isEmpty(), !*c.renameError) << renamed.toStdString();
        EXPECT_EQ(deleted.isEmpty(), !*c.deleteError) << deleted.toStdString();
        // The next row creates K and R under the same manager again.
        delete category;
    }
}

TEST_F(ReportRights, WhoMayChangeACategory)
{
    // As with reports, admin stands in for the owner but not for maintenance: an admin who owns
    // the system category is refused, while its owner with maintenance on needs no admin.
    const struct {
        const char *user;
        bool admin, system, maintenance;
        const char *renameError, *deleteError;
    } cases[] = {
        {"NOVAK", false, false, false, "", ""},
        {"DVORAK", false, false, false, "Na změnu názvu kategorie", "Na zrušení kategorie"},
        {"DVORAK", true, false, false, "", ""},
        {"NOVAK", true, true, false, "Systémovou kategorii nelze přejmenovat!", "Systémovou kategorii nelze zrušit!"},
        {"NOVAK", false, true, true, "", ""},
    };
    session.grantedRights = {TReportCategory::kEditRight};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.user << " admin " << c.admin << " system " << c.system);
        session.user = QString::fromLatin1(c.user);
        session.admin = c.admin;
        session.maintenance = c.maintenance;
        TReportCategory *category = TReportCategory::Create(&manager, false, c.system, QStringLiteral("K"),
                                                            QStringLiteral("K"), QStringLiteral("NOVAK"), false,
                                                            nullptr, QString());
        QString renamed;
        try {
            EXPECT_FALSE(category->rename());
        } catch (const TGException &e) {
            renamed = e.message();
        }
        EXPECT_EQ(renamed.left(QString::fromUtf8(c.renameError).size()), QString::fromUtf8(c.renameError));
        EXPECT_EQ(renamed.isEmpty(), !*c.renameError) << renamed.toStdString();
        // Deletion is tried only where a refusal is expected, so an empty deleteError leaves
        // deletion unchecked for that row.
        if (*c.deleteError) {
            try {
                category->deleteCategory();
                ADD_FAILURE() << "deleted";
            } catch (const TGException &e) {
                EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.deleteError))) << e.message().toStdString();
            }
        }
        delete category;
    }
}

TEST_F(ReportRights, OnlyOneSelectIsACategoryStatement)
{
    // A closing semicolon is accepted and one inside a literal separates nothing, but a second
    // statement, an unclosed literal or an update behind a comment is refused. An empty statement
    // is accepted too.
    const struct {
        const char *sql;
        bool accepted;
    } cases[] = {
        {"select * from TestOsoba", true},
        {"  SELECT a from t union select b from u order by 1;", true},
        {"with x as (select 1 a from t) select * from x", true},
        {"", true},
        {"delete from TestOsoba", false},
        {"select 1 from t; delete from TestOsoba", false},
        {"select ';' from t", true},
        {"select 'x from t", false},
        {"-- comment\nupdate t set a = 1", false},
    };
    for (const auto &c : cases) {
        bool accepted = true;
        try {
            // Numbering by the categories already held gives accepted ones different names, so a
            // name clash cannot pass for a refused statement.
            TReportCategory::Create(&manager, false, false, QStringLiteral("X%1").arg(manager.categories().size()),
                                    QStringLiteral("X"), QStringLiteral("NOVAK"), false, nullptr,
                                    QString::fromUtf8(c.sql));
        } catch (const TGException &e) {
            accepted = false;
            EXPECT_EQ(e.message(), QStringLiteral("Dotaz kategorie musí být jediný příkaz SELECT!"));
        }
        EXPECT_EQ(accepted, c.accepted) << c.sql;
    }
}

} // namespace
