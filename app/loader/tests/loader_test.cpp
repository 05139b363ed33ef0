// Persons loaded from a terminal: the stored history, every punch of it
// stored as the history read stores it (with the test driver, and with the
// Orvel driver against its simulator, whose terminal forgets each record as
// the next is asked for), a card someone holds skipped, the run
// cancelled, and the card-by-card reader skipping the card read last.
#include "AppWindowsFixture.h"

#include "OrvelSimulator.h"
#include "PersonLoader.h"
#include "TAbstractProgress.h"
#include "TDateTime.h"
#include "TDbTypes.h"
#include "TPersonStore.h"
#include "TDataSet.h"
#include "TNacitacKaret.h"
#include "TNacteniOsobZTerminalu_Form.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTestBroker.h"

#include <QAction>
#include <QFile>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

namespace {

const QDate kStart(2025, 3, 1);

// A progress without a window whose "Storno" is pressed at a chosen step;
// with pollsCount false only a step that moves the bar counts, not a poll
// while the terminal is waited for (as many as the machine's speed makes).
class ScriptedProgress : public TAbstractProgress {
public:
    explicit ScriptedProgress(int cancelAtStep = 0, bool pollsCount = true)
        : TAbstractProgress(QString(), 1), m_cancelAt(cancelAtStep), m_pollsCount(pollsCount)
    {
    }
    void showBar(int, int value) override
    {
        if (!m_pollsCount && value == std::exchange(m_shown, value))
            return;
        if (++m_steps == m_cancelAt) {
            requestCancel();
            m_asked.store(true);
        }
    }
    void processMessages() override {}
    // Whether the Storno was asked for (read from another thread).
    bool asked() const { return m_asked.load(); }

private:
    std::atomic<bool> m_asked{false};
    int m_cancelAt;
    bool m_pollsCount;
    int m_shown = -1;
    int m_steps = -1; // the first call sets position 0
};

class LoaderTest : public AppWindowsTest {
protected:
    void SetUp() override
    {
        AppWindowsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sql = std::make_unique<TLoggedSQL>(*conn, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("JAN"),
                                                                  QStringLiteral("Načítání osob z terminálu")});
        loader = std::make_unique<TPersonLoader>(*sql);
    }
    std::unique_ptr<TTerminalSettings> terminal()
    {
        TDataSet row(conn.get());
        row.setSQL(QStringLiteral("select * from Terminal where Kod = 'T1'"));
        row.open();
        return std::make_unique<TTerminalSettings>(row);
    }
    // History records of the test driver, one a card.
    static QString records(const QStringList &cards)
    {
        QStringList lines;
        for (int i = 0; i < cards.size(); ++i)
            lines << QStringLiteral("Record%1=T1|%2|P|%3")
                         .arg(i + 1)
                         .arg(cards[i], QString::number(45717.25 + i / 1440.0, 'g', 17));
        return lines.join(QStringLiteral("\r\n"));
    }
    QString cardOf(const QString &rc)
    {
        return text(QStringLiteral("select KodKarty from PrirazeniKarty where RC = :rc"), {rc});
    }
    // The punches stored, "RC card operation hh:mm", in the order of their time.
    QStringList punches()
    {
        QStringList result;
        for (const QVariantList &row : sql->rows(QStringLiteral(
                 "select RC, Karta, KodOperace, DatumCasOperace from PuvodniDochazka order by DatumCasOperace")))
            result << QStringLiteral("%1 %2 %3 %4")
                          .arg(row.at(0).toString(), row.at(1).toString(), row.at(2).toString(),
                               (row.at(3).typeId() == QMetaType::QString
                                    ? TConnection::parseDateTimeText(row.at(3).toString())
                                    : row.at(3).toDateTime())
                                   .toString(QStringLiteral("HH:mm")));
        return result;
    }

    std::unique_ptr<TLoggedSQL> sql;
    std::unique_ptr<TPersonLoader> loader;
};

