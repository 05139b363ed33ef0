// The uploads of a terminal task: what the driver receives for the settings,
// the operations and the date and time, and the person lists with their
// access plans.

#include "TerminalDbTest.h"

#include "TAgentStatusNotificator.h"
#include "THeadlessProgress.h"
#include "TOffLineTerminal.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettingsList.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Times reach the journal as day fractions, so 6:00 reads 0.25. Seventeen significant digits tell
// any two doubles apart, so an expected time matches the journal text only if it is the very same
// value.
QString number(double value) { return QString::number(value, 'g', 17); }

// A window whose "Storno" is pressed (when it is the one) as its bar first moves.
class StornoAtTheFirstStep final : public THeadlessProgress {
public:
    // With pressed false the window never asks to cancel, so one factory can serve both the window
    // under test and the others of the same upload.
    StornoAtTheFirstStep(const QString &caption, bool pressed) : THeadlessProgress(caption), m_pressed(pressed) {}

protected:
    // A bar drawn at 0 doesn't count as a step. The flag is cleared before requestCancel(), so the
    // request goes out once however often the bar moves afterwards.
    void showBar(int, int value) override
    {
        if (m_pressed && value > 0) {
            m_pressed = false;
            requestCancel();
        }
    }

private:
    bool m_pressed;
};

