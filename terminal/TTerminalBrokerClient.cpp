/*
 * Drives a terminal driver that runs behind a broker, over one socket connection with requests and
 * replies in strict turn. The constructor connects and repeats LOAD until the line is granted;
 * after that the driver methods pack their arguments into a Params container, CallDriver sends it
 * behind a CALL line and refills the same container with the answer. A failure of the protocol
 * closes the connection for good, while an error report that was read to its end, or an exception
 * raised by the driver, leaves it usable. The destructor sends UNLOAD and then EXIT.
 */
#include "TTerminalBrokerClient.h"

#include "TTerminalDriverLibrary.h"

#include "BrokerText.h"
#include "TAbstractSplash.h"
#include "TAgentStatusNotificator.h"
#include "TDriverCallsAside.h"
#include "TGConfigurationContainer.h"

#include <QScopeGuard>
#include <QThread>
#include <QtEndian>

namespace {

const QString loadingText = QStringLiteral("Načítání driveru a uzamčení linky...");
const QString abortText = QStringLiteral("Spojení se zprostředkovatelem terminálů přerušeno uživatelem!");

// The status of the load without a reporter: the reporters' splash where the
// program has windows (a window only in its window thread: the card reader
// makes its client in a thread of its own), else the same state without one.
std::unique_ptr<TAbstractSplash> loadingSplash()
{
    // The factory may be missing and may also return nothing; in both cases the headless splash
    // steps in, so the caller gets an object it can use without a test for null.
    if (const auto splash = TAgentStatusNotificator::defaultWindows().splash)
        if (std::unique_ptr<TAbstractSplash> shown = splash(loadingText, true, true))
            return shown;
    return std::make_unique<THeadlessSplash>(loadingText);
}

// Sent keys of one call.
struct Params {
    // The one container carries the arguments out and the results back, so the result getters mean
    // something only after CallDriver has returned.
    TGConfigurationContainer c;
    Params &handle(int h) { return integer("tHandle", h); }
    Params &integer(const char *key, int value)
    {
        // The key goes out exactly as written here, so a changed spelling changes the call itself.
        c.currentSetInteger(QLatin1String(key), value, true);
        return *this;
    }
    Params &text(const char *key, const QString &value)
    {
        c.currentSetString(QLatin1String(key), value, true);
        return *this;
    }
    Params &boolean(const char *key, bool value)
    {
        c.currentSetBoolean(QLatin1String(key), value, true);
        return *this;
    }
    Params &dateTime(const char *key, TDateTime value)
    {
        c.currentSetDateTime(QLatin1String(key), value, true);
        return *this;
    }
    QString resultText() const { return c.currentGetString(QStringLiteral("result")); }
    bool resultBoolean() const { return c.currentGetBoolean(QStringLiteral("result")); }
    int resultInteger() const { return c.currentGetInteger(QStringLiteral("result")); }
};

} // namespace

// Spaces are taken out of the line code because the LOAD line separates its parts by spaces: "A 1"
// is sent as "A1", otherwise the 1 would stand where the driver name begins. A time-out of zero or
// less is replaced by the default.
TTerminalBrokerClient::TTerminalBrokerClient(const QString &driverName, const QString &lineCode, const QString &host,
                                             int port, TAgentStatusNotificator *notificator, int timeoutMs,
                                             int lockedRetryPauseMs, std::function<void()> keepAnswering)
    : TTerminalDriverInterface(driverName), m_lineCode(QString(lineCode).remove(u' ')), m_notificator(notificator),
      m_timeoutMs(timeoutMs > 0 ? timeoutMs : defaultBrokerTimeoutMs), m_lockedRetryPause(lockedRetryPauseMs),
      m_keepAnswering(std::move(keepAnswering))
{
    // Each goes to the broker inside the LOAD line.
    checkBrokerRequestText(QStringLiteral("Kód linky"), m_lineCode);
    checkBrokerRequestText(QStringLiteral("Název driveru"), driverName);
    // Wrapped again so that a socket that cannot be opened is reported with the same exception
    // class as a connection that cannot be made.
    try {
        m_socket = openBrokerSocket();
    } catch (const TGException &e) {
        throw TTerminalBrokerClientException(QStringLiteral("Chyba připojení ke zprostředkovateli terminálů!\r")
                                             + e.message());
    }
    // The destructor does not run for an object whose constructor throws, so the conversation has
    // to be ended here.
    try {
        connectToBroker(host, port);
        LoadDriver();
    } catch (...) {
        // Released as on destruction: a load the broker refused or the user
        // gave up still ends the conversation with EXIT; a connection that
        // failed is only dropped.
        try {
            Disconnect();
        } catch (const TGException &) {
            // The failure of the load is the one to tell.
        }
        m_socket->abort();
        throw;
    }
}