TEST(PersonNumber, KeepsItsWidthAndRefusesWhatIsNotANumber)
{
    EXPECT_EQ(parsePersonNumber(QStringLiteral(" 007 ")).next().text(), QStringLiteral("008"));
    EXPECT_EQ(parsePersonNumber(QStringLiteral("7")).next().text(), QStringLiteral("8"));
    EXPECT_EQ(parsePersonNumber(QStringLiteral("99")).next().text(), QStringLiteral("100"));
    for (const char *wrong : {"", "  ", "1a", "-5", "1 2", "12345678901234567890"})
        EXPECT_THROW(parsePersonNumber(QLatin1String(wrong)), EPersonLoaderError) << wrong;
}

TEST_P(LoaderTest, HistoryMakesAPersonPerNewCardSkipsTheKnownOnesAndStoresEveryPunch)
{
    // A person entered earlier holds C9; the history holds C1 twice (two punches).
    loader->createPerson(QStringLiteral("100"), QStringLiteral("C9"), kStart);
    setTerminalParams(records({"C1", "C2", "C1", "C9", "C3"}));
    ScriptedProgress progress;
    const THistoryLoadResult result = loadPersonsFromHistory(*terminal(), *loader,
                                                             parsePersonNumber(QStringLiteral("007")), kStart,
                                                             progress);
    EXPECT_EQ(result.created, 3);
    EXPECT_EQ(result.known, 2);
    EXPECT_FALSE(result.cancelled);
    // A known card is no error and uses up no number: the new cards are numbered on.
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'|').toStdString();
    EXPECT_EQ(cardOf(QStringLiteral("007")), "C1");
    EXPECT_EQ(cardOf(QStringLiteral("008")), "C2");
    EXPECT_EQ(cardOf(QStringLiteral("009")), "C3");
    EXPECT_EQ(count(QStringLiteral("Osoba")), 4);
    // A whole person: number as RC and names, employment, card, assignment, access at T1.
    EXPECT_EQ(text("select Jmeno from Osoba where RC = '007'"), "007");
    EXPECT_EQ(text("select Prijmeni from Osoba where RC = '007'"), "007");
    EXPECT_EQ(scalar("select Zamestnanec from PracovniPomer where RC = '007'").toInt(), 1);
    EXPECT_EQ(scalar("select MaOchrannouLhutu from PracovniPomer where RC = '007'").toInt(), 1);
    EXPECT_EQ(text("select Terminal from PovoleniPristupuOsoby where RC = '009'"), "T1");
    // Every punch read is stored as the history read stores it, a known
    // card's with the person who holds it; then the terminal may forget them.
    EXPECT_EQ(punches(),
              (QStringList{"007 C1 P 06:00", "008 C2 P 06:01", "007 C1 P 06:02", "100 C9 P 06:03", "009 C3 P 06:04"}));
    EXPECT_EQ(confirmed(), 5);
    EXPECT_TRUE(journal().contains(QStringLiteral("endHistoryReceiving")));
    EXPECT_TRUE(journal().contains(QStringLiteral("endCommunication")));
}

TEST_P(LoaderTest, HistoryRunStopsAtStornoAndAnEmptyHistoryCreatesNobody)
{
    setTerminalParams(records({"C1", "C2", "C3", "C4"}));
    ScriptedProgress cancelling(2, false);
    const THistoryLoadResult cut = loadPersonsFromHistory(*terminal(), *loader, parsePersonNumber(QStringLiteral("1")),
                                                          kStart, cancelling);
    EXPECT_TRUE(cut.cancelled);
    EXPECT_EQ(cut.created, 2);
    EXPECT_EQ(count(QStringLiteral("Osoba")), 2);
    // The punches read are stored; the terminal, told nothing, keeps them all.
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 2);
    EXPECT_EQ(confirmed(), 0);
    EXPECT_FALSE(journal().contains(QStringLiteral("endHistoryReceiving")));

    setTerminalParams(QString());
    ScriptedProgress progress;
    const THistoryLoadResult empty = loadPersonsFromHistory(*terminal(), *loader,
                                                            parsePersonNumber(QStringLiteral("1")), kStart, progress);
    EXPECT_EQ(empty.created, 0);
    EXPECT_TRUE(empty.errors.isEmpty());
    // The history read begun is ended as after any complete read.
    EXPECT_TRUE(journal().contains(QStringLiteral("endHistoryReceiving")));
}