// Tests fill the database through the helpers, then call terminal() and run one task on it, and
// last compare the driver's journal and the StavTerminalu row. The order matters, because
// terminal() empties the journal.
class Upload : public TerminalDbTest {
protected:
    // A skip or a fatal failure in the base SetUp() only returns from that function. It has to be
    // asked for here, or the inserts below would run without a usable database.
    void SetUp() override
    {
        TerminalDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addTerminal(QStringLiteral("T1"), 1, QString());
        // Group G of type 7 is the one that member(), groupPermission() and groupTimes() refer to
        // by these fixed values.
        exec(QStringLiteral("insert into Rozdeleni (KodTypuRozdeleni, Kod) values (7, 'G')"));
    }
    // Each call replaces both objects, so a reference from an earlier call is dead afterwards.
    // Tests call it anew after changing Terminal or the driver's parameters, and the journal then
    // holds the calls of the newest object alone.
    TOffLineTerminal &terminal()
    {
        terminals = std::make_unique<TTerminalSettingsList>(*conn);
        offLine = std::make_unique<TOffLineTerminal>(*conn, &reporter, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"),
                                                     QStringLiteral("T1"), *terminals);
        // The clock stands at ten o'clock, which fixes the date and time sent, the time stored in
        // StavTerminalu and the moment at which "access now" is judged.
        offLine->setClock([] { return at(10, 0); });
        // On Firebird the terminal takes a second clock for the server's time. Both get the same
        // moment, so the expected values don't depend on the database.
        if (conn->isFirebird())
            offLine->setServerClock([] { return std::optional<TDateTime>(at(10, 0)); });
        // Cleared after construction, so that driver calls made while the terminal was being built
        // don't count as part of the upload.
        clearJournal();
        return *offLine;
    }
    // The calls of the journal from the first of that name on.
    QStringList from(const QString &name)
    {
        // The name is matched together with its opening bracket, so a longer call name that merely
        // begins the same isn't taken for it. A call that was never made gives an empty list,
        // which fails a comparison instead of crashing it.
        const QStringList calls = journal();
        for (int i = 0; i < calls.size(); ++i)
            if (calls[i].startsWith(name + u'('))
                return calls.mid(i);
        return {};
    }
    // Keeps the order of the calls, so tests can check the sequence within one kind of call
    // without listing what went between them.
    QStringList named(const QString &name)
    {
        QStringList calls;
        for (const QString &call : journal())
            if (call.startsWith(name + u'('))
                calls << call;
        return calls;
    }
    // The membership starts on 1 January 2024 and has no end. The helpers use this same date as
    // DatumNastupu, which together with RC and OsobniCislo ties their rows to one employment of
    // the person.
    void member(const QString &rc, const QString &personalNumber)
    {
        exec(QStringLiteral("insert into RozdeleniOsob (RC, OsobniCislo, DatumNastupu, KodTypuRozdeleni, Rozdeleni, "
                            "PlatnostOd) values (:rc, :oc, :dn, 7, 'G', :od)"),
             {rc, personalNumber, wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1))});
    }
    // The tests use three values of access: 0 is unrestricted, 1 follows the person's shifts and 2
    // follows the permitted times. With 2 the times must be added by groupTimes() with the same
    // PlatnostOd, as here.
    void groupPermission(int access, int relays = 0)
    {
        exec(QStringLiteral("insert into PovoleniPristupuRozdeleni (Terminal, TypRozdeleni, Rozdeleni, PlatnostOd, "
                            "Pristup, PovoleniSpinaniRele) values ('T1', 7, 'G', :od, :p, :r)"),
             {wall(EncodeDate(2024, 1, 1)), access, relays});
    }
    // The days are a bit mask starting with Monday: 1 is Monday, 2 Tuesday, 4 Wednesday and so on,
    // so 3 means Monday and Tuesday.
    void groupTimes(int days, TDateTime from, TDateTime to)
    {
        exec(QStringLiteral("insert into PovoleneCasyPristupu (Terminal, TypRozdeleni, Rozdeleni, PlatnostOd, DenVTydnu, "
                            "CasOd, CasDo) values ('T1', 7, 'G', :od, :d, :f, :t)"),
             {wall(EncodeDate(2024, 1, 1)), days, wall(from), wall(to)});
    }
    // The two durations widen the shift window when access is 1: half an hour on both sides turns
    // 22:00-06:00 into 21:30-06:30. PlatnostDo stays empty, so the permission doesn't end.
    void ownPermission(const QString &rc, const QString &personalNumber, int access, TDateTime before = 0,
                       TDateTime after = 0)
    {
        exec(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                            "Pristup, DobaPristupuPredSmenou, DobaPristupuPoSmene, PovoleniSpinaniRele) "
                            "values ('T1', :rc, :oc, :dn, :od, :p, :b, :a, 0)"),
             {rc, personalNumber, wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1)), access, wall(before),
              wall(after)});
    }
    // These times belong to an ownPermission() with access 2 and share its PlatnostOd. The day
    // mask is the same as in groupTimes().
    void ownTimes(const QString &rc, const QString &personalNumber, int days, TDateTime from, TDateTime to)
    {
        exec(QStringLiteral("insert into PovoleneCasyPristupuOsob (Terminal, RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                            "DenVTydnu, CasOd, CasDo) values ('T1', :rc, :oc, :dn, :od, :d, :f, :t)"),
             {rc, personalNumber, wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1)), days, wall(from), wall(to)});
    }
    // A calendar of the person with one shift on each of the days (0 today).
    void shifts(const QString &rc, const QString &personalNumber, TDateTime from, TDateTime to,
                std::initializer_list<int> days)
    {
        // The code is the number of shifts stored so far plus one, giving S1, S2 and so on. It
        // serves for both the shift and the calendar, so calendars of different persons never mix,
        // as long as no test deletes from Smena.
        const QString shift = QStringLiteral("S%1").arg(count(QStringLiteral("Smena")) + 1);
        // An end earlier than the start means that the shift runs past midnight, as with 22:00 to
        // 06:00.
        exec(QStringLiteral("insert into Smena (Kod, PocatekSmeny, KonecSmeny) values (:k, :f, :t)"),
             {shift, wall(from), wall(to)});
        exec(QStringLiteral("insert into PrirazeniKalendare (RC, OsobniCislo, DatumNastupu, PlatnostOd, Kalendar) "
                            "values (:rc, :oc, :dn, :od, :k)"),
             {rc, personalNumber, wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1)), shift});
        // The offsets count from the test's day, so -1 is yesterday. A night shift of yesterday
        // still reaches into today, which is why the past can matter.
        for (int d : days)
            exec(QStringLiteral("insert into SmenaProDenKalendare (Kalendar, Den, Smena) values (:k, :d, :s)"),
                 {shift, wall(day() + d), shift});
    }
    // The person list of T1 for the options, as "card plans" lines, and the plans as "days from-to".
    QStringList users(const TUserListSupport &options, QStringList *planTexts = nullptr)
    {
        std::vector<std::unique_ptr<TUserInfo>> list;
        TTerminalAccessPlanList plans;
        // Fills both lists in one pass: a user carries the positions of his plans in the plan
        // list, counted from 0. The plan texts below are therefore in the order that these numbers
        // refer to.
        terminal().BuildUserList(reporter, list, plans, options);
        QStringList lines;
        // A person with full access and no plans gives two blanks, as in "KA  full": one follows
        // the card code, the plan text is empty, and the other starts " full".
        for (const auto &user : list)
            lines << user->keyID + u' ' + user->GetAccessPlanListText() + (user->fullAccess ? QStringLiteral(" full") : QString());
        for (int i = 0; planTexts && i < plans.count(); ++i)
            *planTexts << QStringLiteral("%1 %2-%3")
                              .arg(plans[i].weekDayMask)
                              .arg(dateTimeToQDateTime(plans[i].timeFrom).time().toString(u"hh:mm:ss"),
                                   dateTimeToQDateTime(plans[i].timeTo).time().toString(u"hh:mm:ss"));
        return lines;
    }
    // The options under which shifts and permitted times are asked for as numbered plans. Tests of
    // who is listed at all build their own options without accessPlansRequired.
    static TUserListSupport plansAsked()
    {
        TUserListSupport options;
        options.supported = true;
        options.accessPlansRequired = true;
        return options;
    }

    // One notificator serves the whole test, so its log lines add up over several uploads. It and
    // the terminal list are declared before offLine, which is given both; members are destroyed in
    // reverse order, so they outlive it.
    TAgentStatusNotificator reporter{QStringLiteral("TERMINAL"), false, false};
    std::unique_ptr<TTerminalSettingsList> terminals;
    std::unique_ptr<TOffLineTerminal> offLine;
};

