// Scripts on the events of windows: the registry of sources, the prefix
// rule, a before-post script vetoing the post of a real data set, and the
// event's code and data set published only while its scripts run.
#include "ScriptDbFixture.h"
#include "ScriptEventSources.h"
#include "ScriptsTestUtil.h"
#include "TDataSet.h"
#include "TGEventParametersRTTIModule.h"
#include "TScriptEventManager.h"

namespace {

// A window's event scripts are listed under its caption as well as its class;
// a category of no window stays as it is.
TEST(ScriptEventRegistry, ASourceIsShownWithItsWindowsCaption)
{
    // The caption is kept by the source's name and looked up without regard to case, while the
    // label repeats the name as the caller wrote it: tcsb_pokus stays in small letters.
    setEventSourceCaption(QStringLiteral("TCSB_Pokus"), QStringLiteral("Seznam pokusů"));
    EXPECT_EQ(eventSourceLabel(QStringLiteral("TCSB_Pokus")), QStringLiteral("Seznam pokusů (TCSB_Pokus)"));
    EXPECT_EQ(eventSourceLabel(QStringLiteral("tcsb_pokus")), QStringLiteral("Seznam pokusů (tcsb_pokus)"));
    EXPECT_EQ(eventSourceLabel(QStringLiteral("Mzdy")), QStringLiteral("Mzdy"));
    // The program's own windows are named before they were ever opened.
    EXPECT_EQ(eventSourceLabel(QStringLiteral("TCSB_Osoba")), QStringLiteral("Seznam osob (TCSB_Osoba)"));
    // This is read before the caption is set below; afterwards the built-in caption could no
    // longer be seen.
    EXPECT_EQ(eventSourceLabel(QStringLiteral("TBRF_Osoba")), QStringLiteral("Osoba (TBRF_Osoba)"));
    setEventSourceCaption(QStringLiteral("TBRF_Osoba"), QStringLiteral("Person"));
    EXPECT_EQ(eventSourceLabel(QStringLiteral("TBRF_Osoba")), QStringLiteral("Person (TBRF_Osoba)"))
        << "the caption the window showed in this run";
}

TEST(ScriptEventRegistry, SourcesAndCodesAreSortedWithoutDuplicates)
{
    // The two spellings of the source are one entry. Its four window events already hold
    // BEFORE_POST, so the second call adds only EXTRA and the list has five codes.
    TScriptEventManager::RegisterEvents(u"TBrowser_Osoby"_qs, listWindowEvents());
    TScriptEventManager::RegisterEvents(u"tbrowser_osoby"_qs, {u"before_post"_qs, u"EXTRA"_qs});
    TScriptEventManager::RegisterEvents(u"TForm_Osoba"_qs, recordFormEvents());
    // The old entry shows that GetSourceEvents replaces the list's content and does not append to
    // it.
    QStringList list{u"stará"_qs};
    TScriptEventManager::GetSourceEvents(u"TBROWSER_OSOBY"_qs, list);
    EXPECT_EQ(list, (QStringList{u"AFTER_DELETE"_qs, u"AFTER_POST"_qs, u"BEFORE_DELETE"_qs, u"BEFORE_POST"_qs,
                                 u"EXTRA"_qs}));
    TScriptEventManager::GetSourceEvents(u"TForm_Osoba"_qs, list);
    EXPECT_EQ(list, (QStringList{u"CLOSE_REC"_qs, u"OPEN_REC"_qs}));
    // A source that was not registered empties the list, which still holds the codes of
    // TForm_Osoba here.
    TScriptEventManager::GetSourceEvents(u"TNikdyNeotevrene"_qs, list);
    EXPECT_TRUE(list.isEmpty());
    TScriptEventManager::GetEventSources(list);
    // Only the relative order is checked: the registry is reached by static calls, so it may hold
    // sources registered elsewhere in the same process.
    EXPECT_LT(list.indexOf(u"TBrowser_Osoby"_qs), list.indexOf(u"TForm_Osoba"_qs));
    EXPECT_EQ(list.filter(u"TBrowser_Osoby"_qs, Qt::CaseInsensitive).size(), 1);
}

// The tests store scripts in the database, build a manager for a source and fire events by hand or
// from a data set's hooks. Osoby is the table the data set edits. The scripts write lines into
// Stopa, so its content tells which of them ran and in what order.
class ScriptEventsTest : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ScriptDbTest::SetUp();
        // After a skip or a fatal failure in the base the tables must not be created.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(u"CREATE TABLE Osoby (ID INTEGER NOT NULL PRIMARY KEY, Jmeno VARCHAR(40))"_qs);
        conn->execute(u"CREATE TABLE Stopa (Poradi INTEGER NOT NULL PRIMARY KEY, Zapis VARCHAR(80))"_qs);
    }
    // A script that leaves a line in Stopa.
    static QString trace(const QString &text)
    {
        // The argument is a Pascal expression, so a fixed text needs its own quotes: 'po' gives an
        // INSERT that selects 1, 'po' while Stopa is empty. The tripled quotes end the Pascal text
        // and leave one quote for the SQL around the value, so the value itself must hold no
        // quote. MAX over an empty table is NULL, which COALESCE turns into 0.
        return u"connection.Execute('INSERT INTO Stopa (Poradi, Zapis) SELECT COALESCE(MAX(Poradi), 0) + 1, ''' + "_qs
            + text + u" + ''' FROM Stopa');"_qs;
    }
    QStringList traces()
    {
        // A new data set is opened at each call, so it sees what the scripts have written since
        // the last one. Poradi grows by one with each line, which makes its order the order of
        // writing.
        TDataSet ds(conn.get());
        ds.setSQL(u"SELECT Zapis FROM Stopa ORDER BY Poradi"_qs);
        ds.open();
        QStringList lines;
        for (ds.first(); !ds.eof(); ds.next())
            lines << ds.field(0)->asString();
        return lines;
    }
    std::unique_ptr<TDataSet> persons()
    {
        // The set is returned open, ready for insert even when Osoby is empty. The caller owns it
        // and sets the hooks it needs.
        auto ds = std::make_unique<TDataSet>(conn.get());
        ds->setSQL(u"SELECT ID, Jmeno FROM Osoby"_qs);
        ds->open();
        return ds;
    }
    std::unique_ptr<TScriptEventManager> events(const QString &source)
    {
        // A manager serves one source, so a test with two windows builds two.
        return std::make_unique<TScriptEventManager>(conn.get(), kApp, u"novak"_qs, source);
    }
};