TTerminalBrokerClient::~TTerminalBrokerClient()
{
    // UNLOAD must come first, as EXIT ends the conversation. If UNLOAD fails, EXIT is skipped and
    // only the abort below follows. The exception is caught because one that leaves a destructor
    // terminates the program.
    try {
        UnloadDriver();
        Disconnect();
    } catch (const TGException &) {
        // A broker that fails the unload is left as it is: the connection goes anyway.
    }
    m_socket->abort();
}

void TTerminalBrokerClient::connectToBroker(const QString &host, int port)
{
    // A broker that does not answer holds the connection for the time-out:
    // the caller's windows keep answering meanwhile.
    std::function<void()> whileWaiting = m_keepAnswering;
    // The notificator's windows are served only when the caller gave no function of its own.
    if (!whileWaiting && m_notificator && m_notificator->ShowsWindows())
        whileWaiting = [notificator = m_notificator] { notificator->KeepAnswering(); };
    if (!m_socket->connectToHost(host, quint16(port & 0xFFFF), m_timeoutMs, whileWaiting))
        throw TTerminalBrokerClientException(QStringLiteral("Chyba připojení ke zprostředkovateli terminálů!\r")
                                             + m_socket->device().errorString());
}

// sendBytes calls this before each request, so a client that has failed once refuses further calls
// instead of taking the rest of an old reply for a new one.
void TTerminalBrokerClient::checkUsable() const
{
    if (m_broken || !m_socket->isConnected())
        throw TTerminalBrokerClientException(
            QStringLiteral("Spojení se zprostředkovatelem terminálů bylo po chybě ukončeno a nelze jej dále použít."));
}

void TTerminalBrokerClient::breakConnection()
{
    // The flag is permanent, as no method connects again. Clearing m_driverLoaded as well keeps
    // the later UnloadDriver in the destructor from sending anything.
    m_broken = true;
    m_driverLoaded = false;
    m_socket->abort();
}

// Does not return. The callers depend on the throw and go on after the call as if the checked
// condition held.
void TTerminalBrokerClient::protocolFailure(const QString &reason)
{
    breakConnection();
    throw TTerminalBrokerClientException(QStringLiteral("Chyba komunikace se zprostředkovatelem terminálů!\r")
                                         + reason);
}

void TTerminalBrokerClient::sendBytes(const QByteArray &bytes)
{
    checkUsable();
    QElapsedTimer started;
    started.start();
    // write puts the bytes into the device's buffer; the loop below is what pushes them out.
    if (m_socket->device().write(bytes) != bytes.size())
        protocolFailure(m_socket->device().errorString());
    // The limit covers the whole request and not each step: with a limit of 10000 ms and 4000 ms
    // already used, the next wait gets 6000 ms.
    while (m_socket->device().bytesToWrite() > 0) {
        const qint64 left = m_timeoutMs - started.elapsed();
        // Two causes end up here: the time is used up, which gets its own text, or the socket
        // itself failed, which is told by the device's error text.
        if (left <= 0 || !m_socket->device().waitForBytesWritten(int(left)))
            protocolFailure(m_socket->device().bytesToWrite() > 0 && left <= 0
                                ? QStringLiteral("Zprostředkovatel nepřevzal data v časovém limitu %1 ms.").arg(m_timeoutMs)
                                : m_socket->device().errorString());
    }
}

void TTerminalBrokerClient::sendLine(const QString &line)
{
    sendBytes(line.toUtf8() + "\r\n");
}

// Returns only when there is something to read and throws in the other cases. The timer belongs to
// the caller and runs over all the waits for one reply: if the reply line took 7000 of 10000 ms,
// the length and the result share the remaining 3000.
bool TTerminalBrokerClient::waitForData(const QElapsedTimer &started)
{
    for (;;) {
        const qint64 left = m_timeoutMs - started.elapsed();
        if (left <= 0)
            protocolFailure(QStringLiteral("Zprostředkovatel neodpověděl v časovém limitu %1 ms.").arg(m_timeoutMs));
        // With a callback the wait is cut into pieces of at most kAnswerEveryMs, so that the
        // callback gets its turn in between; without one, all the remaining time is waited in one
        // go.
        const qint64 piece = m_keepAnswering ? std::min<qint64>(left, TDriverCallsAside::kAnswerEveryMs) : left;
        if (m_socket->device().waitForReadyRead(int(piece)))
            return true;
        // A piece that ran out and a closed connection both come back as false, so the connection
        // has to be tested before the wait is continued.
        if (!m_socket->isConnected())
            protocolFailure(QStringLiteral("Zprostředkovatel ukončil spojení."));
        // Without a callback the single wait already covered all the time left, so there is
        // nothing to repeat.
        if (!m_keepAnswering)
            protocolFailure(QStringLiteral("Zprostředkovatel neodpověděl v časovém limitu %1 ms.").arg(m_timeoutMs));
        m_keepAnswering();
        // The events handled meanwhile may have read the reply into the socket's buffer.
        if (m_socket->device().bytesAvailable() > 0)
            return true;
    }
}

