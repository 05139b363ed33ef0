// Terminal rows become settings and the settings container every driver reads;
// the terminal list and the operation map of a task.

#include "TerminalDbTest.h"

#include "TDataSet.h"
#include "TOperationIDMappingList.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"
#include "common/DriverTerminalSettings.h"

#include <gtest/gtest.h>

namespace {

// Turns rows of the Terminal table into settings on a test database and checks what comes out on
// each side: the fields of TTerminalSettings, the keys it saves to a configuration container, and
// the settings a driver reads back from there. The later tests build the terminal list and the
// operation map straight from the connection, so their rows have to be added before the list or
// map is constructed. settingsOf ties the first tests together: it changes the row, reads it again
// and converts it. Its changes stay in the database, so within one test each call starts from what
// the earlier calls left.
class TerminalSettings : public TerminalDbTest {
protected:
    // The settings of the terminal's row after the update.
    std::unique_ptr<TTerminalSettings> settingsOf(const QString &code, const QString &update = QString(),
                                                  const QVariantList &params = {})
    {
        // The column list and the code are pasted into the statement and only the params are
        // bound, so a code with a quote would break this update, while the select below binds its
        // code and would take it.
        if (!update.isEmpty())
            exec(QStringLiteral("update Terminal set %1 where Kod = '%2'").arg(update, code), params);
        TDataSet row(conn.get());
        row.setSQL(QStringLiteral("select * from Terminal where Kod = :k"));
        row.parameters().paramByName(QStringLiteral("k")).setValue(code);
        row.open();
        return std::make_unique<TTerminalSettings>(row);
    }
};

TEST_P(TerminalSettings, CodedColumnsAreConvertedOrRefused)
{
    // The same row serves the whole test: a bad value written by one step has to be overwritten by
    // a later one before the conversion can succeed.
    addTerminal(QStringLiteral("T1"), 1, QString());
    struct Case {
        const char *update;
        QString error;
    };
    // The order of the cases matters. In the second, parity and communication type are both wrong
    // and the error names C_CommType, so that column is judged first. The third sets both back to
    // 0, otherwise their old values 3 and 4 would be refused before the baud rate 2 is reached.
    const Case refused[] = {
        {"C_Parity = 3", QStringLiteral("Neplatný parametr C_Parity !")},
        {"C_Parity = 3, C_CommType = 4", QStringLiteral("Neplatný parametr C_CommType !")},
        {"C_Parity = 0, C_CommType = 0, C_BaudRate = 2", QStringLiteral("Neplatný parametr C_BaudRate !")},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.update);
        EXPECT_EQ(terminaltest::messageOf([&] { settingsOf(QStringLiteral("T1"), QLatin1String(c.update)); }), c.error);
    }
    // C_BaudRate = 1 replaces the refused 2 and gives 19200. The log file name is made of spaces
    // alone, which counts as no name, so WriteToLOG is false although writing is switched on.
    auto s = settingsOf(QStringLiteral("T1"), QStringLiteral("C_BaudRate = 1, KodUrceni = 6, ZapisovatDoLOGSouboru = 1, "
                                                             "LOGSoubor = '   ', remoteBrokerPort = NULL"));
    EXPECT_EQ(s->BaudRate, 19200);
    EXPECT_EQ(s->Kind, kvorix::driver::TTerminalKind::AttendanceAndPassage);
    EXPECT_FALSE(s->WriteToLOG);
    // An empty broker port reads as 0, and the container then carries that 0
    // rather than leaving the key out for the readers' default 15500.
    EXPECT_EQ(s->RBPort, 0);
    TGConfigurationContainer container;
    s->SaveToContainer(container);
    // The key's presence is asserted by itself, so that the 0 read next is known to be a stored
    // one.
    ASSERT_NE(container.indexOf(QStringLiteral("RBPort")), -1);
    EXPECT_EQ(container.currentGetInteger(QStringLiteral("RBPort")), 0);
    EXPECT_EQ(kvorix::driver::TTerminalSettings(container).RBPort, 0);
    // Only the file name changes for the log here; the switch is still 1 from the update above,
    // and with a real name WriteToLOG becomes true. A NULL baud rate is not refused but read as
    // 9600.
    s = settingsOf(QStringLiteral("T1"), QStringLiteral("C_BaudRate = NULL, KodUrceni = 3, LOGSoubor = 'h.log'"));
    EXPECT_EQ(s->BaudRate, 9600);
    EXPECT_EQ(s->Kind, kvorix::driver::TTerminalKind::Attendance);
    EXPECT_TRUE(s->WriteToLOG);
    s = settingsOf(QStringLiteral("T1"), QStringLiteral("KodUrceni = 2"));
    EXPECT_EQ(s->Kind, kvorix::driver::TTerminalKind::Passage);
}

