// The list-report window's list: its filters, the actions a row allows, and
// the changes it stores.
#include "ReportsTestSupport.h"
#include "TConnection.h"
#include "TField.h"
#include "TListReportList.h"

namespace {


// Checks TListReportList without a window, against five seeded reports. What the list shows and
// allows depends on the shared session, which the tests change between calls on one const list.
// The helper row() finds a report as administrator and leaves session.admin false, so a test that
// needs an administrator sets the flag after calling it. Stores are verified by loading again or
// by counting rows with separate SQL.
class ListReportWindowTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every report carries this same body, whose inner type code is DESIGNED even where the
        // type column says otherwise. The filter tests thereby show that the column decides:
        // "Sdílená" has no code there and counts as columnar despite its body.
        body.currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("DESIGNED"), true);
        addListReport(kImplicit, kBrowser, QStringLiteral("Dodaná"), QStringLiteral("COLUMNAL"), body, 0, 1);
        addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Moje"), QStringLiteral("DESIGNED"), body);
        // The type code is missing in two ways, as an empty string here and as a null in the next
        // row.
        addListReport(QStringLiteral("DVORAK"), kBrowser, QStringLiteral("Cizí"), QString(), body);
        addListReport(QStringLiteral("DVORAK"), kBrowser, QStringLiteral("Sdílená"), QVariant(), body, 1);
        // Belongs to another browser class, so it must not turn up in any of the lists, not even
        // an administrator's.
        addListReport(QStringLiteral("NOVAK"), QStringLiteral("TJinyBrowser"), QStringLiteral("Jinde"),
                      QStringLiteral("DESIGNED"), body);
    }
    QStringList names(const TListReportList &list, const TListReportFilter &filter = {})
    {
        QStringList result;
        for (const TListReportRow &row : list.rows(filter))
            result << row.name;
        // Left unsorted on purpose of the comparison: the expected names also fix the order in
        // which the list returns them.
        return result;
    }
    TListReportRow row(const QString &name)
    {
        // Administrator for the time of the search, so that other users' private rows are found.
        // Each way out sets the flag to false, not to its former value.
        session.admin = true;
        for (const TListReportRow &r : TListReportList(kBrowser, false).rows({})) {
            if (r.name == name) {
                session.admin = false;
                return r;
            }
        }
        session.admin = false;
        ADD_FAILURE() << name.toStdString();
        // The failure is already recorded; the empty row only lets the function return.
        return {};
    }
    int count(const QString &name)
    {
        // Asks the table directly, so the result does not depend on what the session may see. It
        // counts the name over all users and browser classes.
        auto q = std::make_unique<TDataSet>(conn.get());
        q->setSQL(QStringLiteral("SELECT COUNT(*) AS N FROM SYS_RPT WHERE ReportName = :n"));
        q->parameters().paramByName(QStringLiteral("n")).setValue(name);
        q->open();
        return q->fieldByName(QStringLiteral("N")).asInteger();
    }
    TGConfigurationContainer body;
};

TEST_P(ListReportWindowTest, ListsByVisibilityTypeAndUser)
{
    // One list serves the whole test, since it follows each change of the session at the next
    // call.
    const TListReportList list(kBrowser, false);
    using T = TListReportTypeFilter;
    using U = TListReportUserFilter;
    // A user who is not an administrator sees his own and the public rows.
    EXPECT_EQ(names(list), (QStringList{"Moje", "Sdílená"}));
    // Reports without a type code count as columnar.
    EXPECT_EQ(names(list, {T::Columnar, U::All, {}}), QStringList{"Sdílená"});
    // Of the designed reports only NOVAK's own is visible to him; "Jinde" is designed too but
    // belongs to the other browser class.
    EXPECT_EQ(names(list, {T::Designed, U::All, {}}), QStringList{"Moje"});
    EXPECT_EQ(names(list, {T::All, U::Personal, {}}), QStringList{"Moje"});
    // Choosing a user does not widen the view: DVORAK's private "Cizí" stays hidden and only his
    // public report is listed.
    EXPECT_EQ(names(list, {T::All, U::OtherUser, QStringLiteral("DVORAK")}), QStringList{"Sdílená"});
    // Form reports are the designed ones alone, whatever the type filter says.
    EXPECT_EQ(names(TListReportList(kBrowser, true), {T::Columnar, U::All, {}}), QStringList{"Moje"});
    session.admin = true;
    EXPECT_EQ(names(list), (QStringList{"Cizí", "Dodaná", "Moje", "Sdílená"}));
    // Under the other security types the window lists every user's rows.
    session.admin = false;
    // Security 0 gives the plain user the same four rows that the administrator saw.
    session.security = 0;
    EXPECT_EQ(names(list), (QStringList{"Cizí", "Dodaná", "Moje", "Sdílená"}));
    auto users = list.users();
    // Sorted because the order of the users is not part of what is tested here.
    users.sort();
    EXPECT_EQ(users, (QStringList{"DVORAK", "NOVAK", kImplicit}));
}