TEST_P(LoaderTest, ATerminalTheUnattendedReaderHoldsIsNotRead)
{
    setTerminalParams(records({"C1"}));
    const QDateTime now = TTerminalLease::databaseNow(*conn);
    conn->execute(QStringLiteral("insert into PraceSTerminalem (KodTerminalu, Kopie, Kdo, Od, Do) values ('T1', "
                                 "'SERVER:4711', 'kvorix-reader, uživatel CTECKA', :o, :d)"),
                  {now, now.addSecs(60)});
    ScriptedProgress progress;
    try {
        loadPersonsFromHistory(*terminal(), *loader, parsePersonNumber(QStringLiteral("1")), kStart, progress);
        ADD_FAILURE() << "read beside the reader";
    } catch (const ETerminalBusy &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Terminál T1 právě obsluhuje „kvorix-reader, uživatel CTECKA“")))
            << e.message().toStdString();
    }
    EXPECT_TRUE(journal().isEmpty());
    EXPECT_EQ(count(QStringLiteral("Osoba")), 0);
}

// The driver waits for the terminal in a thread of its own, and the progress
// is polled meanwhile: a "Storno" pressed then stops the run before its first
// record, and the terminal keeps every record.
TEST_P(LoaderTest, AStornoWhileTheTerminalIsWaitedForStopsBeforeTheFirstRecord)
{
    const QString answered = files.filePath(QStringLiteral("answered"));
    setTerminalParams(records({"C1", "C2"}) + QStringLiteral("\r\nWaitForFile=") + answered);
    ScriptedProgress cancelling(1); // the first poll after the start
    // The terminal answers only once the communication began and the Storno
    // was asked for, however long a loaded machine takes to get there.
    std::thread terminalAnswers([&] {
        for (int i = 0; i < 3000 && !(journal().contains(QStringLiteral("beginCommunication")) && cancelling.asked());
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QFile(answered).open(QIODevice::WriteOnly);
    });
    const THistoryLoadResult cut = loadPersonsFromHistory(*terminal(), *loader, parsePersonNumber(QStringLiteral("1")),
                                                          kStart, cancelling);
    terminalAnswers.join();
    EXPECT_TRUE(cut.cancelled);
    EXPECT_EQ(cut.created, 0);
    EXPECT_EQ(count(QStringLiteral("Osoba")), 0);
    EXPECT_EQ(confirmed(), 0);
    EXPECT_FALSE(journal().contains(QStringLiteral("receiveOfHistoryRecord")));
    EXPECT_TRUE(journal().contains(QStringLiteral("endCommunication")));
}

// An Orvel terminal forgets each record as soon as the next is asked for:
// the five punches it held are stored, each with the person made for its card
// (the fifth repeats the first card).
TEST_P(LoaderTest, AnOrvelTerminalsPunchesAreAllStoredWithTheirPersons)
{
    using kvorix::testkit::OrvelSimulator;
    OrvelSimulator sim(30, 1);
    conn->execute(QStringLiteral("update Terminal set Driver = 'Orvel', C_TerminalType = 'ORVEL_T', C_CommType = 1, "
                                 "C_Host = '127.0.0.1', C_Port = :p, Parametry = :params where Kod = 'T1'"),
                  {sim.port(), QStringLiteral("Comm timeout=300\rComm attempts=5")});
    sql->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                "KodOperaceVTerminalu, OteviratZamek) values ('T1', 'P', 1, '1', 0)"));
    for (int i = 0; i < 5; ++i)
        sim.addRecord(OrvelSimulator::record(QStringLiteral("00000C000%1").arg(i % 4), 2025, 3, 1, 7, i, 0, 1));
    ScriptedProgress progress;
    const THistoryLoadResult result = loadPersonsFromHistory(*terminal(), *loader,
                                                             parsePersonNumber(QStringLiteral("1")), kStart, progress);
    EXPECT_EQ(result.created, 4);
    EXPECT_EQ(result.known, 1);
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'|').toStdString();
    EXPECT_EQ(punches(), (QStringList{"1 00000C0000 P 07:00", "2 00000C0001 P 07:01", "3 00000C0002 P 07:02",
                                      "4 00000C0003 P 07:03", "1 00000C0000 P 07:04"}));
    EXPECT_EQ(sim.historyCount(), 0);
    EXPECT_EQ(sim.removedRecords().size(), 5u);
}

