// Lookup combo boxes narrowed while their list is dropped down.
#include "DBComboFilter.h"
#include "DbTestDatabase.h"
#include "TDataSet.h"

#include <QApplication>

namespace {

// Drives a lookup combo box through real drop-downs and checks what its list offers while open and
// after closing. One data set feeds the list with four types, another holds the single record
// whose type the combo edits, and the filter manager hooks into the combo's drop-down and close-up
// handlers. The condition must be in force only between those two events, so droppedDown reads the
// items before it closes the list.
class ComboFilterTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The tables below need a working connection, which a skipped or failed base set-up does
        // not give.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table S_CommType (Kod integer not null primary key, Popis varchar(20))"));
        conn->execute(QStringLiteral("create table Terminal (Kod integer not null primary key, KodTypu integer)"));
        for (int i = 1; i <= 4; ++i)
            conn->execute(QStringLiteral("insert into S_CommType (Kod, Popis) values (?, ?)"),
                          {i, QStringLiteral("Typ %1").arg(i)});
        // The record has type 2, which the filter for 1 and 3 leaves out; the tests use this to
        // see that its text still shows.
        conn->execute(QStringLiteral("insert into Terminal (Kod, KodTypu) values (1, 2)"));
        list = std::make_unique<TDataSet>(conn.get());
        list->setSQL(QStringLiteral("select Kod, Popis from S_CommType order by Kod"));
        list->open();
        record = std::make_unique<TDataSet>(conn.get());
        record->setSQL(QStringLiteral("select Kod, KodTypu from Terminal"));
        record->open();
        combo = std::make_unique<TDBLookupComboBox>();
        combo->setListSource(list.get(), QStringLiteral("Kod"), QStringLiteral("Popis"));
        combo->setDataSource(record.get(), QStringLiteral("KodTypu"));
    }
    void TearDown() override
    {
        // The combo holds plain pointers to both data sets and they to the connection, so
        // everything goes in the reverse order of its creation.
        combo.reset();
        record.reset();
        list.reset();
        DbFrameworkTest::TearDown();
    }
    QStringList items() const
    {
        QStringList out;
        for (int i = 0; i < combo->count(); ++i)
            out << combo->itemText(i);
        return out;
    }
    // What the list shows while dropped down; afterwards the list is closed up.
    QStringList droppedDown()
    {
        combo->showPopup();
        const QStringList seen = items();
        combo->hidePopup();
        // Lets events queued by the closing run before the caller looks at the list again.
        QApplication::processEvents();
        return seen;
    }

    std::unique_ptr<TDataSet> list, record;
    std::unique_ptr<TDBLookupComboBox> combo;
};

const QStringList kAll = {QStringLiteral("Typ 1"), QStringLiteral("Typ 2"), QStringLiteral("Typ 3"),
                          QStringLiteral("Typ 4")};
const QStringList kOneAndThree = {QStringLiteral("Typ 1"), QStringLiteral("Typ 3")};

