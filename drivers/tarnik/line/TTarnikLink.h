#pragma once
// The transport half of a Tarnik terminal: one line (a TCP serial converter,
// RS232, or RS485 through a converter that echoes every byte and turns with
// DTR), the running check byte, fixed-width fields, acknowledgements, the
// protocol's pauses and the selection of one terminal on the line by address.
// Texts travel as single bytes of the ANSI code page; the check byte covers
// exactly the bytes on the wire.
//
// The link never sleeps by itself: every pause goes through its LineClock.

#include "LineChannel.h"
#include "LineClock.h"
#include "TTerminalInfo.h"

#include <QString>
#include <functional>
#include <memory>

namespace kvorix::tarnik {

// Communication types of the settings.
enum CommType { CommTcp = 1, CommRS232 = 2, CommRS485 = 3 };

class TTarnikLink {
public:
    TTarnikLink(const TTerminalInfo &info, const QString &terminalID, LineClock &clock);
    ~TTarnikLink();
    TTarnikLink(const TTarnikLink &) = delete;
    TTarnikLink &operator=(const TTarnikLink &) = delete;

    // The line of one communication; the link owns it until detach().
    void attach(std::unique_ptr<LineChannel> channel, int commType);
    void detach();
    bool attached() const { return m_channel != nullptr; }
    LineChannel *channel() const { return m_channel.get(); }
    int commType() const { return m_commType; }
    LineClock &clock() const { return m_clock; }
    const TTerminalInfo &info() const { return m_info; }
    const QString &terminalID() const { return m_terminalID; }
    // The settings' reader mask, which some records and commands carry.
    int readerMask() const { return m_readerMask; }
    void setReaderMask(int mask) { m_readerMask = mask; }

    // The version the terminal reported when the communication began.
    const QString &firmware() const { return m_firmware; }
    void setFirmware(const QString &version) { m_firmware = version; }

    // The terminal named in every error text while it is selected.
    const QString &currentTerminal() const { return m_currentTerminal; }
    int currentAddress() const { return m_currentAddress; }
    // Whether the terminal is selected on the line (a module exchange releases it).
    bool selected() const { return m_selected; }
    // Whether OpenLine got the line (CloseLine has something to release).
    bool lineOpen() const { return m_lineOpen; }
    void markReleased() { m_selected = false; }

    // ---- time-outs and direction ---------------------------------------
    void SetWriteTimeout(int ms);
    void SetReadTimeouts(int totalMs, int intervalMs);
    // RS485: drop DTR, the converter transmits.
    void BeginSending();
    // RS485: wait the switch delay exactly, then raise DTR, the converter receives.
    void EndSending();

    // ---- receiving (false on a time-out) --------------------------------
    // A reply of several bytes is whole within the read's total time-out (a
    // byte now and then cannot hold a read for minutes), and the host's stop
    // request is looked at between its bytes: a stop fails the reply at once.
    bool ReceiveChar(char &c);
    bool ReceiveByte(std::uint8_t &b);
    // Up to the terminator, by the deadline; a reply longer than the longest
    // the protocol has fails (a line that sends text without an end).
    bool ReceiveUntil(QByteArray &text, char terminator, bool keepTerminator);
    bool ReceiveBlock(std::uint8_t *data, int count);
    // count characters, each into the check byte; a missing one fails.
    QByteArray ReceiveChars(int count);
    // The longest reply read up to its terminator: the record counters, six
    // words of seven characters, with room to spare.
    static constexpr int kLongestReply = 64;
    // Asked between the bytes of a reply; the host's stop request.
    void setStopRequested(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }

    // ---- sending (RS485: each send is checked against its echo) ----------
    bool SendChar(char c);
    bool SendByte(std::uint8_t b);
    bool SendStr(const QByteArray &ansi);
    bool SendStr(const QString &text);
    bool SendBlock(const std::uint8_t *data, int count);

    // ---- check byte -------------------------------------------------------
    std::uint8_t checkByte() const { return m_checkByte; }
    void ResetChecksum() { m_checkByte = 0; }
    void UpdateChecksum(std::uint8_t b);
    void AddStrToChecksum(const QByteArray &ansi);

    // text cut to width (width - 1 with reserveLast), then NUL bytes up to width.
    void SendField(const QString &text, int width, bool reserveLast, bool addToCheckByte);
    // The same field as bytes, without sending (for building records).
    static QByteArray fieldBytes(const QString &text, int width, bool reserveLast);

    // ---- acknowledgements --------------------------------------------------
    bool AckFromTerminalSupported() const;
    bool AckToTerminalSupported() const;
    void ReceiveAck(char expected);
    void SendAck(char c);

    // ---- pauses --------------------------------------------------------------
    bool CommandDelays() const { return !m_info.noCommandDelays; }
    // A pause of the command protocol: only when command delays are on.
    void pause(int ms);
    // The "Send record delay", only when command delays are on.
    void recordPause() { pause(m_info.recordDelay); }
    // A pause the protocol always takes.
    void wait(int ms) { m_clock.sleep(ms); }
    void PreciseWait(int ms) { m_clock.preciseWait(ms); }

    // ---- the line ---------------------------------------------------------------
    void OpenLine();
    void CloseLine();
    // Selects the terminal again after something released it.
    void reselect();
    // Reads and drops input until the line is silent.
    void drainInput();
    // After a broken transfer: drop what is buffered and whatever still arrives.
    void purgeInput();

    // Reset of a TCP serial converter through its service port.
    void ResetConverter(const QString &host);
    void setConverterResetPort(int port) { m_converterResetPort = port; }

private:
    bool sendBytes(const QByteArray &bytes, bool textEcho);
    // One byte of a reply that must be whole by the deadline (nowMs()); false
    // when it did not come in time. A stop asked for fails.
    bool receiveByteBy(std::uint8_t &b, double deadline);
    double replyDeadline() const;
    void failWhenStopped();
    void verifyEcho(const QByteArray &sent, bool textEcho);
    void sendSelection(const QByteArray &sequence, const QString &failure);

    const TTerminalInfo &m_info;
    QString m_terminalID;
    LineClock &m_clock;
    std::unique_ptr<LineChannel> m_channel;
    int m_commType = 0;
    QString m_firmware;
    std::uint8_t m_checkByte = 0;
    QString m_currentTerminal;
    int m_currentAddress = -1;
    bool m_selected = false;
    bool m_lineOpen = false;
    int m_converterResetPort = 9999;
    int m_readerMask = 0;
    // The read time-outs last set, which a reply's deadline shortens for its last bytes.
    int m_readTotal = 0;
    int m_readInterval = 0;
    std::function<bool()> m_stopRequested;
};

} // namespace kvorix::tarnik