QString TTerminalBrokerClient::readLine(const QElapsedTimer &started)
{
    // Every reply follows a request sent on a usable connection. What the
    // broker sent before it hung up is read first (the rest of an error
    // report); the close is told when nothing more is there.
    // The limit is on the line's text: the longest line may still wait for
    // the CR and LF after it.
    const QString tooLong = QStringLiteral("Řádek odpovědi zprostředkovatele je delší než %1 znaků.").arg(maxLineLength);
    while (!m_socket->device().canReadLine()) {
        // One byte above the limit may still be the CR of a permitted line. With a limit of 100,
        // 101 bytes without LF can be 100 characters and CR, but 102 cannot, so the reading stops
        // before the buffer grows further.
        if (m_socket->device().bytesAvailable() > maxLineLength + 1)
            protocolFailure(tooLong);
        waitForData(started);
    }
    // At most the text, CR and LF (the size given counts a terminating zero too).
    QByteArray line = m_socket->device().readLine(maxLineLength + 3);
    // canReadLine promised a line end, so a missing LF means that the size given to readLine cut
    // the line off.
    if (!line.endsWith('\n'))
        protocolFailure(tooLong);
    line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    // Catches a line that ends with LF alone and uses the room meant for CR: with a limit of 100,
    // 101 characters and LF pass both checks above.
    if (line.size() > maxLineLength)
        protocolFailure(tooLong);
    // Replies are ASCII; the text of an error report may come in UTF-8. What is
    // neither, and every control character, is shown as an escape.
    return visibleBrokerBytes(line);
}

// Gathers a block of known size that may arrive in several pieces. A size of zero gives an empty
// array without any wait.
QByteArray TTerminalBrokerClient::readExactly(qint64 size, const QElapsedTimer &started)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        // Waits only when the buffer is empty. Bytes that came together with the reply line are
        // already there, and the socket may not signal them again.
        if (m_socket->device().bytesAvailable() == 0)
            waitForData(started);
        // Asks just for the missing part, so whatever follows the block stays in the socket.
        bytes += m_socket->device().read(size - bytes.size());
    }
    return bytes;
}

// Upper case makes the comparison independent of the broker's spelling: "ok 12" gives OK. An empty
// line gives an empty word, which the callers treat as an unknown reply.
QString TTerminalBrokerClient::replyWord(const QString &line)
{
    return line.section(u' ', 0, 0).toUpper();
}

// Reads the lines that follow ERR up to a line with a single dot and throws them as one message;
// it does not return. After a complete report the stream stands at the start of the next reply,
// which is why the connection is kept here.
void TTerminalBrokerClient::raiseErrorReport(const QElapsedTimer &started)
{
    QStringList lines;
    qsizetype length = 0;
    for (;;) {
        // Lines that keep coming end the report at the time-out as silence does.
        if (started.elapsed() >= m_timeoutMs)
            protocolFailure(QStringLiteral("Zprostředkovatel neodpověděl v časovém limitu %1 ms.").arg(m_timeoutMs));
        const QString line = readLine(started);
        if (line == QLatin1String("."))
            break;
        // Counts the text as it will be shown, with escapes and without line ends, so this is the
        // size of the message and not of the received bytes.
        length += line.size();
        // Tested before the line is added, so a report of exactly maxErrorReportLines lines still
        // passes. Past either limit the end of the report is not looked for, and the connection
        // has to go.
        if (lines.size() >= maxErrorReportLines || length > maxErrorReportLength)
            protocolFailure(QStringLiteral("Chybové hlášení zprostředkovatele je delší než %1 řádků nebo %2 znaků:\r")
                                .arg(maxErrorReportLines)
                                .arg(maxErrorReportLength)
                            + lines.mid(0, 10).join(QStringLiteral("\r\n")));
        lines << line;
    }
    throw TTerminalBrokerClientException(QStringLiteral("Chyba sprostředkovatele!\r") + lines.join(QStringLiteral("\r\n")));
}

void TTerminalBrokerClient::raiseUnknownReply(const QString &line)
{
    // The conversation is out of step (a container may follow that reply):
    // the connection goes as after any failure of the protocol, and the
    // message is the one for a reply of no known kind.
    breakConnection();
    throw TTerminalBrokerClientException(QStringLiteral("Neznámá odpověď zprostředkovatele:\r") + line);
}

