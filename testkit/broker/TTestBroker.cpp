/*
 * Serves a line-based broker protocol on the loopback interface and can spoil a chosen reply on
 * request. The accept thread starts one serve() thread per client; that thread reads commands,
 * loads a driver library on LOAD and passes each CALL through runCall() to an export of the
 * driver. Parameters and results travel as saved containers. The maps, lists and fault settings
 * shared by these threads and the calling test are guarded by m_lock, while a Connection belongs
 * to its own thread. The destructor stops the accept thread first and the clients after it.
 */
#include "TTestBroker.h"

#include "DriverExports.h"
#include "ProgramFolder.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvorix::testkit {

namespace {

// The pointer leads into the string's own buffer. A temporary passed here lives until the end of
// the full expression, long enough for a driver call in the same statement but not for a pointer
// kept beyond it.
const char16_t *u16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

// Reads up to the first zero unit, so the buffer must hold one.
QString fromBuffer(const std::vector<char16_t> &buffer) { return QString::fromUtf16(buffer.data()); }

// One send may take only part of the bytes, so the loop goes on from what was taken: of 10000
// bytes with 4000 accepted, the next call offers the remaining 6000. MSG_NOSIGNAL makes a closed
// peer an error here instead of a SIGPIPE that would end the process.
bool sendAll(int socket, const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The driver library a connection loaded, with its exports found by name.
class Driver {
public:
    // The name becomes part of a path, so one with a slash, dot or space is refused before dlopen
    // sees it. When the constructor throws, the destructor does not run, so dlclose is not called
    // with a null library.
    explicit Driver(const QString &name)
    {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
        if (!plain.match(name).hasMatch())
            throw std::runtime_error("driver name refused");
        const QString file = programFolder() + QStringLiteral("/drivers/") + name + QStringLiteral(".so");
        // RTLD_NOW reports an unresolved symbol here instead of in the middle of a later call.
        // RTLD_LOCAL keeps the exports out of the global scope, where drivers exporting the same
        // names would get in each other's way.
        m_library = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_library)
            throw std::runtime_error(dlerror());
    }
    ~Driver() { dlclose(m_library); }
    template <class F>
    F find(const char *name) const
    {
        // A missing export throws, and serve() turns that into an ExceptionRaised answer, so the
        // conversation goes on.
        void *symbol = dlsym(m_library, name);
        if (!symbol)
            throw std::runtime_error(std::string("missing export ") + name);
        return reinterpret_cast<F>(symbol);
    }

private:
    void *m_library = nullptr;
};

// Takes the function's type from its declaration and its name from the same word, so the two
// cannot differ. It needs a variable called driver in scope.
#define EXPORT(name) driver.find<decltype(&::name)>(#name)

QString lastError(const Driver &driver, int handle)
{
    std::vector<char16_t> text(4097, u'\0');
    EXPORT(getLastErrorMsg)(handle, text.data());
    return fromBuffer(text);
}

// Runs one call: the keys of p in, the result keys into r. A driver answer of
// 0 becomes ExceptionRaised with the driver's text.
void runCall(const Driver &driver, const QString &name, const TGConfigurationContainer &p, TGConfigurationContainer &r)
{
    // Short readers of the parameters by type. A true boolean goes to the driver as -1 and a false
    // one as 0; on the way back setBool takes any nonzero value as true.
    auto s = [&p](const char *key) { return p.currentGetString(QLatin1String(key)); };
    auto i = [&p](const char *key) { return p.currentGetInteger(QLatin1String(key)); };
    auto b = [&p](const char *key) { return p.currentGetBoolean(QLatin1String(key)) ? -1 : 0; };
    auto d = [&p](const char *key) { return p.currentGetDateTime(QLatin1String(key)); };
    // Calls made before a terminal is registered carry no handle and get 0.
    const int h = p.currentGetIntegerDefault(QStringLiteral("tHandle"), 0);
    // The argument is the finished driver call, so the error text is asked for right after the
    // failure and with the same handle.
    auto answer = [&](std::int32_t result) {
        if (result == 0) {
            r.currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
            r.currentSetString(QStringLiteral("E.message"), lastError(driver, h), true);
        }
    };
    auto setBool = [&r](const char *key, std::int32_t v) { r.currentSetBoolean(QLatin1String(key), v != 0, true); };
    auto setText = [&r](const char *key, const std::vector<char16_t> &v) {
        r.currentSetString(QLatin1String(key), fromBuffer(v), true);
    };
    // Output buffers shared by the branches. They start zero-filled, so a driver that writes
    // nothing yields an empty text. The branches copy the outputs to r even after a failed call,
    // beside ExceptionRaised.
    std::vector<char16_t> t1(2049, 0), t2(4097, 0), t3(257, 0), t4(257, 0), t5(257, 0);

    if (name == u"getSupportedTypeCodeList") {
        EXPORT(getSupportedTypeCodeList)(t1.data());
        setText("result", t1);
    } else if (name == u"getSupportedCommTypes") {
        EXPORT(getSupportedCommTypes)(u16(s("typeCode")), t1.data());
        setText("result", t1);
    } else if (name == u"getSupportedCommParams") {
        EXPORT(getSupportedCommParams)(u16(s("typeCode")), i("commType"), t1.data());
        setText("result", t1);
    } else if (name == u"editParams" || name == u"registerTerminal") {
        // The settings are optional: without them the driver gets an empty stream of size 0.
        TGConfigurationContainer *settings = p.currentFindElement(QStringLiteral("settingsCCF"));
        const QByteArray stream = settings ? settings->saveToByteArray() : QByteArray();
        if (name == u"editParams") {
            // t1 is both input and output here. At most 2048 units are copied into its 2049 zeros,
            // which leaves a terminator even for the longest text.
            const QString params = s("parameters").left(2048);
            std::copy_n(u16(params), params.size(), t1.begin());
            setBool("result", EXPORT(editParams)(stream.constData(), std::int32_t(stream.size()), t1.data()));
            setText("parameters", t1);
        } else {
            // Failure is -1 here, not 0, and there is no handle to ask for the last error, so the
            // driver writes the message straight into t2. ExceptionRaised stays unset.
            const std::int32_t handle =
                EXPORT(registerTerminal)(u16(s("terminalID")), stream.constData(), std::int32_t(stream.size()), t2.data());
            r.currentSetInteger(QStringLiteral("result"), handle, true);
            if (handle == -1)
                setText("E.message", t2);
        }
    } else if (name == u"unRegisterTerminal") {
        answer(EXPORT(unRegisterTerminal)(h));
    } else if (name == u"getLastErrorMsg") {
        r.currentSetString(QStringLiteral("result"), lastError(driver, h), true);
    } else if (name == u"beginCommunication") {
        answer(EXPORT(beginCommunication)(h, i("reason"), u16(s("connectionString"))));
    } else if (name == u"endCommunication") {
        answer(EXPORT(endCommunication)(h));
    } else if (name == u"testOfConnection") {
        answer(EXPORT(testOfConnection)(h, t2.data()));
        setText("result", t2);
    } else if (name == u"readCurrentKeyID") {
        answer(EXPORT(readCurrentKeyID)(h, i("timeoutMS"), b("showSplash"), t3.data()));
        setText("result", t3);
    } else if (name == u"sendCurrentDateTime") {
        answer(EXPORT(sendCurrentDateTime)(h, d("dateTime")));
    } else if (name == u"sendTerminalSetting") {
        answer(EXPORT(sendTerminalSetting)(h, u16(s("name"))));
    } else if (name == u"operationsAreSupported" || name == u"defaultOperationTimesAreSupported"
               || name == u"permanentRelayClosuresSupported" || name == u"LOGMessagesSupported"
               || name == u"historyReceivingSupported") {
        // Two answers are kept apart: the return value tells whether the call succeeded, and the
        // output parameter whether the feature is supported. A plain "no" is therefore not an
        // exception.
        std::int32_t result = 0;
        // These exports share one signature, so the requested name is looked up directly; the
        // comparisons above limit it to the listed ones.
        answer(driver.find<std::int32_t (*)(std::int32_t, std::int32_t *)>(name.toLatin1().constData())(h, &result));
        setBool("result", result);
    } else if (name == u"beginOfOperationsSending" || name == u"beginOfDefaultOperationTimesSending"
               || name == u"beginOfAccessPlansSending" || name == u"beginOfPermanentRelayClosureSending") {
        answer(driver.find<std::int32_t (*)(std::int32_t, std::int32_t)>(name.toLatin1().constData())(h, i("count")));
    } else if (name == u"endOfOperationsSending" || name == u"endOfDefaultOperationTimesSending"
               || name == u"endOfUserInfoSending" || name == u"endOfAccessPlansSending"
               || name == u"endOfPermanentRelayClosureSending" || name == u"endLOGMessagesReceiving"
               || name == u"endHistoryReceiving") {
        answer(driver.find<std::int32_t (*)(std::int32_t)>(name.toLatin1().constData())(h));
    } else if (name == u"sendOperation") {
        answer(EXPORT(sendOperation)(h, u16(s("operationID")), u16(s("operationName")), i("unlock"), b("last")));
    } else if (name == u"sendDefaultOperationTime") {
        answer(EXPORT(sendDefaultOperationTime)(h, u16(s("operationID")), d("timeFrom"), d("timeTo"), i("relayMask"),
                                                b("last")));
    } else if (name == u"userInformaitonsAreSupported" || name == u"unlockRestrictionInformaitonsAreSupported") {
        // The two exports must have the same type for this choice to compile, and both fill the
        // six values in the order of the keys below.
        std::int32_t v[6] = {};
        auto query = name == u"userInformaitonsAreSupported" ? EXPORT(userInformaitonsAreSupported)
                                                             : EXPORT(unlockRestrictionInformaitonsAreSupported);
        answer(query(h, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]));
        setBool("result", v[0]);
        setBool("onlyUsersWithAccAccordingToCurrTime", v[1]);
        setBool("saldoRequired", v[2]);
        setBool("templateRequired", v[3]);
        setBool("accessPlansRequired", v[4]);
        setBool("addUsersFromSubterminals", v[5]);
    } else if (name == u"saldoIsSupported" || name == u"templatesAreSupported") {
        std::int32_t v[5] = {};
        const bool saldo = name == u"saldoIsSupported";
        answer((saldo ? EXPORT(saldoIsSupported) : EXPORT(templatesAreSupported))(h, &v[0], &v[1], &v[2], &v[3], &v[4]));
        setBool("result", v[0]);
        setBool("onlyUsersWithAccAccordingToCurrTime", v[1]);
        // The third value means the other kind of data: a saldo query reports whether templates
        // are needed too, and a template query whether the saldo is.
        setBool(saldo ? "templateRequired" : "saldoRequired", v[2]);
        setBool("accessPlansRequired", v[3]);
        setBool("addUsersFromSubterminals", v[4]);
    } else if (name == u"beginOfUserInfoSending") {
        answer(EXPORT(beginOfUserInfoSending)(h, i("infoType"), i("count")));
    } else if (name == u"sendUserInfo") {
        // Held in a variable because the call takes its address and its size separately.
        const QByteArray templ = p.currentGetBinaryObjectDefault(QStringLiteral("templateStream"));
        answer(EXPORT(sendUserInfo)(h, u16(s("keyID")), u16(s("privateNumber")), u16(s("lastName")),
                                    u16(s("firstName")), u16(s("pin")), i("relayAccessMask"), i("relayFullAccessMask"),
                                    b("fullAccess"), u16(s("accessPlanList")), d("saldo"), u16(s("extendedSaldo")),
                                    templ.constData(), std::int32_t(templ.size()), b("last")));
    } else if (name == u"sendAccessPlan") {
        answer(EXPORT(sendAccessPlan)(h, i("index"), d("timeFrom"), d("timeTo"), i("weekDayMask"), i("readerMask"),
                                      b("last")));
    } else if (name == u"sendPermanentRelayClosure") {
        answer(EXPORT(sendPermanentRelayClosure)(h, i("relayMask"), d("timeFrom"), d("timeTo"), i("weekDayMask"),
                                                 b("last")));
    } else if (name == u"beginLOGMessagesReceiving" || name == u"beginHistoryReceiving") {
        // The driver receives the caller's wish for threaded writing and may change it, so the
        // value is sent back with the count.
        std::int32_t count = 0, threaded = b("threadedWriting");
        answer((name == u"beginHistoryReceiving" ? EXPORT(beginHistoryReceiving)
                                                  : EXPORT(beginLOGMessagesReceiving))(h, &count, &threaded));
        r.currentSetInteger(QStringLiteral("result"), count, true);
        setBool("threadedWriting", threaded);
    } else if (name == u"receiveLOGMessage") {
        std::int32_t last = 0;
        answer(EXPORT(receiveLOGMessage)(h, t3.data(), t4.data(), t5.data(), t2.data(), &last));
        setText("inTerminalID", t3);
        setText("description", t4);
        setText("category", t5);
        setText("comment", t2);
        setBool("result", last);
    } else if (name == u"receiveOfHistoryRecord") {
        // The time stamp and the continue flag go in with the caller's values and come back as the
        // driver left them. The returned "result" is the last-record flag, not the success of the
        // call.
        std::int32_t canContinue = b("afterErrorCanContinue"), last = 0;
        double stamp = d("timeStamp");
        answer(EXPORT(receiveOfHistoryRecord)(h, t3.data(), t4.data(), t5.data(), &stamp, &canContinue, &last));
        setText("inTerminalID", t3);
        setText("keyID", t4);
        setText("operationID", t5);
        r.currentSetDateTime(QStringLiteral("timeStamp"), stamp, true);
        setBool("afterErrorCanContinue", canContinue);
        setBool("result", last);
    } else {
        // An unknown function gets an ordinary result container with an exception in it, not an
        // ERR reply.
        r.currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
        r.currentSetString(QStringLiteral("E.message"), QStringLiteral("Neznámá funkce driveru: %1").arg(name), true);
    }
}