TEST_P(Upload, ADriverThatTakesNothingGetsItsTextAndTheTime)
{
    EXPECT_TRUE(terminal().SendSettings(reporter));
    // The driver is asked about operations, their default times and relay closures, and supports
    // none of them. The text and the time go out without such a question, and nothing else is sent
    // before the communication ends.
    const QStringList calls = from(QStringLiteral("beginCommunication"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("beginCommunication(2|%1)").arg(conn->connectionString()),
                                  QStringLiteral("sendTerminalSetting(Vítejte)"),
                                  QStringLiteral("sendCurrentDateTime(%1)").arg(number(at(10, 0))),
                                  QStringLiteral("operationsAreSupported()"),
                                  QStringLiteral("defaultOperationTimesAreSupported()"),
                                  QStringLiteral("permanentRelayClosuresSupported()"),
                                  QStringLiteral("endCommunication(2|%1)").arg(conn->connectionString())}));
    // A successful upload stores the fixed clock's time and leaves the count of failures at 0.
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("CasPoslednihoNastaveni = :t and NeuspesnychNastaveni = 0"),
                    {wall(at(10, 0))}),
              1);
    // Without the date and time in the settings; the date-and-time task still sends it.
    exec(QStringLiteral("update Terminal set GenerovatNastaveniBezCasu = 1"));
    // terminal() has emptied the journal, so the time sent by the first upload can't hide in this
    // check. The same holds for the count of exactly one call after SendDateTime().
    EXPECT_TRUE(terminal().SendSettings(reporter));
    EXPECT_TRUE(named(QStringLiteral("sendCurrentDateTime")).isEmpty());
    EXPECT_TRUE(terminal().SendDateTime(reporter));
    EXPECT_EQ(named(QStringLiteral("sendCurrentDateTime")).size(), 1);
}

// Two default times cut the day into three pieces. The operation set at 14:00 lasts past midnight,
// so the day starts with it until 6:00; then comes the 6:00 operation until 14:00, and the 14:00
// one again to the day's end.
TEST_P(Upload, TheDayIsCutAtTheDefaultTimesOfTheOperations)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=operations,defaultOperationTimes"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("A"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("02"), 2, QString());
    const TDateTime six = EncodeTime(6, 0, 0, 0), two = EncodeTime(14, 0, 0, 0);
    exec(QStringLiteral("insert into CasNastaveniOperace (Terminal, Operace, PoradoveCislo, CasNastaveniOperace, MaskaRele) "
                        "values ('T1', '01', 1, :t, 1)"),
         {wall(six)});
    exec(QStringLiteral("insert into CasNastaveniOperace (Terminal, Operace, PoradoveCislo, CasNastaveniOperace, MaskaRele) "
                        "values ('T1', '02', 2, :t, 2)"),
         {wall(two)});
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    // An operation without its code in the terminal goes with its own code.
    EXPECT_EQ(named(QStringLiteral("sendOperation")),
              (QStringList{QStringLiteral("sendOperation(A|Příchod|0|0)"), QStringLiteral("sendOperation(02|Odchod|0|1)")}));
    // The announced count is that of the pieces, not of the rows: two rows give three because the
    // last operation appears on both sides of midnight.
    EXPECT_EQ(named(QStringLiteral("beginOfDefaultOperationTimesSending")),
              QStringList{QStringLiteral("beginOfDefaultOperationTimesSending(3)")});
    // The fourth value is the row's MaskaRele. The last value is 0 until the closing call of a
    // series, which carries 1; the calls for operations, persons, access plans and relay closures
    // follow the same pattern.
    EXPECT_EQ(named(QStringLiteral("sendDefaultOperationTime")),
              (QStringList{QStringLiteral("sendDefaultOperationTime(02|0|%1|2|0)").arg(number(six)),
                           QStringLiteral("sendDefaultOperationTime(A|%1|%2|1|0)").arg(number(six), number(two)),
                           QStringLiteral("sendDefaultOperationTime(02|%1|%2|2|1)")
                               .arg(number(two), number(EncodeTime(23, 59, 59, 0)))}));
}