TEST_P(ListReportWindowTest, ActionsFollowOwnerRightsAndShippedReports)
{
    const TListReportList list(kBrowser, false);
    // One line of the table below: the report, the session to put in place, and the expected state
    // of the actions.
    struct Case {
        const char *what;
        QString report;
        int security;
        bool admin;
        QStringList rights;
        bool maintenance;
        bool edit, rename, remove, publicEditable;
    };
    const QStringList editor{QStringLiteral("Edit_reports_in_lists")};
    const QStringList publisher{QStringLiteral("Edit_reports_in_lists"), QStringLiteral("Publish_reports_in_lists")};
    // Read in pairs, the cases change one thing at a time. The publishing right adds only
    // publicEditable to an own row; maintenance turns edit, rename and remove on for a shipped
    // report. Another user's public row can be edited by a holder of the edit right, yet not
    // renamed, removed or published. With security 0 the public flag may be changed without any
    // right, while the shipped report stays closed.
    const std::vector<Case> cases{
        {"own row with the right", QStringLiteral("Moje"), 2, false, editor, false, true, true, true, false},
        {"own row, publisher", QStringLiteral("Moje"), 2, false, publisher, false, true, true, true, true},
        {"own row without the right", QStringLiteral("Moje"), 2, false, {}, false, false, false, false, false},
        {"another user's public row", QStringLiteral("Sdílená"), 2, false, publisher, false, true, false, false, false},
        {"administrator", QStringLiteral("Cizí"), 2, true, {}, false, true, true, true, true},
        {"shipped report", QStringLiteral("Dodaná"), 2, true, {}, false, false, false, false, true},
        {"shipped report in maintenance", QStringLiteral("Dodaná"), 2, true, {}, true, true, true, true, true},
        {"shipped report, security 0", QStringLiteral("Dodaná"), 0, false, {}, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        // Names the case in the message of a failed check, which would otherwise show only the
        // line shared by all cases.
        SCOPED_TRACE(c.what);
        // Must come before the session is set up, because row() resets the administrator flag.
        const TListReportRow current = row(c.report);
        session.security = c.security;
        session.admin = c.admin;
        session.grantedRights = c.rights;
        session.maintenance = c.maintenance;
        const TListReportActions a = list.actions(&current);
        EXPECT_EQ(a.edit, c.edit);
        // Translating has no column of its own in the table: it is allowed exactly when editing
        // is.
        EXPECT_EQ(a.translate, c.edit);
        EXPECT_EQ(a.rename, c.rename);
        EXPECT_EQ(a.remove, c.remove);
        EXPECT_EQ(a.publicEditable, c.publicEditable);
        // Preview and print stay open in each case, even for a user without rights.
        EXPECT_TRUE(a.preview && a.print);
    }
    // An empty list: nothing to act on, only new and load (by the right).
    session.security = 2;
    session.admin = false;
    // The edit right is given so that new and load are on; the other actions stay off for lack of
    // a row.
    session.grantedRights = editor;
    const TListReportActions empty = list.actions(nullptr);
    EXPECT_TRUE(empty.newReport && empty.load);
    EXPECT_FALSE(empty.newAsCopy || empty.edit || empty.rename || empty.remove || empty.translate || empty.preview ||
                 empty.print || empty.save);
}

TEST_P(ListReportWindowTest, AShippedReportIsDeletedOnlyInMaintenance)
{
    const TListReportList list(kBrowser, false);
    // Read before the administrator flag is set, since the helper clears it.
    const TListReportRow shipped = row(QStringLiteral("Dodaná"));
    session.admin = true;
    // A refusal is reported by the return value, not by an exception. Being an administrator is
    // not enough for a shipped report.
    EXPECT_FALSE(list.deleteReport(shipped));
    EXPECT_EQ(count(QStringLiteral("Dodaná")), 1);
    session.maintenance = true;
    EXPECT_TRUE(list.deleteReport(shipped));
    EXPECT_EQ(count(QStringLiteral("Dodaná")), 0);
    // Another user's row is not the user's to delete.
    session.admin = false;
    // Maintenance is still on and the edit right is granted, so the refusal that follows comes
    // from the ownership alone.
    session.grantedRights = QStringList{QStringLiteral("Edit_reports_in_lists")};
    EXPECT_FALSE(list.deleteReport(row(QStringLiteral("Sdílená"))));
    EXPECT_EQ(count(QStringLiteral("Sdílená")), 1);
}

TEST_P(ListReportWindowTest, StoresNewRenamedAndChangedReports)
{
    const TListReportList list(kBrowser, false);
    // Blanks alone count as an empty name, and a trailing blank does not make "Moje" a different
    // one.
    EXPECT_EQ(list.nameError(QStringLiteral("  ")), QStringLiteral("Název sestavy musí být zadán!"));
    EXPECT_EQ(list.nameError(QStringLiteral("Moje ")),
              QStringLiteral("Sestava s takovým názvem, pro daného uživatele, již existuje!"));
    // Names of other users' reports are free.
    EXPECT_EQ(list.nameError(QStringLiteral("Cizí")), QString());

    // Stores a second "Cizí", this time for the session's user, next to DVORAK's.
    list.appendReport(QStringLiteral("Cizí"), QStringLiteral("COLUMNAL"), body);
    TListReportRow added;
    // Searched in the plain user's view, where DVORAK's private "Cizí" is not listed. The helper
    // row() compares names only and, as administrator, could return that one instead.
    for (const TListReportRow &r : list.rows({}))
        if (r.name == QStringLiteral("Cizí"))
            added = r;
    EXPECT_EQ(added.user, QStringLiteral("NOVAK"));
    EXPECT_TRUE(added.isModified);
    EXPECT_EQ(added.isPublic, 0);
    // A second row of the same key is refused by the database and nothing more is stored.
    EXPECT_ANY_THROW(list.appendReport(QStringLiteral("Cizí"), QStringLiteral("COLUMNAL"), body));
    // Two rows: DVORAK's seeded one and NOVAK's new one. The refused append added no third.
    EXPECT_EQ(count(QStringLiteral("Cizí")), 2);

    // Trimmed, this is the name the report already has, so the rename is accepted and the count
    // stays at two.
    list.renameReport(added, QStringLiteral(" Cizí "));
    EXPECT_EQ(count(QStringLiteral("Cizí")), 2);
    list.renameReport(added, QStringLiteral("Přejmenovaná"));
    EXPECT_EQ(count(QStringLiteral("Přejmenovaná")), 1);

    // The row read before the rename still carries the old name, so the steps below need a new
    // one.
    const TListReportRow renamed = row(QStringLiteral("Přejmenovaná"));
    TGConfigurationContainer changed;
    // The returned state is what storeReport needs to tell whether the row has changed since it
    // was read.
    TRowAsRead read = list.loadContainer(renamed, changed);
    changed.currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("COLUMNAL"), true);
    list.storeReport(read, changed);
    TGConfigurationContainer loaded;
    // Loaded into a fresh container, so the value checked comes from the database and not from the
    // one just stored.
    list.loadContainer(renamed, loaded);
    EXPECT_EQ(loaded.currentGetStringDefault(QStringLiteral("ReportTypeCode"), QString()), QStringLiteral("COLUMNAL"));

    // Changing the public flag takes the publishing right as well; the report starts at 0, so one
    // toggle makes it 1.
    session.grantedRights = QStringList{QStringLiteral("Edit_reports_in_lists"), QStringLiteral("Publish_reports_in_lists")};
    list.togglePublic(renamed);
    EXPECT_EQ(row(QStringLiteral("Přejmenovaná")).isPublic, 1);
}