// One pause between two LOAD attempts, with a chance to give up before it. The splash is null when
// there is a notificator, so it may be used only in the branch without one.
void TTerminalBrokerClient::waitWhileLocked(TAbstractSplash *splash)
{
    if (m_notificator) {
        // A true result means that the user wants to stop. The exception leaves LoadDriver and
        // reaches the constructor, which still sends EXIT.
        if (m_notificator->StepProgress(1))
            throw TTerminalBrokerClientException(abortText);
    } else {
        splash->setTextMessage(QStringLiteral("Vzdálená lika \"%1\" uzamčena jiným klientem.\r\nČekejte...").arg(m_lineCode));
        // A thread of the client's own (the card reader's) is stopped by being
        // asked to end: the splash there has no window to press Storno on.
        if (splash->nextIteration(true) || QThread::currentThread()->isInterruptionRequested())
            throw TTerminalBrokerClientException(abortText);
    }
    // Blocks the thread, so a wish to stop made during the pause is noticed only in the next
    // round.
    QThread::msleep(ulong(m_lockedRetryPause));
}

// Repeats LOAD as long as the broker answers LOCKED. The number of rounds has no limit: the loop
// ends with OK, with a stop by the user or with an exception.
void TTerminalBrokerClient::LoadDriver()
{
    std::unique_ptr<TAbstractSplash> splash;
    if (m_notificator) {
        m_notificator->SetProgressMessage(loadingText);
        m_notificator->BeginStatusWindow(TAgentStatusNotificator::stSplashRunning, true, loadingText);
    } else {
        splash = loadingSplash();
    }
    // Closes the status window from a destructor, so that it also goes away when any step of the
    // loop throws.
    struct EndStatus {
        TAgentStatusNotificator *notificator;
        ~EndStatus()
        {
            if (notificator)
                notificator->EndStatusWindow();
        }
    } endStatus{m_notificator};
    const QString request = QStringLiteral("LOAD %1 %2").arg(m_lineCode, driverName());
    for (;;) {
        sendLine(request);
        // A new timer for each attempt: the time spent waiting for a locked line does not count
        // against the limit for a reply.
        QElapsedTimer started;
        started.start();
        const QString reply = readLine(started);
        const QString word = replyWord(reply);
        if (word == QLatin1String("OK")) {
            // From now on UnloadDriver has something to release.
            m_driverLoaded = true;
            return;
        }
        if (word == QLatin1String("LOCKED"))
            waitWhileLocked(splash.get());
        else if (word == QLatin1String("ERR"))
            raiseErrorReport(started);
        else
            raiseUnknownReply(reply);
    }
}

void TTerminalBrokerClient::UnloadDriver()
{
    // Makes the call harmless after a load that did not succeed, after an earlier unload and after
    // a broken connection.
    if (!m_driverLoaded || !connected())
        return;
    sendLine(QStringLiteral("UNLOAD"));
    QElapsedTimer started;
    started.start();
    const QString reply = readLine(started);
    const QString word = replyWord(reply);
    // The flag is cleared only on OK; after an error report the driver still counts as loaded.
    if (word == QLatin1String("OK"))
        m_driverLoaded = false;
    else if (word == QLatin1String("ERR"))
        raiseErrorReport(started);
    else
        raiseUnknownReply(reply);
}

// Says goodbye and gives the broker a short time to answer before the connection is closed. The
// answer is not read or checked, and its absence is no error.
void TTerminalBrokerClient::Disconnect()
{
    if (!connected())
        return;
    sendLine(QStringLiteral("EXIT"));
    QElapsedTimer started;
    started.start();
    // The goodbye gets at most three seconds: a time-out of 10000 ms gives 3000, one of 1000 ms
    // stays 1000.
    const int wait = std::min(3000, m_timeoutMs);
    // A line longer than allowed ends the wait too: a broker that sends on
    // without a line end is not read into memory for the whole wait.
    // The windows are served meanwhile, as in every other wait of the client.
    while (!m_socket->device().canReadLine() && m_socket->device().bytesAvailable() <= maxLineLength
           && started.elapsed() < wait && m_socket->isConnected()) {
        // The time may run out between the loop's test and this line. The minimum of 1 keeps a
        // negative value away from waitForReadyRead, where -1 means waiting without a limit.
        const qint64 left = std::max<qint64>(1, wait - started.elapsed());
        // A false result is not treated as a failure here; the loop's conditions decide whether to
        // wait again.
        if (!m_socket->device().waitForReadyRead(
                int(m_keepAnswering ? std::min<qint64>(left, TDriverCallsAside::kAnswerEveryMs) : left))
            && m_keepAnswering)
            m_keepAnswering();
    }
    m_socket->disconnectFromHost();
    m_socket->abort();
}

