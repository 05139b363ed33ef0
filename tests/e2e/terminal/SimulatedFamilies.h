#pragma once
// A terminal of each family as a journey meets it: the simulator the real
// driver library talks to (Orvel over UDP, Tarnik behind its TCP serial
// converter, Ombrel through its exchange files), what the user enters for it
// in the terminal form and in the family's parameter editor, and what the
// terminal holds afterwards.

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class SimulatedFamily {
public:
    virtual ~SimulatedFamily() = default;

    // As the terminal form offers them: the driver, the terminal type (empty
    // when the driver has none) and the communication type's description.
    virtual QString driver() const = 0;
    virtual QString terminalType() const = 0;
    virtual QString commType() const = 0;
    // Where the terminal listens; 0 when the family needs no host and port.
    virtual int port() const { return 0; }
    // Parameters typed into the family's editor: the field (its key) and the value.
    virtual QList<QPair<QString, QString>> parameters() const = 0;

    // The card of the n-th person as the family's terminals read it.
    virtual QString card(int n) const = 0;
    // The terminal records a punch of the card with the operation's code in the terminal.
    virtual void punch(const QString &card, const QDateTime &when, int operationCode) = 0;
    // Punches the host has not taken away yet.
    virtual int punchesLeft() const = 0;
    // The persons (cards) the terminal holds after an upload.
    virtual int personsHeld() const = 0;
    // The terminal's clock is put wrong; clockSet() tells whether the host set
    // it since. A family without a clock answers false to hasClock().
    virtual bool hasClock() const { return true; }
    virtual void putClockWrong() {}
    virtual bool clockSet() const { return false; }
    // The terminal takes a while over each answer (a long history read lasts
    // seconds), or answers at once again; where the family can.
    virtual void answerSlowly(bool slow) { answerAfter(slow ? 10 : 0); }
    // Each answer comes so many milliseconds late; where the family can.
    virtual void answerAfter(int /*milliseconds*/) {}
    // The next confirmation of a read never reaches the terminal (which keeps
    // its records), and whether that has happened; where the family can.
    virtual void loseNextConfirmation() {}
    virtual bool confirmationLost() const { return false; }
    // The line loses, spoils, repeats and delays some answers, or none again;
    // where the family has a line.
    virtual void lineNoise(bool /*noisy*/) {}
    // The terminal's answer to a question breaks off and the line goes on
    // sending text without an end, a byte every everyMs (another device, a
    // floating RS-485 line), or no longer; where the family has such a line.
    virtual void sendsWithoutEnd(bool /*on*/, int /*everyMs*/ = 0) {}
    // The terminal answers nothing at all, or again; where the family has a line.
    virtual void silent(bool /*on*/) {}
    // The next acknowledgement of a record and every request its reader sends
    // after it are held on the line until released, then arrive in their
    // order (a reader stopped right as it acknowledged); whether one is held.
    // Where the family acknowledges records one by one.
    virtual void holdFromNextAcknowledgement(std::function<void()> /*whenHeld*/) {}
    virtual bool acknowledgementHeld() const { return false; }
    virtual void releaseHeld() {}
};

std::unique_ptr<SimulatedFamily> orvelTerminal();
std::unique_ptr<SimulatedFamily> tarnikTerminal();
// A Tarnik terminal that keeps its records in a ring (TR500), told by a counter what the host has read.
std::unique_ptr<SimulatedFamily> tarnikRingTerminal();
// The Ombrel files lie in the folder given.
std::unique_ptr<SimulatedFamily> ombrelTerminal(const QString &folder);