TEST_P(Upload, AWatchedDeviceThatIsOffHoldsItsOperationBack)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=operations"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("1"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("02"), 2, QStringLiteral("2"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("03"), 3, QStringLiteral("3"));
    // Every operation starts with relay mask 3, so a blocked relay shows as a missing bit in what
    // is sent.
    exec(QStringLiteral("update PovolenaOperaceTerminalu set OteviratZamek = 3"));
    // The monitoring application's tables in the same database.
    exec(QStringLiteral("insert into SYS_DDEF (applicationID) values ('ZEP')"));
    exec(QStringLiteral("create table MonitorovanaOperace (terminal varchar(10), operace varchar(10), zarizeni varchar(10), "
                        "blokovatRele integer, blokovatPriVypnuti smallint)"));
    // The column type for a date with time has a different name in Firebird, hence the choice by
    // back end.
    exec(QStringLiteral("create table StavZarizeni (kodZarizeni varchar(10), casDo %1, Stav smallint)")
             .arg(firebird() ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
    exec(QStringLiteral("insert into MonitorovanaOperace values ('T1', '01', 'D1', 1, 1)"));
    exec(QStringLiteral("insert into MonitorovanaOperace values ('T1', '02', 'D2', 2, 1)"));
    // State 0 of D1 is the device that is off, and its operation 01 isn't sent at all. D2 is in
    // state 3, so operation 02 goes out, but without its blocked relay: mask 3 less 2 leaves 1.
    // Operation 03 has no device and keeps 3.
    exec(QStringLiteral("insert into StavZarizeni values ('D1', NULL, 0)"));
    exec(QStringLiteral("insert into StavZarizeni values ('D2', NULL, 3)"));
    EXPECT_TRUE(terminal().SendOperations(reporter)) << reporter.GetLogText().toStdString();
    // Sorted because the test compares the set of operations; the text order puts code 2 before 3.
    QStringList sent = named(QStringLiteral("sendOperation"));
    sent.sort();
    EXPECT_EQ(sent, (QStringList{QStringLiteral("sendOperation(2|Odchod|1|0)"), QStringLiteral("sendOperation(3|Služebně|3|1)")}));
}

TEST_P(Upload, EveryKindOfPersonListNumbersItsPlansInTheOneListSentOnce)
{
    // Supporting both persons and balances makes the upload send two lists, kind 0 and kind 2,
    // over the same two people, which is why four person calls are expected below.
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=userInformaitons,saldo\r\nUserListOptions=accessPlansRequired"));
    exec(QStringLiteral("update Terminal set PouzitKodKarty2 = 1"));
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C2"), QStringLiteral("Dvořák"), QStringLiteral("Petr"));
    member(QStringLiteral("RC1"), QStringLiteral("1"));
    groupPermission(2);
    // Two rows with the same hours but different days stay two plans, numbered 0 and 1. The second
    // person's row then becomes plan 2.
    groupTimes(1, EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0));
    groupTimes(2, EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0));
    ownPermission(QStringLiteral("RC2"), QStringLiteral("2"), 2);
    ownTimes(QStringLiteral("RC2"), QStringLiteral("2"), 3, EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0));
    // The stored 12 goes out as 0.5, that is 12/24 of a day. It shows in the kind 2 list, while
    // kind 0 carries 0 in the same place.
    exec(QStringLiteral("insert into PosledniVygenerovaneSaldo (RC, OsobniCislo, DatumNastupu, Saldo) values ('RC1', '1', :d, 12)"),
         {wall(EncodeDate(2024, 1, 1))});
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    const QStringList people = named(QStringLiteral("sendUserInfo"));
    // ASSERT and not EXPECT, because the lines below index the list and would read past its end if
    // calls were missing.
    ASSERT_EQ(people.size(), 4);
    // Kind 0, then kind 2 with the balance; the persons carry numbers of the one list; the second card code.
    EXPECT_EQ(people[0], QStringLiteral("sendUserInfo(C1-2|1|Novák|Jan||0|0|0|0;1|0|||0)"));
    EXPECT_EQ(people[1], QStringLiteral("sendUserInfo(C2-2|2|Dvořák|Petr||0|0|0|2|0|||1)"));
    EXPECT_EQ(people[2], QStringLiteral("sendUserInfo(C1-2|1|Novák|Jan||0|0|0|0;1|0.5|||0)"));
    // Splitting at the bars, field 8 is the plan list. The second list repeats number 2 instead of
    // going on with 3 and up, so both lists point into the same plans.
    EXPECT_EQ(people[3].section(u'|', 8, 8), QStringLiteral("2"));
    // Three plans, not six: the plans of both person lists are collected together and sent once.
    EXPECT_EQ(named(QStringLiteral("beginOfAccessPlansSending")), QStringList{QStringLiteral("beginOfAccessPlansSending(3)")});
    EXPECT_EQ(named(QStringLiteral("sendAccessPlan")).size(), 3);
    EXPECT_EQ(named(QStringLiteral("sendAccessPlan")).last(),
              QStringLiteral("sendAccessPlan(2|%1|%2|3|0|1)").arg(number(EncodeTime(6, 0, 0, 0)), number(EncodeTime(14, 0, 0, 0))));
}

// The driver is told to fail its first real send. The communication must still be closed, as the
// last and single such call, and the failure must reach the caller, the log and StavTerminalu
// alike.
TEST_P(Upload, AFailedFamilyStopsTheUploadAndCountsIt)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Fail=sendTerminalSetting"));
    EXPECT_FALSE(terminal().SendSettings(reporter));
    EXPECT_EQ(from(QStringLiteral("endCommunication")).size(), 1);
    EXPECT_EQ(reporter.GetAgentResult(), 1);
    EXPECT_EQ(reporter.logLines().value(0), QStringLiteral("Chyba při generování nastavení terminálu: T1"));
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNastaveni = 1")), 1);
}

TEST_P(Upload, PersonsAreListedPerCardWithTheirOwnPermissionBeforeTheGroups)
{
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    // A second card for the same person. Both cards are listed, each as a line of its own, and
    // share plan 0 instead of adding a copy.
    exec(QStringLiteral("insert into Karta (Kod, ID, DatumPorizeni) values ('C1B', 99, :d)"), {wall(EncodeDate(2024, 1, 1))});
    exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values ('RC1', '1', :dn, 'C1B', :dp)"),
         {wall(EncodeDate(2024, 1, 1)), wall(EncodeDate(2024, 1, 1))});
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C2"));
    member(QStringLiteral("RC1"), QStringLiteral("1"));
    member(QStringLiteral("RC2"), QStringLiteral("2"));
    groupPermission(2);
    groupTimes(3, EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0));
    // The second person has a permission of his own, which replaces the group's.
    ownPermission(QStringLiteral("RC2"), QStringLiteral("2"), 2);
    ownTimes(QStringLiteral("RC2"), QStringLiteral("2"), 1, EncodeTime(7, 0, 0, 0), EncodeTime(8, 0, 0, 0));
    QStringList plans;
    // C2 shows plan 1 alone. If the group's times were added to his own, the line would read with
    // plan 0 as well.
    EXPECT_EQ(users(plansAsked(), &plans),
              (QStringList{QStringLiteral("C1 0"), QStringLiteral("C1B 0"), QStringLiteral("C2 1")}));
    EXPECT_EQ(plans, (QStringList{QStringLiteral("3 06:00:00-14:00:00"), QStringLiteral("1 07:00:00-08:00:00")}));
}