// One round trip: the CALL line and the serialized container go out in one send, and after an OK
// line come four bytes of length and a container of that length. On return the container holds the
// answer in place of the arguments, so a caller must take what it still needs from its own
// variables.
void TTerminalBrokerClient::CallDriver(const char *exportName, TGConfigurationContainer &container)
{
    sendBytes(QByteArray("CALL ") + exportName + "\r\n" + container.saveToByteArray());
    // Only the broker's answer is read back: a call that got none leaves
    // nothing a caller could take for one.
    container.currentClear();
    // Started after the request has been handed over, so sending and answering each have the full
    // limit. The reply line, the length and the result share this one timer.
    QElapsedTimer started;
    started.start();
    const QString reply = readLine(started);
    const QString word = replyWord(reply);
    if (word == QLatin1String("ERR"))
        raiseErrorReport(started);
    // Only OK is followed by a result. LOCKED is an answer to LOAD and counts as unknown here.
    if (word != QLatin1String("OK"))
        raiseUnknownReply(reply);
    const QByteArray lengthBytes = readExactly(4, started);
    // The most significant byte comes first: the bytes 0, 0, 1, 0 mean 256.
    const qint32 length = qFromBigEndian<qint32>(lengthBytes.constData());
    // Checked before the result is read, so that a wrong length cannot make the client wait for or
    // store more than maxResultSize. A set top bit shows as a negative number; zero is accepted.
    if (length < 0 || length > maxResultSize)
        protocolFailure(QStringLiteral("Neplatná délka výsledku volání %1: %2 bajtů.")
                            .arg(QLatin1String(exportName))
                            .arg(length));
    const QByteArray result = readExactly(length, started);
    try {
        container.currentClear();
        container.loadFromBytes(result);
    } catch (const TGException &e) {
        // A result that cannot be parsed is taken as a failure of the protocol, so the connection
        // is closed although the announced bytes were read.
        protocolFailure(QStringLiteral("Výsledek volání %1 nelze přečíst:\r").arg(QLatin1String(exportName)) + e.message());
    }
    // The broker reports OK even when the driver raised an exception; that one travels inside the
    // result. The stream is in step, so the connection stays, and the container keeps the driver's
    // other values for a caller that catches the exception.
    if (container.currentGetBooleanDefault(QStringLiteral("ExceptionRaised"), false))
        throw TTerminalBrokerClientException(
            visibleBrokerText(container.currentGetStringDefault(QStringLiteral("E.message"), QString())));
}

// For exports that need only the handle and return nothing to the caller; failures still arrive as
// exceptions from CallDriver.
void TTerminalBrokerClient::callHandle(const char *exportName, int handle)
{
    Params p;
    p.handle(handle);
    CallDriver(exportName, p.c);
}

// As callHandle, for exports that answer with a yes or no under the key "result".
bool TTerminalBrokerClient::callBoolean(const char *exportName, int handle)
{
    Params p;
    p.handle(handle);
    CallDriver(exportName, p.c);
    return p.resultBoolean();
}

QString TTerminalBrokerClient::getSupportedTypeCodeList()
{
    Params p;
    CallDriver("getSupportedTypeCodeList", p.c);
    return p.resultText();
}

QString TTerminalBrokerClient::getSupportedCommTypes(const QString &typeCode)
{
    Params p;
    p.text("typeCode", typeCode);
    CallDriver("getSupportedCommTypes", p.c);
    return p.resultText();
}

QString TTerminalBrokerClient::getSupportedCommParams(const QString &typeCode, int commType)
{
    Params p;
    p.text("typeCode", typeCode).integer("commType", commType);
    CallDriver("getSupportedCommParams", p.c);
    return p.resultText();
}

// paramsText goes both ways: it is replaced by the returned text whether the result is true or
// false, and stays as it was when the call throws.
bool TTerminalBrokerClient::editParams(QString &paramsText, const TGConfigurationContainer &settings)
{
    Params p;
    p.text("parameters", paramsText);
    // The settings get a nested context of their own, so their keys cannot collide with those of
    // the call.
    settings.currentCopyTo(*p.c.setContext(QStringLiteral("settingsCCF"), true), true);
    // The context was moved by the line above. It is set again before the call because CallDriver
    // and the result getters work on the current one.
    p.c.setContext(QString(), false);
    CallDriver("editParams", p.c);
    paramsText = p.c.currentGetString(QStringLiteral("parameters"));
    return p.resultBoolean();
}

// Returns the handle that the other methods expect. The settings are passed in a nested context,
// as in editParams.
int TTerminalBrokerClient::registerTerminal(const QString &terminalID, const TGConfigurationContainer &settings)
{
    Params p;
    p.text("terminalID", terminalID);
    settings.currentCopyTo(*p.c.setContext(QStringLiteral("settingsCCF"), true), true);
    p.c.setContext(QString(), false);
    CallDriver("registerTerminal", p.c);
    const int handle = p.resultInteger();
    // The driver answers -1 for a terminal it did not register, here as on the library's road.
    if (handle == -1)
        throw TTerminalBrokerClientException(
            QStringLiteral("Chyba při registeraci terminálu: '%1' v driveru!\r").arg(terminalID));
    // Kept so that historyRedelivery can register the same terminal a second time, in a local
    // driver. The settings are stored as bytes and so do not depend on the caller's object; a
    // handle that comes again replaces the old entry.
    m_registered[handle] = {terminalID, settings.saveToByteArray()};
    return handle;
}