// Two users edit the same report: the store of the one who read it before
// the other's store is refused with the system's text, the first stands.
TEST_P(ListReportWindowTest, TheSecondOfTwoStoresOfOneReportIsRefused)
{
    session.admin = true;
    const TListReportList list(kBrowser, false);
    const TListReportRow listed = row(QStringLiteral("Cizí"));
    TGConfigurationContainer first, second;
    // Both states are read before the first store, as two users with the same report open would
    // have them.
    TRowAsRead readFirst = list.loadContainer(listed, first);
    TRowAsRead readSecond = list.loadContainer(listed, second);
    first.currentSetString(QStringLiteral("Autor"), QStringLiteral("první"), true);
    list.storeReport(readFirst, first);
    second.currentSetString(QStringLiteral("Autor"), QStringLiteral("druhý"), true);
    // The exception is caught by hand so that its text can be compared; arriving at the line after
    // the store counts as a failure.
    try {
        list.storeReport(readSecond, second);
        ADD_FAILURE() << "stored over the first store";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), rowNotLocatedMessage());
    }
    TGConfigurationContainer stored;
    // The row is looked up again, so the check does not lean on the one both users started from.
    list.loadContainer(row(QStringLiteral("Cizí")), stored);
    EXPECT_EQ(stored.currentGetStringDefault(QStringLiteral("Autor"), QString()), QStringLiteral("první"));
}

REPORTS_DB_TEST_SUITE(ListReportWindowTest);

} // namespace