TEST_P(ScriptEventsTest, AFailingBeforePostScriptStopsTheOthersAndThePost)
{
    // The script leaves its line before it checks the name, so the trace shows that it ran even
    // when it raises. The digits in the names put it ahead of the second BEFORE_POST script.
    putScript(u"TBrowser_Osoby"_qs, u"BEFORE_POST 1 kontrola"_qs,
              u"begin "_qs + trace(u"'kontrola'"_qs)
                  + u" if getEventDataSet.FieldByName('Jmeno').AsString = '' then "
                    "RaiseException('Jméno musí být zadáno!'); end."_qs);
    putScript(u"TBrowser_Osoby"_qs, u"BEFORE_POST 2 zápis"_qs,
              u"begin "_qs + trace(u"getEventCode + ' ' + getEventDataSet.FieldByName('Jmeno').AsString"_qs)
                  + u" end."_qs);
    putScript(u"TBrowser_Osoby"_qs, u"AFTER_POST"_qs, u"begin "_qs + trace(u"'po'"_qs) + u" end."_qs);
    // The source is given in small letters and still finds all three scripts stored under
    // TBrowser_Osoby.
    const auto manager = events(u"tbrowser_osoby"_qs);
    EXPECT_EQ(manager->scriptNames().size(), 3);
    const auto ds = persons();
    // The hooks refer to manager, which is declared before ds and therefore outlives it. An
    // exception from FireEvent passes through the hook into post and stops it.
    ds->beforePost = [&](TDataSet &d) { manager->FireEvent(kEventBeforePost, &d); };
    ds->afterPost = [&](TDataSet &d) { manager->FireEvent(kEventAfterPost, &d); };

    ds->insert();
    ds->fieldByName(u"ID"_qs).setValue(1);
    try {
        ds->post();
        ADD_FAILURE() << "posted";
    } catch (const TGException &e) {
        // The message is a fixed heading, a carriage return and the text the script raised.
        EXPECT_EQ(e.message(), u"Chyba při provedení skriptu!\rJméno musí být zadáno!"_qs);
    }
    // The vetoed record stays in Insert with its values, so it can be corrected and posted again:
    // below only Jmeno is set, and the ID 1 is still there.
    EXPECT_EQ(ds->state(), TDataSetState::Insert);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Osoby"_qs).toInt(), 0);
    EXPECT_EQ(traces(), QStringList{u"kontrola"_qs});

    ds->fieldByName(u"Jmeno"_qs).setValue(u"Novák"_qs);
    ds->post();
    EXPECT_EQ(scalar(u"SELECT Jmeno FROM Osoby"_qs).toString(), u"Novák"_qs);
    // The first line is left from the vetoed post. The second post ran both BEFORE_POST scripts in
    // order and then the AFTER_POST script.
    EXPECT_EQ(traces(), (QStringList{u"kontrola"_qs, u"kontrola"_qs, u"BEFORE_POST Novák"_qs, u"po"_qs}));
}

