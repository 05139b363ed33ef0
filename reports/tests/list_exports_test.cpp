// The export definitions of a list window: which rows the dialog lists, who
// may change them, and stores that fail loudly.
#include "ReportsTestSupport.h"
#include "TConnection.h"
#include "TField.h"
#include "TListExportList.h"

#include <utility>

namespace {


// Seeds export definitions of three users for one browser class and drives TListExportList
// directly, with no window. The tests change the shared session (admin, security, grantedRights)
// between calls on the same list object and expect the next call to answer by the new values. Rows
// come back as snapshots: a change needs a row that still matches the database, so a row is
// fetched again once its name or flag has been altered.
class ListExportsTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before the database is touched.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The session's user is NOVAK. The four rows give one case each: the implicit user's, his
        // own, another user's private one and another user's public one.
        add(kImplicit, QStringLiteral("Výchozí"), 0);
        add(QStringLiteral("NOVAK"), QStringLiteral("Moje"), 0);
        add(QStringLiteral("DVORAK"), QStringLiteral("Cizí"), 0);
        add(QStringLiteral("DVORAK"), QStringLiteral("Sdílená"), 1);
    }
    void add(const QString &user, const QString &name, int isPublic)
    {
        addUser(user);
        TGConfigurationContainer definition;
        // This flag travels inside the stored body; the store test expects to find it again after
        // loading.
        definition.setIsUnSortedContainer(true);
        definition.currentSetInteger(QStringLiteral("TypeOfExport"), 2, true);
        // Written by SQL because appendDefinition takes no user and stores under the session's
        // own, while these rows need other owners.
        conn->execute(QStringLiteral("INSERT INTO SYS_EXPT (applicationID, UserName, BrowserClassName, ReportName, "
                                     "ReportCcf, GPublic) VALUES (?, ?, ?, ?, ?, ?)"),
                      {session.appID, user, kBrowser, name, definition.saveToByteArray(), isPublic});
    }
    QStringList names(bool ownOnly)
    {
        QStringList result;
        for (const TListExportRow &row : list.rows(ownOnly))
            result << row.name;
        // Sorted so that the expectations do not depend on the order in which the list returns its
        // rows.
        result.sort();
        return result;
    }
    // The row as the dialog lists it (to an administrator).
    TListExportRow row(const QString &user, const QString &name)
    {
        // A plain user is not shown other users' private rows, so the lookup runs as
        // administrator. The previous value is put back before the search, which lets a test call
        // this at any point without losing its own setting.
        const bool admin = std::exchange(session.admin, true);
        const std::vector<TListExportRow> rows = list.rows(false);
        session.admin = admin;
        // Both user and name are compared, because two users may have a definition of the same
        // name.
        for (const TListExportRow &r : rows)
            if (r.user == user && r.name == name)
                return r;
        // ASSERT and FAIL cannot be used in a function that returns a value, so the failure is
        // recorded and an empty row goes back to the caller.
        ADD_FAILURE() << name.toStdString();
        return {};
    }
    TListExportList list{kBrowser};
};

TEST_P(ListExportsTest, ListsByTheSecurityTypeAndTheOwnOnlySwitch)
{
    // NOVAK gets his own row and DVORAK's public one; "Cizí" and "Výchozí" are private rows of
    // others.
    EXPECT_EQ(names(false), (QStringList{"Moje", "Sdílená"}));
    EXPECT_EQ(names(true), QStringList{"Moje"});
    session.admin = true;
    EXPECT_EQ(names(false), (QStringList{"Cizí", "Moje", "Sdílená", "Výchozí"}));
    session.admin = false;
    // With security 1 only the implicit user's row is listed, and the own-only switch is not
    // offered.
    session.security = 1;
    EXPECT_FALSE(TListExportList::ownOnlyOffered());
    EXPECT_EQ(names(false), QStringList{"Výchozí"});

    session.security = 2;
    EXPECT_FALSE(TListExportList::ownOnly());
    TListExportList::setOwnOnly(true);
    EXPECT_TRUE(TListExportList::ownOnly());
    // Exactly one store of the settings: setOwnOnly saves the choice at once, and reading it back
    // saves nothing.
    EXPECT_EQ(session.storedSettings, 1);
}

TEST_P(ListExportsTest, OnlyTheOwnerOrAnAdministratorChangesADefinition)
{
    // Both rows are taken first, so the differing answers below come from the session and not from
    // differing rows.
    const TListExportRow own = row(QStringLiteral("NOVAK"), QStringLiteral("Moje"));
    const TListExportRow other = row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená"));
    EXPECT_TRUE(list.canModifyCurrentExport(own));
    EXPECT_FALSE(list.canModifyCurrentExport(other));
    // Another user's public definition may be opened, run and copied, but not renamed, removed or
    // published.
    TListExportActions a = list.actions(&other);
    EXPECT_TRUE(a.edit && a.runExport && a.newAsCopy);
    EXPECT_FALSE(a.rename || a.remove || a.publicEditable);
    a = list.actions(&own);
    EXPECT_TRUE(a.rename && a.remove);
    // Owning the row is not enough for the public flag; that also takes the publishing right
    // granted next.
    EXPECT_FALSE(a.publicEditable);
    session.grantedRights = QStringList{QStringLiteral("Publish_export_reports")};
    EXPECT_TRUE(list.actions(&own).publicEditable);
    session.admin = true;
    EXPECT_TRUE(list.canModifyCurrentExport(other));
    EXPECT_TRUE(list.actions(&other).remove);
    // A null row means that nothing is selected. Even an administrator then gets none of the
    // actions that need a row.
    a = list.actions(nullptr);
    EXPECT_FALSE(a.newAsCopy || a.edit || a.rename || a.remove || a.runExport);
}