#undef EXPORT

} // namespace

// One client's conversation: its socket, what it sent ahead, its driver.
struct TTestBroker::Connection {
    // The struct does not own the descriptor; serve() closes it.
    int socket;
    // Bytes received and not yet used. readLine() and readContainer() share it, because one recv
    // may bring a CALL line together with the start of its container.
    QByteArray input;
    std::unique_ptr<Driver> driver;
    // The line claimed by LOAD, empty while none is held.
    QString line;

    // Waits for more bytes; false when the client has gone.
    bool receive()
    {
        char chunk[4096];
        const ssize_t n = ::recv(socket, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        input.append(chunk, n);
        return true;
    }
    // Takes one line out of the input and leaves the rest: "UNLOAD\r\nEXIT" gives "UNLOAD" and
    // keeps "EXIT" until its newline arrives.
    bool readLine(QString &text)
    {
        for (;;) {
            const qsizetype end = input.indexOf('\n');
            if (end >= 0) {
                QByteArray bytes = input.left(end);
                input.remove(0, end + 1);
                if (bytes.endsWith('\r'))
                    bytes.chop(1);
                text = QString::fromLatin1(bytes);
                return true;
            }
            if (!receive())
                return false;
        }
    }
    // The parameter container: the bytes that make one saved container.
    bool readContainer(TGConfigurationContainer &container)
    {
        // The request container has no length before it, so its end is found by loading it. An
        // exception is taken to mean that bytes are still to come, and loading starts again from
        // the first byte once more have arrived. After success exactly the bytes that were read
        // are removed, which keeps a following command.
        for (;;) {
            QBuffer buffer(&input);
            buffer.open(QIODevice::ReadOnly);
            try {
                container.loadFromStream(buffer);
                input.remove(0, buffer.pos());
                return true;
            } catch (const TGException &) {
                if (!receive())
                    return false;
            }
        }
    }
};

// The port is left at 0, so the system picks a free one and getsockname tells which. On failure
// the answer is -1 and *port is unchanged.
int listenOnLoopback(int backlog, int *port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), size) != 0
        || ::listen(listener, backlog) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
        if (listener >= 0)
            ::close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

