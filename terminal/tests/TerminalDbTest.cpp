/*
 * Builds the small world a terminal task runs in, then lets a test look at what the task did to
 * it. SetUp creates the tables and the attendance operations, and the add helpers put rows on top,
 * so they need SetUp to have succeeded. The file paths that setParams writes into a terminal's row
 * are the link to the test driver: the journal and confirmation readers open the same paths in the
 * test's temporary folder. A runner made here works on the same connection as the helpers, so rows
 * can be prepared before a task and counted after it.
 */
#include "TerminalDbTest.h"

#include "TTerminalTaskRunner.h"

#include "ShippedDefinition.h"

#include <QFile>

void TerminalDbTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or a fatal assertion leaves only the function it stands in, so the base's SetUp
    // returns here as usual. Without this check the tables would be created on a database that may
    // not be there.
    if (IsSkipped() || HasFatalFailure())
        return;
    terminaltest::ensureApplication();
    // The tables terminal tasks touch, masters before their details: fewer
    // than all, because each costs a Firebird test a quarter of a second.
    for (const char *table :
         {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "Terminal", "PovolenaOperaceTerminalu",
          "CasNastaveniOperace", "Rozdeleni", "RozdeleniOsob", "OperacePruchoduProSkupinu", "PuvodniDochazka",
          "HistoriePruchodu", "PuvDochProMonitorovani", "StavTerminalu", "PraceSTerminalem", "CteniBezObsluhy", "NepotvrzenaCteni", "ZaznamyNepotvrzenychCteni", "CekajiciZaznamy", "OdlozeneZaznamy", "ZaznamyZprav", "SpinaniRele", "PovoleniPristupuRozdeleni",
          "PovoleniPristupuOsoby", "PovoleneCasyPristupu", "PovoleneCasyPristupuOsob", "Smena", "SmenaProDenKalendare",
          "PrirazeniKalendare", "PosledniVygenerovaneSaldo", "SYS_DDEF", "SYS_LOG"})
        createTable(shippedStructure(), QLatin1String(table));
    // Code, description, description for attendance, and presence for monitoring. The last is kept
    // as text so that a row fits one array, and becomes a number at the insert: 01 gives 1, 02
    // gives 0, 03 gives 2.
    const char *operations[][4] = {{"01", "Příchod", "Příchod", "1"},
                                   {"02", "Odchod", "Odchod", "0"},
                                   {"03", "Služebně", "Služebně", "2"}};
    for (const auto &o : operations)
        exec(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, PritomnostProMonitorovani) "
                            "values (:k, :p, :pd, :pr)"),
             {QString::fromUtf8(o[0]), QString::fromUtf8(o[1]), QString::fromUtf8(o[2]), QString::fromUtf8(o[3]).toInt()});
}

void TerminalDbTest::TearDown()
{
    // Left to the fixture's destructor, the broker would outlive the base's TearDown.
    broker.reset();
    DbFrameworkTest::TearDown();
}

// Numbers run from 1 without gaps. The four texts go in by one arg call, so a "%3" inside a card
// code stays as it is. Seventeen significant digits let the stamp be read back as exactly the same
// double.
QString TerminalDbTest::recordLines(const QList<Record> &records)
{
    QStringList lines;
    for (int i = 0; i < records.size(); ++i)
        lines << QStringLiteral("Record%1=%2|%3|%4|%5")
                     .arg(i + 1)
                     .arg(records[i].terminal, records[i].card, records[i].operation,
                          QString::number(records[i].stamp, 'g', 17));
    return lines.join(QStringLiteral("\r\n"));
}

void TerminalDbTest::addPerson(const QString &rc, const QString &personalNumber, const QString &card,
                               const QString &lastName, const QString &firstName)
{
    // One value serves all the dates: the card's assignment names the employment by RC,
    // OsobniCislo and DatumNastupu together, so they must match its row.
    const QDateTime start = wall(EncodeDate(2024, 1, 1));
    exec(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:rc, :j, :p)"), {rc, firstName, lastName});
    exec(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values (:rc, :oc, :dn)"),
         {rc, personalNumber, start});
    // Row count plus one: the first card gets 1, the third gets 3. This stays unique as long as a
    // test deletes no cards.
    const int id = count(QStringLiteral("Karta")) + 1;
    exec(QStringLiteral("insert into Karta (Kod, ID, Kod2, DatumPorizeni, Blokovana) values (:k, :id, :k2, :dp, 0)"),
         {card, id, card + QStringLiteral("-2"), start});
    exec(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values (:rc, :oc, :dn, :k, :dp)"),
         {rc, personalNumber, start, card, start});
}