void TTerminalBrokerClient::unRegisterTerminal(int handle)
{
    // Removed before the call, so the entry is gone even when the driver or the broker fails it.
    m_registered.erase(handle);
    callHandle("unRegisterTerminal", handle);
}

// Finds the answer without the broker: it opens the driver through TTerminalDriverLibrary,
// registers the terminal there with the remembered settings and asks that registration. An unknown
// handle and any TGException on the way give WholeTransfer.
THistoryRedelivery TTerminalBrokerClient::historyRedelivery(int handle)
{
    const auto registered = m_registered.find(handle);
    if (registered == m_registered.end())
        return THistoryRedelivery::WholeTransfer;
    try {
        TTerminalDriverLibrary local(driverName());
        TGConfigurationContainer settings;
        settings.loadFromBytes(registered->second.settings);
        const int localHandle = local.registerTerminal(registered->second.id, settings);
        // Declared after the library object and so destroyed before it: the terminal is
        // unregistered while the library still exists, also when the question throws. The inner
        // catch is needed because the guard runs in a destructor.
        const auto unregister = qScopeGuard([&] {
            try {
                local.unRegisterTerminal(localHandle);
            } catch (const TGException &) {
                // The registration goes with the library; the rule was asked of it either way.
            }
        });
        return local.historyRedelivery(localHandle);
    } catch (const TGException &) {
        return THistoryRedelivery::WholeTransfer;
    }
}

QString TTerminalBrokerClient::getLastErrorMsg(int handle)
{
    Params p;
    p.handle(handle);
    CallDriver("getLastErrorMsg", p.c);
    return p.resultText();
}

void TTerminalBrokerClient::beginCommunication(int handle, int reason, const QString &connectionString)
{
    Params p;
    p.handle(handle).integer("reason", reason).text("connectionString", connectionString);
    CallDriver("beginCommunication", p.c);
}

void TTerminalBrokerClient::endCommunication(int handle) { callHandle("endCommunication", handle); }

QString TTerminalBrokerClient::testOfConnection(int handle)
{
    Params p;
    p.handle(handle);
    CallDriver("testOfConnection", p.c);
    return p.resultText();
}

// timeoutMS goes to the driver only. The wait for the reply is still limited by m_timeoutMs, so a
// driver that takes longer than that ends in a broken connection.
QString TTerminalBrokerClient::readCurrentKeyID(int handle, int timeoutMS, bool showSplash)
{
    Params p;
    p.handle(handle).integer("timeoutMS", timeoutMS).boolean("showSplash", showSplash);
    CallDriver("readCurrentKeyID", p.c);
    return p.resultText();
}

void TTerminalBrokerClient::sendCurrentDateTime(int handle, TDateTime dateTime)
{
    Params p;
    p.handle(handle).dateTime("dateTime", dateTime);
    CallDriver("sendCurrentDateTime", p.c);
}

void TTerminalBrokerClient::sendTerminalSetting(int handle, const QString &name)
{
    Params p;
    p.handle(handle).text("name", name);
    CallDriver("sendTerminalSetting", p.c);
}

bool TTerminalBrokerClient::operationsAreSupported(int handle) { return callBoolean("operationsAreSupported", handle); }

void TTerminalBrokerClient::beginOfOperationsSending(int handle, int count)
{
    Params p;
    p.handle(handle).integer("count", count);
    CallDriver("beginOfOperationsSending", p.c);
}

void TTerminalBrokerClient::sendOperation(int handle, const QString &operationID, const QString &operationName,
                                          int unlock, bool last)
{
    Params p;
    // The last item is marked by the caller; the client neither counts the items nor compares them
    // with the count announced at the beginning.
    p.handle(handle).text("operationID", operationID).text("operationName", operationName).integer("unlock", unlock)
        .boolean("last", last);
    CallDriver("sendOperation", p.c);
}

void TTerminalBrokerClient::endOfOperationsSending(int handle) { callHandle("endOfOperationsSending", handle); }

bool TTerminalBrokerClient::defaultOperationTimesAreSupported(int handle)
{
    return callBoolean("defaultOperationTimesAreSupported", handle);
}

void TTerminalBrokerClient::beginOfDefaultOperationTimesSending(int handle, int count)
{
    Params p;
    p.handle(handle).integer("count", count);
    CallDriver("beginOfDefaultOperationTimesSending", p.c);
}

void TTerminalBrokerClient::sendDefaultOperationTime(int handle, const QString &operationID, TDateTime timeFrom,
                                                     TDateTime timeTo, int relayMask, bool last)
{
    Params p;
    p.handle(handle).text("operationID", operationID).dateTime("timeFrom", timeFrom).dateTime("timeTo", timeTo)
        .integer("relayMask", relayMask).boolean("last", last);
    CallDriver("sendDefaultOperationTime", p.c);
}