TEST_P(TerminalSettings, TheContainerHoldsWhatDiffersFromTheDefaultsAndReadsBackWhole)
{
    addTerminal(QStringLiteral("T1"), 2, QString());
    // These columns are emptied so that they add no keys of their own to the exact list expected
    // below. The update has no condition, which is harmless with T1 as the single row.
    exec(QStringLiteral("update Terminal set Parametry = NULL, TextNaTerminalu = NULL, Driver = NULL"));
    TGConfigurationContainer container;
    settingsOf(QStringLiteral("T1"))->SaveToContainer(container);
    QStringList keys;
    for (int i = 0; i < container.currentGetCountOfElements(); ++i)
        keys << container.currentGetNameOfElement(i);
    EXPECT_EQ(keys, (QStringList{QStringLiteral("ID"), QStringLiteral("Kind"), QStringLiteral("Name")}));

    // The container of the first save is filled again, so the new values have to join the three
    // keys already in it.
    settingsOf(QStringLiteral("T1"), QStringLiteral("C_BaudRate = 1, Heslo = :h, MaskaCtecek = 5, useRemoteBroker = 1"),
               {QStringLiteral("tajné")})
        ->SaveToContainer(container);
    // This is the driver's class of the same name, not the one that saved the container. SMTPPort
    // and RBPort were not among the saved keys, so 25 and 15500 are the reader's own defaults.
    const kvorix::driver::TTerminalSettings read(container);
    EXPECT_EQ(read.ID, QStringLiteral("T1"));
    EXPECT_EQ(read.BaudRate, 19200);
    EXPECT_EQ(read.Passwd, QStringLiteral("tajné"));
    EXPECT_EQ(read.ReaderMask, 5);
    EXPECT_TRUE(read.UseRB);
    EXPECT_EQ(read.SMTPPort, 25);
    EXPECT_EQ(read.RBPort, 15500);
    EXPECT_EQ(read.count(), 0);
}

TEST_P(TerminalSettings, TheListHoldsMastersWithTheirSubTerminals)
{
    addTerminal(QStringLiteral("M1"), 1, QString());
    for (const char *sub : {"S1", "S2", "S3"})
        addTerminal(QLatin1String(sub), 2, QString(), QStringLiteral("M1"));
    addTerminal(QStringLiteral("M2"), 6, QString());
    // X1 is added with 3 and is left out of the list. Its sub-terminal XS goes with it, although
    // XS has the same 1 as the listed M1.
    addTerminal(QStringLiteral("X1"), 3, QString());
    addTerminal(QStringLiteral("XS"), 1, QString(), QStringLiteral("X1"));
    // A code with a quote is compared as a value.
    addTerminal(QStringLiteral("M'3"), 1, QString());
    addTerminal(QStringLiteral("S'4"), 1, QString(), QStringLiteral("M'3"));
    const TTerminalSettingsList list(*conn);
    ASSERT_EQ(list.count(), 3);
    // The list is sorted by code, not by insertion: M'3 was added last but comes first, as the
    // quote sorts before the digit 1.
    EXPECT_EQ(list[0].ID, QStringLiteral("M'3"));
    EXPECT_EQ(list[0].count(), 1);
    EXPECT_EQ(list[1].ID, QStringLiteral("M1"));
    ASSERT_EQ(list[1].count(), 3);
    EXPECT_EQ(list[1].SubTerminals(2).ID, QStringLiteral("S3"));
    EXPECT_EQ(list[2].count(), 0);
    // The addresses are compared, so the search has to return the list's own element, here a
    // sub-terminal inside its master, and not a copy.
    EXPECT_EQ(list.FindByCode(QStringLiteral("S2")), &list[1].SubTerminals(1));
    EXPECT_EQ(list.FindByCode(QStringLiteral("X1")), nullptr);
    EXPECT_EQ(list.FindByCode(QStringLiteral("XS")), nullptr);
    // The search by code respects case, unlike the matching of sub-terminals to masters in the
    // next test.
    EXPECT_EQ(list.FindByCode(QStringLiteral("m1")), nullptr);

    TGConfigurationContainer container;
    list[1].SaveToContainer(container);
    const TGConfigurationContainer *subs = container.currentFindElement(QStringLiteral("STList"));
    ASSERT_NE(subs, nullptr);
    EXPECT_EQ(subs->currentGetCountOfElements(), 3);
    EXPECT_EQ(subs->currentGetElement(2)->currentGetString(QStringLiteral("ID")), QStringLiteral("S3"));
    // M2 has no sub-terminals and is saved over M1. The save has to remove STList, or M2 would be
    // read with M1's three sub-terminals.
    list[2].SaveToContainer(container);
    EXPECT_EQ(container.currentFindElement(QStringLiteral("STList")), nullptr);
}