TTestBroker::TTestBroker()
{
    m_listener = listenOnLoopback(8, &m_port);
    if (m_listener < 0)
        throw std::runtime_error("the test broker cannot listen");
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("the test broker cannot make its pipe");
    // Started last, because the loop uses the listener and the pipe at once.
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The order matters. Once the accept thread is joined, no new client can appear; shutting the
// sockets down then wakes threads blocked in recv. The clients are joined without m_lock, since
// serve() needs it to finish.
TTestBroker::~TTestBroker()
{
    m_stopping = true;
    // The accept loop polls without a timeout, so it takes this byte to wake it.
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], "x", 1);
    m_acceptThread.join();
    {
        std::lock_guard lock(m_lock);
        for (int socket : m_clientSockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (std::thread &client : m_clients)
        client.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// The fault strikes once, after the given number of matching requests have passed: with after = 2
// the third one is hit. An empty "on" matches any LOAD or CALL.
void TTestBroker::setFault(Fault fault, const QString &on, int after)
{
    std::lock_guard lock(m_lock);
    m_fault = fault;
    m_faultOn = on;
    m_faultAfter = after;
}

// The line is given without its ending, which serve() adds. It replaces the OK of LOAD, CALL and
// UNLOAD, but not that of EXIT or of the spoiled replies.
void TTestBroker::setOkReply(const QByteArray &line)
{
    std::lock_guard lock(m_lock);
    m_ok = line;
}

// Gives the parameters of the latest CALL of that name on any connection, saved anew from the
// parsed container, or an empty array if there was none.
QByteArray TTestBroker::lastParameters(const QString &exportName) const
{
    std::lock_guard lock(m_lock);
    auto it = m_lastParameters.find(exportName);
    return it == m_lastParameters.end() ? QByteArray() : it->second;
}

QStringList TTestBroker::lines() const
{
    std::lock_guard lock(m_lock);
    return m_lines;
}

void TTestBroker::acceptLoop()
{
    for (;;) {
        // Built anew on each pass, so after an interrupted poll both revents are 0 and the loop
        // simply waits again.
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (m_stopping || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        ++m_connections;
        std::lock_guard lock(m_lock);
        // Recorded before the thread starts, so serve() finds the socket in the list when it
        // removes it at its end.
        m_clientSockets.push_back(socket);
        m_clients.emplace_back([this, socket] { serve(socket); });
    }
}

// Decides whether this request is the one to spoil. Requests that do not match leave the countdown
// alone, and a fault that is handed out is cleared, so just one request gets it.
bool TTestBroker::takeFault(const QString &request, Fault &fault)
{
    std::lock_guard lock(m_lock);
    if (m_fault == Fault::None || (!m_faultOn.isEmpty() && m_faultOn != request))
        return false;
    if (m_faultAfter > 0) {
        --m_faultAfter;
        return false;
    }
    fault = m_fault;
    m_fault = Fault::None;
    return true;
}

void TTestBroker::serve(int socket)
{
    Connection c{socket, {}, nullptr, {}};
    auto reply = [&c](const QByteArray &bytes) { return sendAll(c.socket, bytes); };
    auto ok = [this] {
        std::lock_guard lock(m_lock);
        return m_ok + "\r\n";
    };
    // Gives the line up only if this connection still holds it, so an entry of another client
    // stays. Calling it with no line held does no harm.
    auto releaseLine = [this, &c] {
        std::lock_guard lock(m_lock);
        auto it = m_lineHolders.find(c.line);
        if (it != m_lineHolders.end() && it->second == c.socket)
            m_lineHolders.erase(it);
        c.line.clear();
    };
    // Answers a fault instead of the reply; false when the conversation ends.
    auto misbehave = [&](Fault fault) {
        switch (fault) {
        case Fault::Stall: {
            // Waits in steps of 50 ms to notice m_stopping. It also ends when the client sends
            // something or closes, as poll then no longer returns 0.
            pollfd fd{c.socket, POLLIN, 0};
            while (!m_stopping && ::poll(&fd, 1, 50) == 0) {
            }
            return false;
        }
        case Fault::GarbageLine: reply("%%%GARBAGE%%%\r\n"); return true;
        case Fault::GarbageContainer: {
            QByteArray bytes("OK\r\n");
            const QByteArray junk("\x7f\x7f\x7f\x7f\x7f\x7f\x7f\x7f", 8);
            // The announced length, 8, matches the junk that follows, so only the content is
            // wrong. The sizes are given explicitly because the zero bytes would otherwise end the
            // literal.
            bytes += QByteArray("\0\0\0\x08", 4) + junk;
            reply(bytes);
            return true;
        }
        // Read as a signed big-endian number the length is -5; no content follows.
        case Fault::NegativeLength: reply(QByteArray("OK\r\n\xff\xff\xff\xfb", 8)); return true;
        // Announces 2147483647 bytes, the largest signed 32-bit length, and sends none.
        case Fault::HugeLength: reply(QByteArray("OK\r\n\x7f\xff\xff\xff", 8)); return true;
        // Announces 100 bytes, sends three and ends the conversation.
        case Fault::DropMidReply: reply(QByteArray("OK\r\n\0\0\0\x64\x01\x02\x03", 11)); return false;
        case Fault::LongLine: reply(QByteArray(20000, 'A') + "\r\n"); return true;
        case Fault::ErrorReport: {
            QByteArray bytes("ERR\r\n");
            for (const QString &line : m_errorReport)
                bytes += line.toUtf8() + "\r\n";
            reply(bytes + ".\r\n");
            return true;
        }
        case Fault::DropAfterCall:
        case Fault::None: break;
        }
        return true;
    };

    QString request;
    while (c.readLine(request)) {
        {
            // Noted before the command is handled, so lines() also holds requests that are refused
            // or spoiled.
            std::lock_guard lock(m_lock);
            m_lines << request;
        }
        const QString word = request.section(u' ', 0, 0).toUpper();
        Fault fault = Fault::None;
        if (word == u"LOAD") {
            if (takeFault(QStringLiteral("LOAD"), fault)) {
                if (!misbehave(fault))
                    break;
                continue;
            }
            // A set number of LOAD requests are answered LOCKED whatever line they name, before
            // the real holders are looked at.
            if (m_lockedReplies.load() > 0) {
                --m_lockedReplies;
                reply("LOCKED\r\n");
                continue;
            }
            const QString line = request.section(u' ', 1, 1);
            {
                // The check and the claim share one lock, so two clients cannot both get a line.
                // The connection that already holds it may load again.
                std::lock_guard lock(m_lock);
                auto it = m_lineHolders.find(line);
                if (it != m_lineHolders.end() && it->second != socket) {
                    reply("LOCKED\r\n");
                    continue;
                }
                m_lineHolders[line] = socket;
            }
            c.line = line;
            try {
                // Everything from the third word on is the driver name, so a name with spaces
                // reaches Driver whole and is refused there.
                c.driver = std::make_unique<Driver>(request.section(u' ', 2));
                reply(ok());
            } catch (const std::exception &e) {
                // A failed load must not keep the line from other clients.
                releaseLine();
                reply(QByteArray("ERR\r\nDriver nelze načíst:\r\n") + e.what() + "\r\n.\r\n");
            }
        } else if (word == u"CALL") {
            const QString name = request.section(u' ', 1, 1);
            TGConfigurationContainer params;
            // Read before any fault or missing driver is considered; otherwise the container's
            // bytes would be taken for the next command line.
            if (!c.readContainer(params))
                break;
            {
                std::lock_guard lock(m_lock);
                m_lastParameters[name] = params.saveToByteArray();
            }
            // DropAfterCall passes through here on purpose: the driver does its work first, and
            // only the reply is withheld further down.
            if (takeFault(name, fault) && fault != Fault::DropAfterCall) {
                if (!misbehave(fault))
                    break;
                continue;
            }
            if (!c.driver) {
                reply("ERR\r\nDriver není načten.\r\n.\r\n");
                continue;
            }
            TGConfigurationContainer result;
            try {
                runCall(*c.driver, name, params, result);
            } catch (const std::exception &e) {
                result.currentSetBoolean(QStringLiteral("ExceptionRaised"), true, true);
                result.currentSetString(QStringLiteral("E.message"), QString::fromUtf8(e.what()), true);
            }
            if (fault == Fault::DropAfterCall)
                break;
            const QByteArray bytes = result.saveToByteArray();
            // Unlike the request, the reply has its length before the container, as four
            // big-endian bytes: 300 bytes give 00 00 01 2C.
            QByteArray length(4, '\0');
            qToBigEndian<qint32>(qint32(bytes.size()), length.data());
            reply(ok() + length + bytes);
        } else if (word == u"UNLOAD") {
            // The driver goes before the line is released, so the next holder does not start while
            // this connection still has its driver loaded.
            c.driver.reset();
            releaseLine();
            reply(ok());
        } else if (word == u"EXIT") {
            reply("OK\r\n");
            break;
        } else {
            reply("ERR\r\nNeznámý příkaz.\r\n.\r\n");
        }
    }
    // Reached however the conversation ends, so a client that vanished without UNLOAD or EXIT also
    // frees its driver and line.
    c.driver.reset();
    releaseLine();
    ::shutdown(socket, SHUT_RDWR);
    {
        // Taken off the list before it is closed. The system may reuse the number at once, and the
        // destructor would then shut down a foreign descriptor.
        std::lock_guard lock(m_lock);
        std::erase(m_clientSockets, socket);
    }
    ::close(socket);
    // Counted last, when the driver, the line and the socket have all been released.
    ++m_closed;
}

} // namespace kvorix::testkit