void TTerminalBrokerClient::endOfDefaultOperationTimesSending(int handle)
{
    callHandle("endOfDefaultOperationTimesSending", handle);
}

// Common body of the four user list questions. The flags are sent as false and read back as the
// driver left them. withSaldo and withTemplate say whether the export has that flag at all; when
// it has not, the key is neither sent nor read.
TUserListSupport TTerminalBrokerClient::callUserList(const char *exportName, int handle, bool withSaldo,
                                                     bool withTemplate)
{
    Params p;
    p.handle(handle).boolean("onlyUsersWithAccAccordingToCurrTime", false);
    if (withSaldo)
        p.boolean("saldoRequired", false);
    if (withTemplate)
        p.boolean("templateRequired", false);
    p.boolean("accessPlansRequired", false).boolean("addUsersFromSubterminals", false);
    CallDriver(exportName, p.c);
    // A flag that was not asked for keeps the value that TUserListSupport starts with. The others
    // are read even when supported is false.
    TUserListSupport s;
    s.supported = p.resultBoolean();
    s.onlyUsersWithAccAccordingToCurrTime = p.c.currentGetBoolean(QStringLiteral("onlyUsersWithAccAccordingToCurrTime"));
    if (withSaldo)
        s.saldoRequired = p.c.currentGetBoolean(QStringLiteral("saldoRequired"));
    if (withTemplate)
        s.templateRequired = p.c.currentGetBoolean(QStringLiteral("templateRequired"));
    s.accessPlansRequired = p.c.currentGetBoolean(QStringLiteral("accessPlansRequired"));
    s.addUsersFromSubterminals = p.c.currentGetBoolean(QStringLiteral("addUsersFromSubterminals"));
    return s;
}

TUserListSupport TTerminalBrokerClient::userInformaitonsAreSupported(int handle)
{
    return callUserList("userInformaitonsAreSupported", handle, true, true);
}

TUserListSupport TTerminalBrokerClient::unlockRestrictionInformaitonsAreSupported(int handle)
{
    return callUserList("unlockRestrictionInformaitonsAreSupported", handle, true, true);
}

// This export has no saldoRequired flag, so only the template flag takes part.
TUserListSupport TTerminalBrokerClient::saldoIsSupported(int handle)
{
    return callUserList("saldoIsSupported", handle, false, true);
}

// The reverse of saldoIsSupported: the saldo flag takes part and templateRequired is left out.
TUserListSupport TTerminalBrokerClient::templatesAreSupported(int handle)
{
    return callUserList("templatesAreSupported", handle, true, false);
}

void TTerminalBrokerClient::beginOfUserInfoSending(int handle, int infoType, int count)
{
    Params p;
    p.handle(handle).integer("infoType", infoType).integer("count", count);
    CallDriver("beginOfUserInfoSending", p.c);
}

void TTerminalBrokerClient::sendUserInfo(int handle, const TUserInfoRecord &user, bool last)
{
    // Done before anything is sent: if it throws, the broker has seen nothing of this user and the
    // conversation stays in step.
    checkTemplateSize(user);
    Params p;
    p.handle(handle).text("keyID", user.keyID).text("privateNumber", user.privateNumber).text("lastName", user.lastName)
        .text("firstName", user.firstName).text("pin", user.pin).integer("relayAccessMask", user.relayAccessMask)
        .integer("relayFullAccessMask", user.relayFullAccessMask).boolean("fullAccess", user.fullAccess)
        .text("accessPlanList", user.accessPlanList).dateTime("saldo", user.saldo)
        .text("extendedSaldo", user.extendedSaldo).boolean("last", last);
    // A user without a template is sent without the key, not with an empty object.
    if (!user.templateBytes.isEmpty())
        p.c.currentSetBinaryObject(QStringLiteral("templateStream"), user.templateBytes, true);
    CallDriver("sendUserInfo", p.c);
}

void TTerminalBrokerClient::endOfUserInfoSending(int handle) { callHandle("endOfUserInfoSending", handle); }

void TTerminalBrokerClient::beginOfAccessPlansSending(int handle, int count)
{
    Params p;
    p.handle(handle).integer("count", count);
    CallDriver("beginOfAccessPlansSending", p.c);
}

void TTerminalBrokerClient::sendAccessPlan(int handle, int index, TDateTime timeFrom, TDateTime timeTo,
                                           int weekDayMask, int readerMask, bool last)
{
    Params p;
    p.handle(handle).integer("index", index).dateTime("timeFrom", timeFrom).dateTime("timeTo", timeTo)
        .integer("weekDayMask", weekDayMask).integer("readerMask", readerMask).boolean("last", last);
    CallDriver("sendAccessPlan", p.c);
}

void TTerminalBrokerClient::endOfAccessPlansSending(int handle) { callHandle("endOfAccessPlansSending", handle); }