// The sub-terminals of a master are those whose master code equals the
// master's code as a data set filter compares texts: without regard to case.
TEST_P(TerminalSettings, SubTerminalsBelongToEveryMasterWhoseCodeDiffersOnlyInCase)
{
    addTerminal(QStringLiteral("A1"), 1, QString());
    addTerminal(QStringLiteral("a1"), 1, QString());
    addTerminal(QStringLiteral("S1"), 1, QString(), QStringLiteral("A1"));
    addTerminal(QStringLiteral("S2"), 2, QString(), QStringLiteral("a1"));
    const TTerminalSettingsList list(*conn);
    ASSERT_EQ(list.count(), 2);
    // Two sub-terminal rows give four entries, since S1 and S2 appear under both A1 and a1. Which
    // master comes first is left open.
    for (int i = 0; i < list.count(); ++i) {
        SCOPED_TRACE(list[i].ID.toStdString());
        ASSERT_EQ(list[i].count(), 2);
        EXPECT_EQ(list[i].SubTerminals(0).ID, QStringLiteral("S1"));
        EXPECT_EQ(list[i].SubTerminals(1).ID, QStringLiteral("S2"));
    }
}

TEST_P(TerminalSettings, TheOperationMapMapsByTerminalAndRemembersItsLastGroup)
{
    addTerminal(QStringLiteral("T1"), 1, QString());
    addTerminal(QStringLiteral("T2"), 1, QString());
    permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("A"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("02"), 2, QString());
    permitOperation(QStringLiteral("T2"), QStringLiteral("02"), 1, QStringLiteral("A"));
    const TOperationIDMappingList map(*conn);
    // The count is of terminals, not of rows: three permitted operations form two groups.
    EXPECT_EQ(map.count(), 2);
    EXPECT_EQ(map.lastTerminalFound(), nullptr);
    EXPECT_EQ(map.MapOperation(QStringLiteral("T1"), QStringLiteral("A")), QStringLiteral("01"));
    EXPECT_EQ(map.lastTerminalFound(), &map[0]);
    // An operation with no mapping comes back unchanged, and so does one of the unknown terminal
    // T3 below. That failed search leaves the last group at T2's, so a null pointer is seen here
    // only before the first lookup.
    EXPECT_EQ(map.MapOperation(QStringLiteral("T1"), QStringLiteral("B")), QStringLiteral("B"));
    EXPECT_EQ(map.MapOperation(QStringLiteral("T2"), QStringLiteral("A")), QStringLiteral("02"));
    EXPECT_EQ(map.MapOperation(QStringLiteral("T3"), QStringLiteral("A")), QStringLiteral("A"));
    EXPECT_EQ(map.lastTerminalFound(), &map[1]);
}

// The suite runs on SQLite alone.
INSTANTIATE_TEST_SUITE_P(Db, TerminalSettings, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