// A broker whose line drops after a good record: the load ends with the
// broker's reason among its errors, having asked for one record more; the
// good record's person and punch are stored, the terminal keeps every record.
TEST_P(LoaderTest, ABrokerDroppingAfterAGoodRecordEndsTheLoadWithItsReason)
{
    setTerminalParams(records({"C1", "C2", "C3", "C4", "C5"}));
    kvorix::testkit::TTestBroker broker;
    conn->execute(QStringLiteral("update Terminal set useRemoteBroker = 1, remoteBrokerHost = '127.0.0.1', "
                                 "remoteBrokerPort = :p, remoteBrokerLineCode = 'L1' where Kod = 'T1'"),
                  {broker.port()});
    broker.setFault(kvorix::testkit::TTestBroker::Fault::DropMidReply, QStringLiteral("receiveOfHistoryRecord"), 1);
    ScriptedProgress progress;
    const THistoryLoadResult result = loadPersonsFromHistory(*terminal(), *loader,
                                                             parsePersonNumber(QStringLiteral("1")), kStart, progress);
    const QString errors = result.errors.join(u'\n');
    EXPECT_TRUE(errors.contains(QStringLiteral("Chyba komunikace se zprostředkovatelem terminálů!"))) << errors.toStdString();
    EXPECT_LE(errors.count(QStringLiteral("nelze jej dále použít")), 1) << "asked on after the line dropped";
    EXPECT_LT(result.errors.size(), 20) << errors.toStdString();
    EXPECT_EQ(broker.lines().count(QStringLiteral("CALL receiveOfHistoryRecord")), 2);
    EXPECT_EQ(result.created, 1);
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);
    EXPECT_EQ(confirmed(), 0);
}

TEST_P(LoaderTest, CardByCardSkipsTheCardReadLastAndRetriesAfterWrongInputs)
{
    TCardByCardLoading loading(*loader);
    using K = TCardByCardLoading::TOutcome;
    struct Step {
        const char *code, *number;
        K::Kind kind;
        const char *message, *next;
    } steps[] = {
        {"A1", "", K::InputError, "Chybné ID osoby!", ""},
        {"A1", "05", K::Created, "", "06"},       // the same card again, now with a number
        {"A1", "06", K::Skipped, "", "06"},       // still the card read last
        {"  ", "06", K::Skipped, "", "06"},       // nothing read
        {"B2", "X", K::Created, "", "X"},         // a number that is no integer stays
        {"A1", "07", K::Reported, "Karta \"A1\" již patří osobě \"05\" (05 05).", "07"},
        {"A1", "07", K::Skipped, "", "07"},       // tried once, not again
        {"", "07", K::Skipped, "", "07"},
        {"C0", "07", K::Failed, "", "07"},        // the number is taken by person 07 made below
    };
    loader->createPerson(QStringLiteral("07"), QStringLiteral("Z7"), kStart);
    for (const Step &s : steps) {
        const K outcome = loading.handle(QLatin1String(s.code), QLatin1String(s.number), kStart);
        EXPECT_EQ(outcome.kind, s.kind) << s.code << " " << s.number;
        if (s.kind != K::Failed)
            EXPECT_EQ(outcome.message, QString::fromUtf8(s.message)) << s.code << " " << s.number;
        else
            EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Chyba při vložení Osoby do databáze! ")));
        EXPECT_EQ(outcome.nextNumber, QLatin1String(s.next)) << s.code << " " << s.number;
    }
    EXPECT_EQ(loading.handle(QStringLiteral("C3"), QStringLiteral("08"), QDate()).message,
              "Chybné datum počátku evidence!");
    EXPECT_EQ(count(QStringLiteral("Osoba")), 3);
}