TEST_P(ListExportsTest, StoresDefinitionsAndRaisesWhenTheDatabaseRefuses)
{
    EXPECT_EQ(list.nameError(QString()), QStringLiteral("Název sestavy musí být zadán!"));
    EXPECT_EQ(list.nameError(QStringLiteral("Moje")),
              QStringLiteral("Sestava s takovým názvem, pro daného uživatele, již existuje!"));
    // An empty text means the name is accepted. DVORAK has a "Cizí", but names need to be unique
    // only within one user.
    EXPECT_EQ(list.nameError(QStringLiteral("Cizí")), QString());

    TGConfigurationContainer definition;
    definition.setIsUnSortedContainer(true);
    definition.currentSetInteger(QStringLiteral("TypeOfExport"), 3, true);
    list.appendDefinition(QStringLiteral("Cizí"), definition);
    // A store the database refuses (the same key) is not dropped in silence.
    EXPECT_THROW(list.appendDefinition(QStringLiteral("Cizí"), definition), TGException);

    // The definition was stored under the session's user, which is why it is looked up as NOVAK's.
    const TListExportRow added = row(QStringLiteral("NOVAK"), QStringLiteral("Cizí"));
    TGConfigurationContainer loaded;
    list.loadDefinition(added, loaded);
    EXPECT_TRUE(loaded.IsUnSortedContainer());
    EXPECT_EQ(TListExportList::typeOfExport(loaded), 3);
    EXPECT_EQ(TListExportList::runQuestion(3), QStringLiteral("Provést export do \"DBF-soubor\" ?"));
    // A kind without a question gives an empty text instead of an exception.
    EXPECT_EQ(TListExportList::runQuestion(7), QString());

    // Without the outer blanks this is the row's present name, so the rename must pass and not be
    // refused as a duplicate.
    list.renameDefinition(added, QStringLiteral(" Cizí "));
    EXPECT_TRUE(list.nameExists(QStringLiteral("Cizí")));
    EXPECT_THROW(list.renameDefinition(added, QStringLiteral("Moje")), TGException);
    // The refused rename left the stored row alone, so the row read earlier still finds it.
    list.renameDefinition(added, QStringLiteral("Nová"));
    EXPECT_TRUE(list.nameExists(QStringLiteral("Nová")));
    // After the rename the earlier row carries the old name, so a fresh one is read for the
    // deletion.
    list.deleteDefinition(row(QStringLiteral("NOVAK"), QStringLiteral("Nová")));
    EXPECT_FALSE(list.nameExists(QStringLiteral("Nová")));
}

// Two users edit the same definition: the store of the one who read it
// before the other's store is refused with the system's text and the first
// store stands; so is a change of the public flag the list read before the
// other's change of it.
TEST_P(ListExportsTest, TheSecondOfTwoStoresOfOneDefinitionIsRefused)
{
    session.admin = true;
    const TListExportRow listed = row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená"));
    TGConfigurationContainer first, second;
    // Both loads come before either store. Each returns the state it read, and the first store
    // makes the second state outdated.
    TRowAsRead readFirst = list.loadDefinition(listed, first);
    TRowAsRead readSecond = list.loadDefinition(listed, second);
    first.currentSetInteger(QStringLiteral("TypeOfExport"), 1, true);
    list.storeDefinition(readFirst, first);
    second.currentSetInteger(QStringLiteral("TypeOfExport"), 3, true);
    // A try block instead of EXPECT_THROW, because the text of the exception is checked too; a
    // store that goes through is reported by the ADD_FAILURE.
    try {
        list.storeDefinition(readSecond, second);
        ADD_FAILURE() << "stored over the first store";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), rowNotLocatedMessage());
    }
    TGConfigurationContainer stored;
    list.loadDefinition(row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená")), stored);
    EXPECT_EQ(TListExportList::typeOfExport(stored), 1);

    // The public flag set from a list read before the first change of it.
    const TListExportRow listedFirst = row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená"));
    const TListExportRow listedSecond = row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená"));
    list.setPublic(listedFirst, false);
    // The second row was read with the flag at 1 and asks for 1 again. It is refused all the same,
    // since the stored flag is now 0.
    EXPECT_THROW(list.setPublic(listedSecond, true), TGException);
    EXPECT_EQ(row(QStringLiteral("DVORAK"), QStringLiteral("Sdílená")).isPublic, 0);
}

// TEST_P only defines the tests; they run once the suite is instantiated with its parameters.
REPORTS_DB_TEST_SUITE(ListExportsTest);

} // namespace