TEST_P(ScriptEventsTest, NamesMatchByPrefixInAnyCase)
{
    // For CLOSE_REC only this script matches, as its name begins with the code in another case.
    // CLOSE is shorter than the code, OPEN_REC is another event, and the last script belongs to
    // another category.
    putScript(u"TForm_Osoba"_qs, u"close_rec malými"_qs, u"begin "_qs + trace(u"'malými'"_qs) + u" end."_qs);
    putScript(u"TForm_Osoba"_qs, u"CLOSE"_qs, u"begin "_qs + trace(u"'close'"_qs) + u" end."_qs);
    putScript(u"TForm_Osoba"_qs, u"OPEN_REC"_qs, u"begin "_qs + trace(u"'open'"_qs) + u" end."_qs);
    putScript(u"Jiná"_qs, u"CLOSE_REC"_qs, u"begin "_qs + trace(u"'jiná'"_qs) + u" end."_qs);
    const auto manager = events(u"TForm_Osoba"_qs);
    // An event may be fired without a data set.
    manager->FireEvent(kEventCloseRec, nullptr);
    EXPECT_EQ(traces(), QStringList{u"malými"_qs});
    // A code that begins a longer name runs that script too.
    conn->execute(u"DELETE FROM Stopa"_qs);
    // The code CLOSE begins both CLOSE and close_rec malými, so two lines are written. Their order
    // is left open.
    manager->FireEvent(kEventClose, nullptr);
    EXPECT_EQ(traces().size(), 2);
    // Disabled, nothing runs.
    conn->execute(u"DELETE FROM Stopa"_qs);
    manager->Enabled = false;
    manager->FireEvent(kEventOpenRec, nullptr);
    EXPECT_TRUE(traces().isEmpty());
}

// A window open while its scripts are saved, renamed or deleted takes them at
// its next event: a veto saved in the script manager holds at once.
TEST_P(ScriptEventsTest, ScriptsSavedWhileTheWindowIsOpenCountAtItsNextEvent)
{
    // The manager is built while no script is stored, so whatever it runs later must have been
    // read after that.
    const auto manager = events(u"TBrowser_Osoby"_qs);
    const auto ds = persons();
    ds->beforePost = [&](TDataSet &d) { manager->FireEvent(kEventBeforePost, &d); };
    // The result is empty when the post went through and the script's message when it was vetoed.
    const auto post = [&](int id) {
        ds->insert();
        ds->fieldByName(u"ID"_qs).setValue(id);
        try {
            ds->post();
            return QString();
        } catch (const TGException &e) {
            // A vetoed record would stay in Insert; cancelling it lets the next call start a
            // record of its own.
            ds->cancel();
            return e.message();
        }
    };
    EXPECT_EQ(post(1), QString());
    putScript(u"TBrowser_Osoby"_qs, u"BEFORE_POST veto"_qs, u"begin RaiseException('Zakázáno!'); end."_qs);
    EXPECT_EQ(post(2), u"Chyba při provedení skriptu!\rZakázáno!"_qs);
    // The row is renamed directly in the table, without telling the manager. The new name no
    // longer begins with BEFORE_POST, so the third post passes.
    conn->execute(u"UPDATE SYS_SCR SET ScriptName = 'AFTER_POST veto' WHERE ScriptName = 'BEFORE_POST veto'"_qs);
    EXPECT_EQ(post(3), QString());
    conn->execute(u"DELETE FROM SYS_SCR"_qs);
    EXPECT_EQ(post(4), QString());
    // The records 1, 3 and 4 were posted; 2 was vetoed.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Osoby"_qs).toInt(), 3);
}