TEST_P(LoaderTest, ReaderThreadHandsEachCardOverOnceThroughTheWindow)
{
    setTerminalParams(QStringLiteral("KeyIDs=K1|K1|K2|K2|K2|K3"));
    TNacteniOsobZTerminalu_Form form(nullptr);
    form.ME_OznaceniMedia->setText(QStringLiteral("0098"));
    form.DTP_DatumPocatkuEvidence->setDate(kStart);
    form.A_NacitatPostupne->trigger();
    ASSERT_TRUE(form.isReading());
    EXPECT_EQ(form.A_NacitatPostupne->text(), "Přerušit načítání");
    EXPECT_FALSE(form.A_Nacist->isEnabled());
    EXPECT_TRUE(waitFor([&] { return count(QStringLiteral("Osoba")) == 3; }));
    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        form.show();
        form.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/person_loader.png"));
    }
    // The last card stays the terminal's answer a while longer: nothing more.
    waitFor([] { return false; }, 300);
    form.A_NacitatPostupne->trigger();
    EXPECT_FALSE(form.isReading());
    EXPECT_EQ(form.A_NacitatPostupne->text(), "Načítat postupně");
    EXPECT_TRUE(form.A_Nacist->isEnabled());
    EXPECT_EQ(count(QStringLiteral("Osoba")), 3);
    EXPECT_EQ(cardOf(QStringLiteral("0098")), "K1");
    EXPECT_EQ(cardOf(QStringLiteral("0099")), "K2");
    EXPECT_EQ(cardOf(QStringLiteral("0100")), "K3");
    EXPECT_EQ(form.ME_OznaceniMedia->text(), "0101");
    EXPECT_EQ(form.L_chyba->text(), QString());
    EXPECT_TRUE(journal().contains(QStringLiteral("endCommunication")));
}