void TerminalDbTest::addTerminal(const QString &code, int kodUrceni, const QString &params, const QString &master)
{
    // The columns with defaults in the definition get them, as the program's inserts do.
    exec(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, TextNaTerminalu, KodRidicihoTerminalu, "
                        "SMTPport, remoteBrokerPort) values (:k, :p, :u, 'TestDriver', :t, :m, 25, 15500)"),
         {code, QStringLiteral("Terminál ") + code, kodUrceni, QStringLiteral("Vítejte"),
          master.isEmpty() ? QVariant() : QVariant(master)});
    // An update, so it can only come once the row exists.
    setParams(code, params);
}

// Replaces the whole parameter text, so a later call must repeat whatever is to stay. The
// terminals of one test share one journal and one confirmation file.
void TerminalDbTest::setParams(const QString &code, const QString &params, bool confirming)
{
    QString all = params + QStringLiteral("\r\nJournalFile=") + journalPath();
    if (confirming)
        all += QStringLiteral("\r\nConfirmFile=") + confirmPath();
    exec(QStringLiteral("update Terminal set Parametry = :p where Kod = :k"), {all, code});
}

// The broker starts before the update because the row needs its port. Switching off leaves it
// running for the other terminals. The space in the line code is deliberate: the client sends "L
// 1" as "L1".
void TerminalDbTest::useBroker(const QString &code, bool on)
{
    if (on && !broker)
        broker = std::make_unique<kvorix::testkit::TTestBroker>();
    exec(QStringLiteral("update Terminal set useRemoteBroker = :u, remoteBrokerHost = :h, remoteBrokerPort = :p, "
                        "remoteBrokerLineCode = 'L 1' where Kod = :k"),
         {on ? 1 : 0, QStringLiteral("127.0.0.1"), broker ? broker->port() : 0, code});
}

void TerminalDbTest::permitOperation(const QString &terminal, const QString &operation, int order,
                                     const QString &codeInTerminal)
{
    exec(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, KodOperaceVTerminalu, "
                        "OteviratZamek) values (:t, :o, :n, :c, 0)"),
         {terminal, operation, order, codeInTerminal.isEmpty() ? QVariant() : QVariant(codeInTerminal)});
}

// Does not go through setParams, so no journal or confirmation path is set for this terminal.
void TerminalDbTest::addOrvel(const QString &code, const QString &description, int port)
{
    exec(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, TextNaTerminalu, SMTPport, remoteBrokerPort, "
                        "Driver, C_TerminalType, C_CommType, C_Host, C_Port, Parametry) values (:k, :p, 1, 'Vítejte', "
                        "25, 15500, 'Orvel', 'ORVEL_T', 1, '127.0.0.1', :port, :params)"),
         {code, description, port, QStringLiteral("Comm timeout=3000\rComm attempts=2")});
    permitOperation(code, QStringLiteral("01"), 1, QStringLiteral("1"));
}

// Table and condition are pasted into the statement as they are; values belong in params.
int TerminalDbTest::count(const QString &table, const QString &where, const QVariantList &params)
{
    return scalar(QStringLiteral("select count(*) from %1%2").arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
                  params)
        .toInt();
}

// No file yet, or one just cleared, reads as no calls.
QStringList TerminalDbTest::journal() const
{
    QFile file(journalPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TerminalDbTest::journalNames() const
{
    QStringList names;
    // Keeps what stands before the first bracket; a line without one is kept whole.
    for (const QString &call : journal())
        names << call.section(u'(', 0, 0);
    return names;
}

void TerminalDbTest::clearJournal()
{
    QFile::remove(journalPath());
}

// A missing, empty or non-numeric file counts as 0. Clearing the journal does not touch this file.
int TerminalDbTest::confirmed() const
{
    QFile file(confirmPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
}

std::unique_ptr<TTerminalTaskRunner> TerminalDbTest::runner()
{
    auto r = std::make_unique<TTerminalTaskRunner>(*conn, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
    r->setShowUI(false);
    // A fixed 10:00 on the test day keeps results independent of when the tests run.
    r->setClock([] { return at(10, 0); });
    // A server's clock of the same moment: this computer's clock agrees with it.
    if (conn->isFirebird())
        r->setServerClock([] { return std::optional<TDateTime>(at(10, 0)); });
    return r;
}
