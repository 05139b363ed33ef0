/*
 * Puts three simulated terminals behind the one SimulatedFamily interface, so a journey can punch
 * cards, run the host's tasks and then ask what the terminal holds without knowing which family it
 * drives. Orvel and Tarnik forward to in-process simulators that listen on a port, and their
 * counts and clock state are read back from the simulator. Ombrel has no simulator: its state lies
 * in files that the test and the driver both read and write. The classes stay private to this file
 * and are reached through the factory functions at its end.
 */
#include "SimulatedFamilies.h"

#include "OrvelSimulator.h"
#include "TDateTime.h"
#include "TarnikSimTransports.h"

#include <QDir>
#include <QFile>
#include <cmath>

namespace {

using kvorix::testkit::OrvelSimulator;
using kvorix::testkit::tarniksim::SimTerminal;
using kvorix::testkit::tarniksim::TarnikSimLine;
using kvorix::testkit::tarniksim::TarnikSimTcpServer;

class Orvel final : public SimulatedFamily {
public:
    // The refusal of foreign acknowledgements is on from the start, before a driver can connect.
    Orvel() { m_sim.setFaults(asTerminals()); }
    QString driver() const override { return QStringLiteral("Orvel"); }
    QString terminalType() const override { return QStringLiteral("ORVEL_T"); }
    QString commType() const override { return QStringLiteral("TCP/IP"); }
    int port() const override { return m_sim.port(); }
    QList<QPair<QString, QString>> parameters() const override
    {
        return {{QStringLiteral("Comm timeout"), QStringLiteral("300")}, {QStringLiteral("Comm attempts"), QStringLiteral("5")}};
    }
    // Ten characters with the number padded to four decimal digits: card(7) is "00000C0007".
    QString card(int n) const override { return QStringLiteral("00000C%1").arg(n, 4, 10, QLatin1Char('0')); }
    void punch(const QString &card, const QDateTime &when, int operationCode) override
    {
        const QDate d = when.date();
        const QTime t = when.time();
        m_sim.addRecord(OrvelSimulator::record(card, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                                               operationCode));
    }
    int punchesLeft() const override { return m_sim.historyCount(); }
    // The cards it lets in: the card count bounds its table.
    int personsHeld() const override { return m_sim.cardsInUse(); }
    // A date years in the past, so clockSet() answers false until the host writes the time. Its
    // tolerance of 1.0 / 24 is one hour, as TDateTime counts in days.
    void putClockWrong() override { m_sim.setClock(EncodeDate(2001, 1, 1)); }
    // Set to this machine's clock, within the time a slow task takes.
    bool clockSet() const override { return std::abs(m_sim.clock() - Now()) < 1.0 / 24; }
    void answerAfter(int milliseconds) override
    {
        // setFaults() gets a whole new set, so this also ends any line noise, just as lineNoise()
        // ends a delay set here. Starting from asTerminals() keeps the refusal of foreign
        // acknowledgements in both.
        kvorix::testkit::OrvelFaults faults = asTerminals();
        faults.replyDelay = std::chrono::milliseconds(milliseconds);
        m_sim.setFaults(faults);
    }
    void lineNoise(bool noisy) override
    {
        kvorix::testkit::OrvelFaults faults = asTerminals();
        if (noisy) {
            // The four periods share no common factor, so different faults seldom fall due
            // together: 7 and 5 first meet at 35.
            faults.dropReplyEvery = 7;
            faults.corruptReplyEvery = 5;
            faults.duplicateReplyEvery = 11;
            faults.duplicateDelay = std::chrono::milliseconds(30);
            faults.lateReplyEvery = 13;
            faults.lateDelay = std::chrono::milliseconds(200);
        }
        m_sim.setFaults(faults);
    }