TEST_P(Upload, ShiftWindowsGiveEachDayItsPieceAndMergeTheirDays)
{
    // Used as the time before and after the night shift, to show that the widened window is cut at
    // midnight and not the bare shift.
    const TDateTime half = EncodeTime(0, 30, 0, 0);
    // The table's windows are cut at midnight, and a day's piece ends at 23:59:59. In the last
    // case 12:00 to 11:00 next day plus 14 hours ends at 01:00 on the third day, so Tuesday gets
    // 2, the whole Wednesday 4 and Thursday 8. In the first, equal hours merge: 1+2+4+8+16 is 31,
    // Monday's bit coming from day 6, as yesterday's shift is over.
    struct Case {
        const char *name;
        TDateTime from, to, before, after;
        std::initializer_list<int> days;
        QStringList plans;
    };
    // Today is Tuesday (bit 2); Monday is bit 1, and the week ahead ends on the next Monday.
    const Case cases[] = {
        {"a day shift on working days", EncodeTime(6, 0, 0, 0), EncodeTime(14, 0, 0, 0), 0, 0, {-1, 0, 1, 2, 3, 6},
         {QStringLiteral("31 06:00:00-14:00:00")}},
        {"a night shift today", EncodeTime(22, 0, 0, 0), EncodeTime(6, 0, 0, 0), half, half, {0},
         {QStringLiteral("2 21:30:00-23:59:59"), QStringLiteral("4 00:00:00-06:30:00")}},
        {"yesterday's night shift", EncodeTime(22, 0, 0, 0), EncodeTime(6, 0, 0, 0), 0, 0, {-1},
         {QStringLiteral("2 00:00:00-06:00:00")}},
        {"a window over three days", EncodeTime(12, 0, 0, 0), EncodeTime(11, 0, 0, 0), 0, EncodeTime(14, 0, 0, 0), {0},
         {QStringLiteral("2 12:00:00-23:59:59"), QStringLiteral("4 00:00:00-23:59:59"), QStringLiteral("8 00:00:00-01:00:00")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a person, card and calendar of its own, so shifts of earlier cases don't
        // add to the window under test.
        const QString rc = QStringLiteral("R%1").arg(++n);
        addPerson(rc, rc, QStringLiteral("K") + rc);
        ownPermission(rc, rc, 1, c.before, c.after);
        shifts(rc, rc, c.from, c.to, c.days);
        QStringList plans;
        users(plansAsked(), &plans);
        QStringList own;
        for (const QString &plan : plans)
            own << plan;
        // Earlier cases' plans come first in the list.
        EXPECT_EQ(own.mid(own.size() - c.plans.size()), c.plans);
        // Without its permission this case's person drops out of the next list; his shifts stay
        // stored but no longer produce plans.
        exec(QStringLiteral("delete from PovoleniPristupuOsoby"));
    }
}

TEST_P(Upload, OnlyPersonsWithAccessNowStayButTheirPlansKeepTheirNumbers)
{
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C2"));
    addPerson(QStringLiteral("RC3"), QStringLiteral("3"), QStringLiteral("C3"));
    ownPermission(QStringLiteral("RC1"), QStringLiteral("1"), 2);
    // Tuesday is bit 2 and the clock says 10:00, so a window from 12:00 is closed now, while the
    // one from 9:00 to 11:00 below is open.
    ownTimes(QStringLiteral("RC1"), QStringLiteral("1"), 2, EncodeTime(12, 0, 0, 0), EncodeTime(13, 0, 0, 0));
    ownPermission(QStringLiteral("RC2"), QStringLiteral("2"), 2);
    ownTimes(QStringLiteral("RC2"), QStringLiteral("2"), 2, EncodeTime(9, 0, 0, 0), EncodeTime(11, 0, 0, 0));
    ownPermission(QStringLiteral("RC3"), QStringLiteral("3"), 0);
    TUserListSupport options;
    options.supported = true;
    options.onlyUsersWithAccAccordingToCurrTime = true;
    QStringList plans;
    // C1 is dropped after its plan was entered as number 0, so C2 keeps number 1 and the plan list
    // still has two entries. Renumbering the plans after the filter would break the references. C3
    // has full access and needs no plan.
    EXPECT_EQ(users(options, &plans), (QStringList{QStringLiteral("C2 1"), QStringLiteral("C3  full")}));
    EXPECT_EQ(plans.size(), 2);
}

TEST_P(Upload, OnlyCardsAndPermissionsInForceTodayReachTheTerminal)
{
    // End dates count as the last valid day: a thing that ended yesterday is out, while one that
    // ends today still holds. A start date of tomorrow is not valid yet.
    const QDateTime yesterday = wall(day() - 1), today = wall(day()), tomorrow = wall(day() + 1);
    // Each person holds one card and a permission of his own on T1 (K on T2, driven by T1; L and M through the
    // group) unrestricted; then one thing of each is out of force today: B's card blocked, D's given back
    // yesterday, F's retired, G's employment ended, I's card given tomorrow, J's permission ended, L's membership
    // ended, N's card acquired tomorrow. C's card has no blocking set, E's card and H's employment end today.
    addTerminal(QStringLiteral("T2"), 1, QString(), QStringLiteral("T1"));
    const char *persons[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"};
    for (const char *p : persons) {
        const QString rc = QString::fromLatin1(p);
        addPerson(rc, rc, QStringLiteral("K") + rc);
        // The persons for the group case get no permission of their own, because that would
        // replace the group's and the test would no longer show the membership's dates.
        if (rc != u"L" && rc != u"M")
            exec(QStringLiteral("insert into PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, PlatnostOd, "
                                "PlatnostDo, Pristup, PovoleniSpinaniRele) values (:t, :rc, :oc, :dn, :od, :do, 0, 1)"),
                 {rc == u"K" ? QStringLiteral("T2") : QStringLiteral("T1"), rc, rc, wall(EncodeDate(2024, 1, 1)),
                  wall(EncodeDate(2024, 1, 1)), rc == u"J" ? QVariant(yesterday) : QVariant()});
    }
    exec(QStringLiteral("update Karta set Blokovana = 1 where Kod = 'KB'"));
    // An empty Blokovana must be read as not blocked. A plain comparison with 0 in SQL would drop
    // this card, since a comparison with NULL is not true.
    exec(QStringLiteral("update Karta set Blokovana = NULL where Kod = 'KC'"));
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d where KodKarty = 'KD'"), {yesterday});
    exec(QStringLiteral("update PrirazeniKarty set DatumVraceni = :d where KodKarty = 'KE'"), {today});
    exec(QStringLiteral("update Karta set DatumVyrazeni = :d where Kod = 'KF'"), {yesterday});
    exec(QStringLiteral("update PracovniPomer set DatumUkonceni = :d where RC = 'G'"), {yesterday});
    exec(QStringLiteral("update PracovniPomer set DatumUkonceni = :d where RC = 'H'"), {today});
    exec(QStringLiteral("update PrirazeniKarty set DatumPrideleni = :d where KodKarty = 'KI'"), {tomorrow});
    exec(QStringLiteral("update Karta set DatumPorizeni = :d where Kod = 'KN'"), {tomorrow});
    member(QStringLiteral("L"), QStringLiteral("L"));
    exec(QStringLiteral("update RozdeleniOsob set PlatnostDo = :d where RC = 'L'"), {yesterday});
    member(QStringLiteral("M"), QStringLiteral("M"));
    // Access 0 for the group, so its remaining member appears with full access like the others.
    groupPermission(0);
    TUserListSupport options;
    options.supported = true;
    EXPECT_EQ(users(options), (QStringList{QStringLiteral("KA  full"), QStringLiteral("KC  full"), QStringLiteral("KE  full"),
                                           QStringLiteral("KH  full"), QStringLiteral("KM  full")}));
    // The flag adds the person whose permission is on the terminal driven by T1; the rest of the
    // list stays as it was.
    options.addUsersFromSubterminals = true;
    EXPECT_EQ(users(options), (QStringList{QStringLiteral("KA  full"), QStringLiteral("KC  full"), QStringLiteral("KE  full"),
                                           QStringLiteral("KH  full"), QStringLiteral("KK  full"), QStringLiteral("KM  full")}));
    // The count an upload checks its list against agrees on every one of them.
    EXPECT_EQ(terminal().CountPersonsWithAccess(false), 5);
    // The argument stands for the persons of subterminals, so 5 and 6 match the lengths of the two
    // lists above.
    EXPECT_EQ(terminal().CountPersonsWithAccess(true), 6);
}

TEST_P(Upload, APersonListThatWouldBeEmptyIsNotSentAndTheUploadSaysSo)
{
    // Persons with cards, nobody permitted: a terminal that takes persons, and
    // one that takes only the unlock restrictions.
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C2"));
    for (const char *kinds : {"userInformaitons", "unlockRestrictionInformaitons"}) {
        SCOPED_TRACE(kinds);
        setParams(QStringLiteral("T1"), QStringLiteral("Supported=") + QLatin1String(kinds));
        // A notificator for each pass keeps these expected errors out of reporter, whose result is
        // checked as a success at the end of the test.
        TAgentStatusNotificator task(QStringLiteral("TERMINAL"), false, false);
        EXPECT_FALSE(terminal().SendSettings(task));
        EXPECT_EQ(task.GetAgentResult(), TAgentStatusNotificator::arError);
        EXPECT_TRUE(task.GetLogText().contains(QStringLiteral("nemá povolen přístup žádná osoba s platnou kartou")))
            << task.GetLogText().toStdString();
        // The list is not even opened at the driver, so a terminal is not told to start an empty
        // one.
        EXPECT_TRUE(named(QStringLiteral("beginOfUserInfoSending")).isEmpty());
    }
    // The parameters of the loop's last pass are still set, so this upload sends the unlock
    // restrictions alone: one call for each of the two persons.
    ownPermission(QStringLiteral("RC1"), QStringLiteral("1"), 0);
    ownPermission(QStringLiteral("RC2"), QStringLiteral("2"), 0);
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    EXPECT_EQ(named(QStringLiteral("sendUserInfo")).size(), 2);
    EXPECT_EQ(reporter.GetAgentResult(), TAgentStatusNotificator::arSuccess);
}

TEST_P(Upload, RelayClosuresGoInTheirOrderWithTheirDays)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=permanentRelayClosures"));
    const TDateTime six = EncodeTime(6, 0, 0, 0), eight = EncodeTime(8, 0, 0, 0), noon = EncodeTime(12, 0, 0, 0);
    // The rows are inserted in the reverse of the expected order. They go out by relay mask first
    // and then by start time: mask 2 from 6:00, mask 2 from 8:00, then mask 5. Day mask 96 is
    // 32+64, Saturday and Sunday.
    exec(QStringLiteral("insert into SpinaniRele (Terminal, MaskaRele, DenVTydnu, CasOd, CasDo) values ('T1', 5, 3, :f, :t)"),
         {wall(six), wall(noon)});
    exec(QStringLiteral("insert into SpinaniRele (Terminal, MaskaRele, DenVTydnu, CasOd, CasDo) values ('T1', 2, 96, :f, :t)"),
         {wall(eight), wall(noon)});
    exec(QStringLiteral("insert into SpinaniRele (Terminal, MaskaRele, DenVTydnu, CasOd, CasDo) values ('T1', 2, 96, :f, :t)"),
         {wall(six), wall(eight)});
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    EXPECT_EQ(from(QStringLiteral("beginOfPermanentRelayClosureSending")),
              (QStringList{QStringLiteral("beginOfPermanentRelayClosureSending(3)"),
                           QStringLiteral("sendPermanentRelayClosure(2|%1|%2|96|0)").arg(number(six), number(eight)),
                           QStringLiteral("sendPermanentRelayClosure(2|%1|%2|96|0)").arg(number(eight), number(noon)),
                           QStringLiteral("sendPermanentRelayClosure(5|%1|%2|3|1)").arg(number(six), number(noon)),
                           QStringLiteral("endOfPermanentRelayClosureSending()"),
                           QStringLiteral("endCommunication(2|%1)").arg(conn->connectionString())}));
}

TEST_P(Upload, AFailureHalfWayLeavesWhatWasSentAndCountsTheUpload)
{
    // The operations go before the persons, so a failure at the first person leaves a complete
    // part already sent and a person list opened but not ended.
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=operations,userInformaitons\r\nFail=sendUserInfo"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("A"));
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    ownPermission(QStringLiteral("RC1"), QStringLiteral("1"), 0);
    EXPECT_FALSE(terminal().SendSettings(reporter));
    // The filter leaves out the driver's support questions, so that the test fixes just the order
    // of what is sent and of the calls that open and close it.
    EXPECT_EQ(journalNames().filter(QRegularExpression(QStringLiteral("^(send|end|begin)"))),
              (QStringList{QStringLiteral("beginCommunication"), QStringLiteral("sendTerminalSetting"),
                           QStringLiteral("sendCurrentDateTime"), QStringLiteral("beginOfOperationsSending"),
                           QStringLiteral("sendOperation"), QStringLiteral("endOfOperationsSending"),
                           QStringLiteral("beginOfUserInfoSending"), QStringLiteral("sendUserInfo"),
                           QStringLiteral("endCommunication")}));
    EXPECT_EQ(reporter.logLines().value(0), QStringLiteral("Chyba při generování nastavení terminálu: T1"));
    // The time of the last upload stays empty, since none has succeeded yet; only the count of
    // failures moves.
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNastaveni = 1 and CasPoslednihoNastaveni is null")), 1);
    EXPECT_EQ(reporter.GetProgressMessage(), QStringLiteral("Terminál: T1 - Ukončení komunikace..."));
    // The operations alone end their communication the same way.
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=operations\r\nFail=sendOperation"));
    // Emptied so that the message checked below must come from the second run and not be left over
    // from the first.
    reporter.SetProgressMessage(QString());
    EXPECT_FALSE(terminal().SendOperations(reporter));
    EXPECT_EQ(journalNames().last(), QStringLiteral("endCommunication"));
    EXPECT_EQ(reporter.GetProgressMessage(), QStringLiteral("Terminál: T1 - Ukončení komunikace..."));
    // The log goes on from the failed SendSettings(), which is why this message is looked for at
    // index 2 and not at 0.
    EXPECT_EQ(reporter.logLines().value(2), QStringLiteral("Chyba při generování operací do terminálu: T1"));
    // A failed upload of operations alone adds to the same counter as a failed upload of the
    // settings: 1 becomes 2.
    EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNastaveni = 2")), 1);
}

// "Storno" in an upload's windows: in the person list's window nothing is
// sent; in the upload's own, the part in hand is finished and nothing after it
// goes out, and the upload counts as failed.
TEST_P(Upload, AStornoEndsTheUploadAfterThePartInHand)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=operations,userInformaitons"));
    permitOperation(QStringLiteral("T1"), QStringLiteral("01"), 1, QStringLiteral("A"));
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    ownPermission(QStringLiteral("RC1"), QStringLiteral("1"), 0);
    // The person list is put together before the communication opens, so a Storno there sends
    // nothing and counts no failure. In the second window the text and the time are already out
    // when the bar moves; the operations and persons are left out and the communication is closed.
    const struct {
        const char *window; // where Storno is pressed at the first step
        QStringList sent;
        int failedUploads;
    } cases[] = {
        {"Sestavování seznamu osob", {}, 0},
        {"Generování nastavení", {"beginCommunication", "sendTerminalSetting", "sendCurrentDateTime", "endCommunication"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.window);
        // Both cases use the same terminal, so its state is removed first; otherwise the count
        // could show a row left by the other case.
        exec(QStringLiteral("delete from StavTerminalu"));
        TAgentStatusNotificator shown(QStringLiteral("TERMINAL"), true, false);
        TAgentStatusNotificator::TWindows windows;
        QList<bool> stornoOffered;
        // Called for each window the upload opens. Just the one whose caption starts with the
        // case's text gets a pressed Storno, and the flags are collected to show that no window
        // came without the choice to abort.
        windows.progress = [&](const QString &caption, bool abortAvailable) {
            stornoOffered << abortAvailable;
            return std::unique_ptr<TAbstractProgress>(
                std::make_unique<StornoAtTheFirstStep>(caption, caption.startsWith(QString::fromUtf8(c.window))));
        };
        shown.setWindows(windows);
        // Built here and not through terminal(), because the constructor must be given this
        // notificator with its windows. No clock is set, so the test compares call names and no
        // times.
        TTerminalSettingsList list(*conn);
        TOffLineTerminal offLine(*conn, &shown, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"), QStringLiteral("T1"), list);
        // terminal() isn't used here, so the journal of the previous case has to be emptied by
        // hand.
        clearJournal();
        EXPECT_FALSE(offLine.SendSettings(shown));
        EXPECT_EQ(shown.GetAgentResult(), TAgentStatusNotificator::arAborted);
        EXPECT_FALSE(stornoOffered.contains(false));
        EXPECT_EQ(journalNames().filter(QRegularExpression(QStringLiteral("^(send|end|begin)"))), c.sent);
        EXPECT_EQ(count(QStringLiteral("StavTerminalu"), QStringLiteral("NeuspesnychNastaveni = 1")), c.failedUploads);
    }
}

TEST_P(Upload, TemplatesGoWithTheirCardsAndTheSwitchesLeaveKindsOut)
{
    setParams(QStringLiteral("T1"), QStringLiteral("Supported=userInformaitons,unlockRestrictionInformaitons,saldo,templates"));
    // This switch leaves out kinds 1 and 2, the unlock restrictions and the balances, although the
    // driver supports both. Kinds 0 and 3, the persons and the templates, remain.
    exec(QStringLiteral("update Terminal set NegenerovatPrava_Saldo = 1"));
    addPerson(QStringLiteral("RC1"), QStringLiteral("1"), QStringLiteral("C1"));
    addPerson(QStringLiteral("RC2"), QStringLiteral("2"), QStringLiteral("C2"));
    ownPermission(QStringLiteral("RC1"), QStringLiteral("1"), 0);
    ownPermission(QStringLiteral("RC2"), QStringLiteral("2"), 0);
    // The length is given so that the bytes are taken as binary data and not as a text ended by a
    // zero.
    exec(QStringLiteral("update Karta set Sablona = :s where Kod = 'C1'"), {QByteArray("\x01\x02", 2)});
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    // The two values are the kind of the list and the number of persons in it.
    EXPECT_EQ(named(QStringLiteral("beginOfUserInfoSending")),
              (QStringList{QStringLiteral("beginOfUserInfoSending(0|2)"), QStringLiteral("beginOfUserInfoSending(3|2)")}));
    const QStringList people = named(QStringLiteral("sendUserInfo"));
    ASSERT_EQ(people.size(), 4);
    // The first two calls belong to kind 0, so the template list starts at index 2. Field 11 holds
    // the template as hexadecimal text, 01 02 becoming "0102"; the card without a template is
    // still sent, with the field empty.
    EXPECT_EQ(people[2].section(u'|', 11, 11), QStringLiteral("0102"));
    EXPECT_EQ(people[3].section(u'|', 11, 11), QString());
    // The switches are turned round: kinds 1 and 2 return and kind 3 goes, while kind 0 depends on
    // neither of them.
    exec(QStringLiteral("update Terminal set NegenerovatPrava_Saldo = 0, NegenerovatSablony = 1"));
    EXPECT_TRUE(terminal().SendSettings(reporter)) << reporter.GetLogText().toStdString();
    EXPECT_EQ(named(QStringLiteral("beginOfUserInfoSending")),
              (QStringList{QStringLiteral("beginOfUserInfoSending(0|2)"), QStringLiteral("beginOfUserInfoSending(1|2)"),
                           QStringLiteral("beginOfUserInfoSending(2|2)")}));
}

// Every test above runs once for each back end in this list, with testBackendName making the
// suffix of its name.
INSTANTIATE_TEST_SUITE_P(Db, Upload, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