bool TTerminalBrokerClient::permanentRelayClosuresSupported(int handle)
{
    return callBoolean("permanentRelayClosuresSupported", handle);
}

void TTerminalBrokerClient::beginOfPermanentRelayClosureSending(int handle, int count)
{
    Params p;
    p.handle(handle).integer("count", count);
    CallDriver("beginOfPermanentRelayClosureSending", p.c);
}

void TTerminalBrokerClient::sendPermanentRelayClosure(int handle, int relayMask, TDateTime timeFrom,
                                                      TDateTime timeTo, int weekDayMask, bool last)
{
    Params p;
    p.handle(handle).integer("relayMask", relayMask).dateTime("timeFrom", timeFrom).dateTime("timeTo", timeTo)
        .integer("weekDayMask", weekDayMask).boolean("last", last);
    CallDriver("sendPermanentRelayClosure", p.c);
}

void TTerminalBrokerClient::endOfPermanentRelayClosureSending(int handle)
{
    callHandle("endOfPermanentRelayClosureSending", handle);
}

bool TTerminalBrokerClient::LOGMessagesSupported(int handle) { return callBoolean("LOGMessagesSupported", handle); }

// threadedWriting carries the caller's value to the driver and the driver's answer back; it is
// unchanged when the call throws.
int TTerminalBrokerClient::beginLOGMessagesReceiving(int handle, bool &threadedWriting)
{
    Params p;
    p.handle(handle).boolean("threadedWriting", threadedWriting);
    CallDriver("beginLOGMessagesReceiving", p.c);
    threadedWriting = p.c.currentGetBoolean(QStringLiteral("threadedWriting"));
    return p.resultInteger();
}

// The fields of the message are sent with their present values and replaced by the driver's, even
// when the result is false. An exception leaves the message as it was.
bool TTerminalBrokerClient::receiveLOGMessage(int handle, TLogMessage &message)
{
    Params p;
    p.handle(handle).text("inTerminalID", message.inTerminalID).text("description", message.description)
        .text("category", message.category).text("comment", message.comment);
    CallDriver("receiveLOGMessage", p.c);
    message.inTerminalID = p.c.currentGetString(QStringLiteral("inTerminalID"));
    message.description = p.c.currentGetString(QStringLiteral("description"));
    message.category = p.c.currentGetString(QStringLiteral("category"));
    message.comment = p.c.currentGetString(QStringLiteral("comment"));
    return p.resultBoolean();
}

void TTerminalBrokerClient::endLOGMessagesReceiving(int handle) { callHandle("endLOGMessagesReceiving", handle); }

bool TTerminalBrokerClient::historyReceivingSupported(int handle)
{
    return callBoolean("historyReceivingSupported", handle);
}

// Treats threadedWriting in the same way as beginLOGMessagesReceiving.
int TTerminalBrokerClient::beginHistoryReceiving(int handle, bool &threadedWriting)
{
    Params p;
    p.handle(handle).boolean("threadedWriting", threadedWriting);
    CallDriver("beginHistoryReceiving", p.c);
    threadedWriting = p.c.currentGetBoolean(QStringLiteral("threadedWriting"));
    return p.resultInteger();
}

// The record is overwritten only after a call without an exception, so a failed read leaves the
// caller's values in place. afterErrorCanContinue is set on both ways out, because the caller
// needs it most when the read fails.
bool TTerminalBrokerClient::receiveOfHistoryRecord(int handle, THistoryRecord &record, bool &afterErrorCanContinue)
{
    Params p;
    p.handle(handle).text("inTerminalID", record.inTerminalID).text("keyID", record.keyID)
        .text("operationID", record.operationID).dateTime("timeStamp", record.timeStamp)
        .boolean("afterErrorCanContinue", afterErrorCanContinue);
    try {
        // When the driver raised the exception, its answer is already loaded into the container,
        // so the flag can still be read in the handler.
        CallDriver("receiveOfHistoryRecord", p.c);
    } catch (...) {
        // The driver's answer when one came; without it the read cannot go
        // on (the connection is gone, or the broker failed the call).
        afterErrorCanContinue = p.c.currentGetBooleanDefault(QStringLiteral("afterErrorCanContinue"), false);
        // Passed on unchanged; the handler exists only to set the flag for the caller.
        throw;
    }
    afterErrorCanContinue = p.c.currentGetBoolean(QStringLiteral("afterErrorCanContinue"));
    record.inTerminalID = p.c.currentGetString(QStringLiteral("inTerminalID"));
    record.keyID = p.c.currentGetString(QStringLiteral("keyID"));
    record.operationID = p.c.currentGetString(QStringLiteral("operationID"));
    record.timeStamp = p.c.currentGetDateTime(QStringLiteral("timeStamp"));
    return p.resultBoolean();
}

void TTerminalBrokerClient::endHistoryReceiving(int handle) { callHandle("endHistoryReceiving", handle); }