TEST_P(ScriptEventsTest, AnAbortingScriptStopsTheDeleteSilently)
{
    putScript(u"TBrowser_Osoby"_qs, u"BEFORE_DELETE"_qs, u"begin Abort; end."_qs);
    conn->execute(u"INSERT INTO Osoby (ID, Jmeno) VALUES (1, 'A')"_qs);
    const auto manager = events(u"TBrowser_Osoby"_qs);
    const auto ds = persons();
    ds->beforeDelete = [&](TDataSet &d) { manager->FireEvent(kEventBeforeDelete, &d); };
    // The EAbort reaches the caller as it is, not wrapped in the message a failing script gives,
    // so a caller can stop without showing anything.
    EXPECT_THROW(ds->deleteRecord(), EAbort);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Osoby"_qs).toInt(), 1);
}

TEST_P(ScriptEventsTest, AnEventsValuesLastOnlyWhileItsScriptsRun)
{
    // The outer event's script posts the data set, which fires an inner event;
    // afterwards the outer script still sees its own code and data set.
    putScript(u"TOkno"_qs, u"OPEN"_qs,
              u"var ds: TDataSet; begin ds := getEventDataSet; ds.Edit; ds.FieldByName('Jmeno').AsString := 'B'; ds.Post; "_qs
                  + trace(u"'vnější ' + getEventCode + ' ' + ds.FieldByName('Jmeno').AsString"_qs) + u" end."_qs);
    putScript(u"TBrowser_Osoby"_qs, u"BEFORE_POST"_qs, u"begin "_qs + trace(u"'vnitřní ' + getEventCode"_qs) + u" end."_qs);
    conn->execute(u"INSERT INTO Osoby (ID, Jmeno) VALUES (1, 'A')"_qs);
    // The two managers stand for two windows sharing one data set: OPEN runs the script of TOkno,
    // whose Post calls beforePost, which fires BEFORE_POST in the second manager.
    const auto outer = events(u"TOkno"_qs);
    const auto inner = events(u"TBrowser_Osoby"_qs);
    auto ds = persons();
    ds->beforePost = [&](TDataSet &d) { inner->FireEvent(kEventBeforePost, &d); };

    // The published values are static, so they are cleared first to give the checks after the
    // event a known state to compare with.
    TGEventParametersRTTIModule::SetEventCode(QString());
    TGEventParametersRTTIModule::SetEventDataSet(nullptr);
    outer->FireEvent(kEventOpen, ds.get());
    // The inner line comes first, because the outer script writes its own only after Post has
    // returned. That line still reads OPEN, so the inner event put the outer values back.
    EXPECT_EQ(traces(), (QStringList{u"vnitřní BEFORE_POST"_qs, u"vnější OPEN B"_qs}));
    EXPECT_EQ(TGEventParametersRTTIModule::eventCode(), QString());
    EXPECT_EQ(TGEventParametersRTTIModule::eventDataSet(), nullptr);

    // A category without scripts publishes nothing.
    const auto empty = events(u"TBezSkriptu"_qs);
    empty->FireEvent(kEventOpen, ds.get());
    EXPECT_EQ(TGEventParametersRTTIModule::eventDataSet(), nullptr);

    // A data set that goes while published is nil to scripts, never freed memory.
    TGEventParametersRTTIModule::SetEventDataSet(ds.get());
    // The pointer is published by hand here, with no event running, and the data set is destroyed
    // while still published. The script that then asks for it needs no database.
    ds.reset();
    EXPECT_EQ(scriptstest::run(u"begin WriteLn(BoolToStr(getEventDataSet = nil, True)); end."_qs), u"True"_qs);
}

INSTANTIATE_TEST_SUITE_P(Db, ScriptEventsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