    void holdFromNextAcknowledgement(std::function<void()> whenHeld) override
    {
        m_sim.holdFromNextAcknowledgement(std::move(whenHeld));
    }
    bool acknowledgementHeld() const override { return m_sim.acknowledgementHeld(); }
    void releaseHeld() override { m_sim.releaseHeld(); }

private:
    // As the terminals answer a late acknowledgement of a record another read
    // took meanwhile: not the current record, kept.
    static kvorix::testkit::OrvelFaults asTerminals()
    {
        kvorix::testkit::OrvelFaults faults;
        faults.refuseForeignAck = true;
        return faults;
    }
    OrvelSimulator m_sim{30, 1};
};

class Tarnik final : public SimulatedFamily {
public:
    // A TR100 by default; a TR500 keeps its records in a ring.
    explicit Tarnik(bool ring = false) : m_type(ring ? QStringLiteral("TR500") : QStringLiteral("TR100"))
    {
        SimTerminal terminal;
        // The same address as in parameters() and in each m_line call below; a change must be made
        // in all of them.
        terminal.address = 1;
        // Chosen by the same flag as m_type, so the type picked in the form matches the simulated
        // one.
        terminal.typeIndex = ring ? 13 : 0;
        if (ring)
            terminal.firmware = QStringLiteral("02.10");
        terminal.serial = "SN0000000001";
        m_line.addTerminal(terminal);
        m_server = std::make_unique<TarnikSimTcpServer>(m_line);
    }
    QString driver() const override { return QStringLiteral("Tarnik"); }
    QString terminalType() const override { return m_type; }
    QString commType() const override { return QStringLiteral("TCP/IP"); }
    int port() const override { return m_server->port(); }
    QList<QPair<QString, QString>> parameters() const override { return {{QStringLiteral("Address"), QStringLiteral("1")}}; }
    // Sixteen decimal digits: card(7) is "0000000000000007".
    QString card(int n) const override { return QStringLiteral("%1").arg(n, 16, 10, QLatin1Char('0')); }
    void punch(const QString &card, const QDateTime &when, int operationCode) override
    {
        m_line.addPassage(1, card, operationCode, when);
    }
    int punchesLeft() const override { return int(m_line.terminal(1).history.size()); }
    int personsHeld() const override { return int(m_line.terminal(1).users.size()); }
    void putClockWrong() override
    {
        // An empty time stands for a wrong clock. clockSet() then tells only that some time was
        // written, without comparing it with now as Orvel does.
        m_line.changeTerminal(1, [](SimTerminal &t) { t.dateTime.clear(); });
    }
    bool clockSet() const override { return !m_line.terminal(1).dateTime.isEmpty(); }
    void loseNextConfirmation() override
    {
        m_line.changeTerminal(1, [](SimTerminal &t) { t.faults.loseNextConfirmation = true; });
    }
    // Reads the armed flag inverted, so the answer means something only after
    // loseNextConfirmation(): false while armed, true once the flag is down again.
    bool confirmationLost() const override { return !m_line.terminal(1).faults.loseNextConfirmation; }
    void silent(bool on) override
    {
        m_line.changeTerminal(1, [=](SimTerminal &t) { t.faults.silent = on; });
    }
    void sendsWithoutEnd(bool on, int everyMs) override
    {
        m_line.changeTerminal(1, [=](SimTerminal &t) {
            t.faults.endlessCounters = on;
            t.faults.babbleEveryMs = everyMs;
        });
    }

private:
    QString m_type;
    TarnikSimLine m_line;
    // Declared after m_line, so it is destroyed first, while the line it was built on still
    // exists.
    std::unique_ptr<TarnikSimTcpServer> m_server;
};

// The terminal system beside the Ombrel terminal exchanges files with the
// host: the history it wrote, and the operations, default times and balances
// (the persons) the host writes for it.
class Ombrel final : public SimulatedFamily {
public:
    explicit Ombrel(const QString &folder) : m_folder(folder) {}
    QString driver() const override { return QStringLiteral("Ombrel"); }
    // Empty, so the journey skips the type list. With port() left at 0 it also skips host and port
    // and expects communication type 0.
    QString terminalType() const override { return QString(); }
    QString commType() const override { return QStringLiteral("Podle parametrů ovladače"); }
    QList<QPair<QString, QString>> parameters() const override
    {
        // Full paths to the files that punch(), punchesLeft() and personsHeld() use; the names
        // must stay the same in both places.
        return {{QStringLiteral("Operace"), file("Operac01.Kyl")},
                {QStringLiteral("Implicitni casy"), file("StDoba01.Kyl")},
                {QStringLiteral("Saldo"), file("Saldo01.Kyl")},
                {QStringLiteral("Historie"), file("karty01.txt")}};
    }
    QString card(int n) const override { return QStringLiteral("K%1").arg(n, 4, 10, QLatin1Char('0')); }
    void punch(const QString &card, const QDateTime &when, int operationCode) override
    {
        // Append creates the file at the first punch and keeps the earlier lines after it.
        QFile history(file("karty01.txt"));
        if (!history.open(QIODevice::Append))
            return;
        // Card K0001 with code 2 on 5 March 2024 at 07:01 gives "T1,K0001,20240305,2,07:01:00". T1
        // is the terminal's code in the journeys, and the line end is what lines() counts.
        history.write(QStringLiteral("T1,%1,%2,%3,%4\r\n")
                          .arg(card, when.toString(QStringLiteral("yyyyMMdd")))
                          .arg(operationCode)
                          .arg(when.toString(QStringLiteral("HH:mm:ss")))
                          .toLatin1());
    }
    // In the history file, or taken into the driver's import file and not yet stored.
    int punchesLeft() const override
    {
        return lines(file("karty01.txt"))
            + lines(qEnvironmentVariable("XDG_STATE_HOME") + QStringLiteral("/kvorix/Ombrel/_IMP_T1.Kyl"));
    }
    int personsHeld() const override { return lines(file("Saldo01.Kyl")); }
    // The journey leaves out its clock step on this answer.
    bool hasClock() const override { return false; }

private:
    QString file(const char *name) const { return m_folder + u'/' + QLatin1String(name); }
    static int lines(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened, such as one not yet written, counts as 0. Line feeds are
        // counted, so a last line without one is left out.
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
    }
    QString m_folder;
};

} // namespace

// Each call builds a fresh terminal with its own state, owned by the caller.
std::unique_ptr<SimulatedFamily> orvelTerminal() { return std::make_unique<Orvel>(); }
std::unique_ptr<SimulatedFamily> tarnikTerminal() { return std::make_unique<Tarnik>(); }
std::unique_ptr<SimulatedFamily> tarnikRingTerminal() { return std::make_unique<Tarnik>(true); }
std::unique_ptr<SimulatedFamily> ombrelTerminal(const QString &folder) { return std::make_unique<Ombrel>(folder); }