TEST_P(ComboFilterTest, TheListIsNarrowedOnlyWhileDroppedDown)
{
    EXPECT_EQ(combo->currentText(), QStringLiteral("Typ 2"));
    QStringList calls;
    // The row count shows when the own handler runs: 2 means the list was already narrowed, 4
    // would mean it was called too early.
    combo->onDropDown = [&](QObject *) { calls << QStringLiteral("own drop-down, %1 rows").arg(list->recordCount()); };
    combo->onCloseUp = [&](QObject *) { calls << QStringLiteral("own close-up"); };
    {
        // The inner block ends the manager's life while the combo lives on, so the last checks can
        // see what its destructor restores.
        TDBComboFilterManager manager;
        manager.AddComboFilter(combo.get(), QStringLiteral("(Kod = 1) OR (Kod = 3)"));
        EXPECT_EQ(droppedDown(), kOneAndThree);
        EXPECT_EQ(items(), kAll);
        EXPECT_FALSE(list->filtered());
        EXPECT_EQ(combo->currentText(), QStringLiteral("Typ 2")) << "the value outside the narrowed list shows";
        EXPECT_EQ(calls, (QStringList{QStringLiteral("own drop-down, 2 rows"), QStringLiteral("own close-up")}));

        // A list filtered by its own expression gets it back.
        list->setFilter(QStringLiteral("Kod > 1"));
        list->setFiltered(true);
        EXPECT_EQ(droppedDown(), kOneAndThree);
        EXPECT_TRUE(list->filtered());
        EXPECT_EQ(list->filter(), QStringLiteral("Kod > 1"));
        // Switched off so that the list's own filter does not narrow the full lists expected
        // below.
        list->setFiltered(false);

        // A second registration replaces the first and keeps the own handlers.
        manager.AddCombo(combo.get(), QString(), QStringLiteral("Kod >= 3"));
        EXPECT_EQ(manager.count(), 1);
        EXPECT_EQ(droppedDown(), (QStringList{QStringLiteral("Typ 3"), QStringLiteral("Typ 4")}));
        EXPECT_EQ(items(), kAll);
        manager.RemoveCombo(combo.get());
        calls.clear();
        EXPECT_EQ(droppedDown(), kAll);
        EXPECT_EQ(calls.size(), 2) << "the own handlers are back after the removal";

        // Registered anew after the removal, so that the manager still has a combo to release when
        // the block ends.
        manager.AddComboFilter(combo.get(), QStringLiteral("Kod = 4"));
        EXPECT_EQ(droppedDown(), QStringList{QStringLiteral("Typ 4")});
    }
    calls.clear();
    EXPECT_EQ(droppedDown(), kAll) << "the manager's end gives the own handlers back";
    EXPECT_EQ(calls.size(), 2);
}

TEST_P(ComboFilterTest, AnSQLConditionNeedsAQuery)
{
    TDataSet table(conn.get());
    // Opened by table name, the data set has no query to which an SQL condition could be added.
    table.setTableName(QStringLiteral("S_CommType"));
    table.open();
    combo->setListSource(&table, QStringLiteral("Kod"), QStringLiteral("Popis"));
    TDBComboFilterManager manager;
    // Registering succeeds even so; the kind of data set matters only at the drop-down.
    manager.AddCombo(combo.get(), QString(), QStringLiteral("Kod = 1"));
    try {
        manager.OnComboDropDown(combo.get());
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba v metodě TDBComboFilterManager.ActivateSQLFilter. Přiřazený "
                                              "LookupDataSet není TADOQuery!"));
    }
    // A combo without a list source is refused too. The call also detaches the combo from the
    // local table, which is destroyed before the fixture's combo.
    combo->setListSource(nullptr, QString(), QString());
    EXPECT_THROW(manager.OnComboDropDown(combo.get()), TGException);
}

TEST_P(ComboFilterTest, AChoiceIsStoredInTheRecord)
{
    TDBComboFilterManager manager;
    manager.AddComboFilter(combo.get(), QStringLiteral("(Kod = 1) OR (Kod = 3)"));
    combo->showPopup();
    // The index below has a meaning only in the narrowed list: position 1 is Typ 3 there but Typ 2
    // in the full one.
    ASSERT_EQ(items(), kOneAndThree);
    combo->setCurrentIndex(1);
    // Qt emits activated only for a choice made by the user, so the test sends it itself after
    // setting the index.
    emit combo->activated(1);
    combo->hidePopup();
    QApplication::processEvents();
    // The choice puts the record into editing and leaves it unposted. The stored key is 3, so the
    // text remains right when the full list returns and the positions shift.
    EXPECT_EQ(record->state(), TDataSetState::Edit);
    EXPECT_EQ(record->fieldByName(QStringLiteral("KodTypu")).asInteger(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Typ 3"));
    EXPECT_EQ(items(), kAll);
}

INSTANTIATE_TEST_SUITE_P(Backends, ComboFilterTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