// Card by card only where the terminal's driver can give the card read last;
// asking it does not talk to the terminal.
TEST_P(LoaderTest, CardByCardLoadingIsOfferedOnlyWhereTheDriverReadsCards)
{
    const struct {
        const char *driver;
        const char *params;
        bool offered;
    } cases[] = {
        {"TestDriver", "KeyIDs=K1|K2", true},
        {"TestDriver", "", false},
        {"Orvel", "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.params);
        conn->execute(QStringLiteral("update Terminal set Driver = :d where Kod = 'T1'"), {QLatin1String(c.driver)});
        setTerminalParams(QLatin1String(c.params));
        TNacteniOsobZTerminalu_Form form(nullptr);
        EXPECT_EQ(form.A_NacitatPostupne->isEnabled(), c.offered);
        EXPECT_EQ(form.B_NacitatPostupne->isVisibleTo(&form), c.offered);
        EXPECT_TRUE(form.A_Nacist->isEnabled());
    }
    EXPECT_FALSE(journal().contains(QStringLiteral("beginCommunication")));
}

TEST_P(LoaderTest, ReaderFailureEndsTheReadingWithItsReasonShown)
{
    setTerminalParams(QStringLiteral("KeyID=K1\r\nFail=readCurrentKeyID"));
    TNacteniOsobZTerminalu_Form form(nullptr);
    form.ME_OznaceniMedia->setText(QStringLiteral("1"));
    form.A_NacitatPostupne->trigger();
    EXPECT_TRUE(waitFor([&] { return !form.L_chyba->text().isEmpty(); }));
    EXPECT_TRUE(form.L_chyba->text().contains(QStringLiteral("readCurrentKeyID"))) << form.L_chyba->text().toStdString();
    // The window waits for the user to stop it.
    EXPECT_EQ(form.A_NacitatPostupne->text(), "Přerušit načítání");
    form.A_NacitatPostupne->trigger();
    EXPECT_TRUE(form.A_Nacist->isEnabled());
    EXPECT_TRUE(journal().contains(QStringLiteral("endCommunication")));
    EXPECT_EQ(count(QStringLiteral("Osoba")), 0);
}

TEST_P(LoaderTest, WindowRefusesWrongInputsAndATerminalWithoutDriver)
{
    TNacteniOsobZTerminalu_Form form(nullptr);
    EXPECT_EQ(form.property("helpContext").toInt(), 10170);
    form.A_Nacist->trigger();
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_EQ(captured.texts[0], "Není zadáno počáteční číselné označení Osoby!");
    form.ME_OznaceniMedia->setText(QStringLiteral("1x"));
    form.A_Nacist->trigger();
    EXPECT_EQ(captured.texts.value(1), "Chybně zadáno počáteční číselné označení Osoby!");

    conn->execute(QStringLiteral("update Terminal set Driver = null where Kod = 'T1'"));
    TNacteniOsobZTerminalu_Form noDriver(nullptr);
    noDriver.A_NacitatPostupne->trigger();
    EXPECT_EQ(captured.texts.value(2), "Terminál s kódem: \"T1\" nemá nastavený driver!");
    EXPECT_FALSE(noDriver.isReading());

    // No terminal at all: there is no driver to read with either.
    conn->execute(QStringLiteral("delete from Terminal"));
    TNacteniOsobZTerminalu_Form noTerminal(nullptr);
    noTerminal.ME_OznaceniMedia->setText(QStringLiteral("1"));
    noTerminal.A_Nacist->trigger();
    EXPECT_EQ(captured.texts.value(3), "Terminál s kódem: \"\" nemá nastavený driver!");
    EXPECT_EQ(count(QStringLiteral("Osoba")), 0);
}

TEST_P(LoaderTest, WindowLoadsTheHistoryAndReportsTheCount)
{
    setTerminalParams(records({"H1", "H2"}));
    TNacteniOsobZTerminalu_Form form(nullptr);
    form.ME_OznaceniMedia->setText(QStringLiteral("7"));
    form.DTP_DatumPocatkuEvidence->setDate(kStart);
    form.A_Nacist->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_EQ(captured.texts[0].toStdString(), "Načítání osob z terminálu proběhlo úspěšně.\nNačteno celkem: 2 osoby.");
    EXPECT_EQ(cardOf(QStringLiteral("8")), "H2");
}

// The window works with the terminal it was given (the one the clerk chose),
// names it, reads that terminal alone and gives the persons it makes access
// there; without one, it takes the first master terminal.
TEST_P(LoaderTest, TheWindowWorksWithTheTerminalItWasGivenAndNamesIt)
{
    setTerminalParams(records({"H1"}));
    conn->execute(QStringLiteral("update Terminal set Parametry = :p where Kod = 'T2'"),
                  {QStringLiteral("Record1=T2|H5|P|%1").arg(QString::number(45717.25, 'g', 17))});
    TNacteniOsobZTerminalu_Form first(nullptr);
    EXPECT_EQ(first.L_Terminal->text(), "Terminál: T1 (Terminál T1)");

    TNacteniOsobZTerminalu_Form form(nullptr, QStringLiteral("T2"));
    EXPECT_EQ(form.L_Terminal->text(), "Terminál: T2 (Terminál T2)");
    form.ME_OznaceniMedia->setText(QStringLiteral("7"));
    form.DTP_DatumPocatkuEvidence->setDate(kStart);
    form.A_Nacist->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(cardOf(QStringLiteral("7")), "H5");
    EXPECT_EQ(text(QStringLiteral("select Terminal from PovoleniPristupuOsoby where RC = '7'")), "T2");
    EXPECT_EQ(count(QStringLiteral("PovoleniPristupuOsoby")), 1);
    EXPECT_FALSE(journal().contains(QStringLiteral("beginCommunication"))) << "T1 was not read";
}

// The cards of a terminal's history as the firm knows them, with punches of
// earlier days: only the cards never given out make persons, each starting on
// the day of its card's earliest punch (also when an older punch comes
// later); every punch ends in the attendance, or among the passages of
// unknown cards with a notice.
class LoaderCardsTest : public LoaderTest {
protected:
    static TDateTime at(const QDate &day, int hour, int minute = 0)
    {
        return EncodeDate(day.year(), day.month(), day.day()) + EncodeTime(hour, minute, 0, 0);
    }
    static QString punchRecords(const QList<std::pair<QString, TDateTime>> &punches)
    {
        QStringList lines;
        for (int i = 0; i < punches.size(); ++i)
            lines << QStringLiteral("Record%1=T1|%2|P|%3")
                         .arg(i + 1)
                         .arg(punches[i].first, QString::number(punches[i].second, 'g', 17));
        return lines.join(QStringLiteral("\r\n"));
    }
    QDate startOf(const QString &rc)
    {
        const QVariantList row =
            sql->rows(QStringLiteral("select DatumNastupu from PracovniPomer where RC = :rc"), {rc}).value(0);
        return row.isEmpty() ? QDate() : TLoggedSQL::toDate(row[0]);
    }
    int stored(const QString &table, const QString &where, const QVariantList &params = {})
    {
        return count(table, where, params);
    }
};

TEST_P(LoaderCardsTest, OnlyCardsNeverGivenOutMakePersonsAndEveryPunchIsAttendanceOrReported)
{
    const QDate today = QDate::currentDate();
    TPersonStore store(*sql);
    // H holds KH; R gave KR back ten days ago; L still holds KL but left three days ago; KB is blocked.
    loader->createPerson(QStringLiteral("H"), QStringLiteral("KH"), kStart);
    loader->createPerson(QStringLiteral("R"), QStringLiteral("KR"), kStart);
    loader->createPerson(QStringLiteral("L"), QStringLiteral("KL"), kStart);
    const QDate returned = today.addDays(-10);
    TPersonEntry r = store.load(QStringLiteral("R"), returned);
    r.kodKarty.clear();
    store.save(r, QStringLiteral("R"), returned);
    TPersonEntry l = store.load(QStringLiteral("L"), today);
    l.datumUkonceni = today.addDays(-3);
    store.save(l, QStringLiteral("L"), today);
    sql->execute(QStringLiteral("insert into Karta (Kod, Kod2, ID, OznaceniMedia, DatumPorizeni, Blokovana) "
                                "values ('KB', 'KB', 900, 'KB', :d, 1)"),
                 {wallClockDateTime(kStart, QTime(0, 0))});

    QList<std::pair<QString, TDateTime>> history = {
        {QStringLiteral("KN1"), at(today.addDays(-20), 8)},  // unknown, weeks ago
        {QStringLiteral("KR"), at(today.addDays(-15), 7)},   // R's, before it was given back
        {QStringLiteral("KR"), at(today.addDays(-2), 7)},    // nobody's
        {QStringLiteral("KL"), at(today.addDays(-1), 7)},    // still L's
        {QStringLiteral("KH"), at(today.addDays(-1), 7, 30)},
        {QStringLiteral("KN2"), at(today.addDays(-2), 9)},   // unknown ...
        {QStringLiteral("KN2"), at(today.addDays(-5), 9)},   // ... with an older punch read after
        {QStringLiteral("KB"), at(today.addDays(-1), 10)},   // blocked
        {QStringLiteral("KN1"), at(today.addDays(-1), 8)},
    };
    setTerminalParams(punchRecords(history));
    ScriptedProgress progress;
    const THistoryLoadResult result =
        loadPersonsFromHistory(*terminal(), *loader, parsePersonNumber(QStringLiteral("1")), QDate(), progress);
    const std::string errors = result.errors.join(u'|').toStdString();
    EXPECT_EQ(result.created, 2) << errors;
    EXPECT_EQ(result.reported, 3) << errors;
    EXPECT_EQ(count(QStringLiteral("Osoba")), 5) << errors;
    EXPECT_EQ(cardOf(QStringLiteral("1")), "KN1");
    EXPECT_EQ(cardOf(QStringLiteral("2")), "KN2");
    EXPECT_EQ(startOf(QStringLiteral("1")), today.addDays(-20));
    EXPECT_EQ(startOf(QStringLiteral("2")), today.addDays(-5));
    EXPECT_EQ(count(QStringLiteral("PrirazeniKarty"), QStringLiteral("KodKarty = 'KR' and DatumVraceni is null")), 0)
        << "the returned card is given to nobody";
    const auto reported = [&](const QString &text) {
        return std::any_of(result.errors.begin(), result.errors.end(), [&](const QString &e) { return e.contains(text); });
    };
    EXPECT_TRUE(reported(QStringLiteral("Karta \"KR\" byla vrácena %1, naposledy ji měla osoba \"R\" (R R)")
                             .arg(returned.toString(QStringLiteral("d.M.yyyy")))))
        << errors;
    EXPECT_TRUE(reported(QStringLiteral("Karta \"KL\" patří osobě \"L\" (L L), jejíž evidence skončila"))) << errors;
    EXPECT_TRUE(reported(QStringLiteral("Karta \"KB\" je blokovaná"))) << errors;

    // Every punch: seven in the attendance, each with its person; the two of
    // cards nobody held at their moment among the passages, and said.
    EXPECT_EQ(stored(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = '1'")), 2);
    EXPECT_EQ(stored(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = '2'")), 2);
    for (const char *rc : {"R", "L", "H"})
        EXPECT_EQ(stored(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = :rc"), {QLatin1String(rc)}), 1) << rc;
    EXPECT_EQ(stored(QStringLiteral("HistoriePruchodu"), QStringLiteral("uspesny = 0")), 2);
    EXPECT_EQ(stored(QStringLiteral("PuvodniDochazka"), QString()) + stored(QStringLiteral("HistoriePruchodu"), QString()),
              9);
    EXPECT_TRUE(reported(QStringLiteral("'KR'")) && reported(QStringLiteral("'KB'"))) << errors;
    EXPECT_EQ(confirmed(), 9);

    // A start the clerk gives is kept: an older punch stays out of the
    // attendance, and the run says how many.
    // (The terminal keeps what it was told it may forget until it holds more.)
    history << std::pair{QStringLiteral("KN3"), at(today.addDays(-3), 8)} << std::pair{QStringLiteral("KN3"), at(today, 0, 5)};
    setTerminalParams(punchRecords(history));
    const THistoryLoadResult given =
        loadPersonsFromHistory(*terminal(), *loader, parsePersonNumber(QStringLiteral("3")), today, progress);
    EXPECT_EQ(given.created, 1);
    EXPECT_EQ(given.beforeStart, 1);
    EXPECT_EQ(startOf(QStringLiteral("3")), today);
    EXPECT_EQ(stored(QStringLiteral("PuvodniDochazka"), QStringLiteral("RC = '3'")), 1);
    EXPECT_TRUE(given.errors.join(u'|').contains(QStringLiteral("Záznamů starších než zadaný počátek evidence "
                                                                "načtených osob: 1")))
        << given.errors.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, LoaderTest, testing::Values(TestBackend::SQLite), testBackendName);
INSTANTIATE_TEST_SUITE_P(Db, LoaderCardsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
