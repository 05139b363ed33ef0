/*
 * Builds driver terminal objects whose line is a simulator in memory, and implements the two
 * channels they talk through. A setup is written into a settings container, loaded back from its
 * bytes, and given to the driver with a clock and a channel factory that both belong to the
 * returned object. SimChannel answers at once; TimedChannel gives each byte an arrival time and
 * moves a simulated clock as it is read. The simulated terminal is added to the line after the
 * driver object exists, so it must be there before the first communication.
 */
#include "TarnikTestSupport.h"

#include "TGConfigurationContainer.h"
#include "TarnikTerminalType.h"

#include <cstring>
#include <numeric>

namespace kvorix::tarnik::test {

bool SimChannel::write(const std::uint8_t *data, int count)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), count);
    // The bytes are recorded even when the line drops them, so a test can still see what was sent
    // to a dead line.
    m_wire.written += bytes;
    if (m_wire.dropEverything)
        return true;
    m_wire.line.receive(bytes);
    m_wire.pending += m_wire.line.takeOutput();
    return true;
}

int SimChannel::read(std::uint8_t *data, int count)
{
    // Takes no more than has been answered; an empty line gives 0, which the driver sees as a
    // time-out.
    const int n = std::min<int>(count, static_cast<int>(m_wire.pending.size()));
    std::memcpy(data, m_wire.pending.constData(), static_cast<size_t>(n));
    m_wire.pending.remove(0, n);
    return n;
}

int CountingClock::total() const
{
    return std::accumulate(sleeps.begin(), sleeps.end(), 0) + std::accumulate(preciseWaits.begin(), preciseWaits.end(), 0);
}

// The main terminal goes at the root of the container and each sub-terminal in its own context,
// STList/0, STList/1 and so on. They share type, host and ports, and differ in identifier,
// parameters and reader mask.
QByteArray settingsBytes(const TerminalSetup &setup, const QString &host, int port, const QString &comPort)
{
    TGConfigurationContainer c;
    auto terminal = [&](const QString &id, const QString &params, int readerMask, const QString &ctCode) {
        c.setString(QStringLiteral("ID"), id, true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
        c.setString(QStringLiteral("Type"), setup.type, true);
        c.setInteger(QStringLiteral("CommType"), setup.commType, true);
        c.setString(QStringLiteral("Host"), host, true);
        c.setInteger(QStringLiteral("Port"), port, true);
        c.setString(QStringLiteral("ComPort"), comPort, true);
        c.setString(QStringLiteral("Params"), params, true);
        c.setInteger(QStringLiteral("ReaderMask"), readerMask, true);
        if (!ctCode.isEmpty())
            c.setString(QStringLiteral("CTCode"), ctCode, true);
    };
    terminal(setup.id, setup.params, setup.readerMask, setup.ctCode);
    for (size_t i = 0; i < setup.subs.size(); ++i) {
        c.setContext(QStringLiteral("STList/%1").arg(i), true);
        // A sub-terminal carries the main terminal's identifier as its CTCode.
        terminal(setup.subs[i].id, setup.subs[i].params, setup.subs[i].readerMask, setup.id);
        c.setContext(QString(), false);
    }
    return c.saveToByteArray();
}

namespace {

// The terminal object of the setup on the object's own wire and clock, its
// line opened as a Channel over that wire.
template <class Channel, class Object>
void attachTerminal(Object &object, const TerminalSetup &setup, const QString &supportFolder)
{
    TGConfigurationContainer c;
    const QByteArray bytes = settingsBytes(setup);
    c.loadFromBytes(bytes.constData(), bytes.size());
    LineEnvironment environment;
    environment.clock = &object.clock;
    // The environment keeps plain pointers to the object's clock and wire. They stay good because
    // the object lives on the heap and does not move, and because api is declared last and so is
    // destroyed first.
    auto *wire = &object.wire;
    environment.openChannel = [wire](const driver::TTerminalSettings &, int) {
        return std::make_unique<Channel>(*wire);
    };
    environment.supportFolder = supportFolder;
    environment.windowsPlugin =
        setup.windowsPlugin.isEmpty() ? QStringLiteral(TEST_TARNIK_WINDOWS_PLUGIN) : setup.windowsPlugin;
    object.api = std::make_unique<TTarnikTerminalAPI>(setup.id, c, environment);
    object.api->loadParams(object.api->settings().Params);
}

} // namespace

std::unique_ptr<SimTerminalObject> makeTerminal(const TerminalSetup &setup, const QString &supportFolder)
{
    auto object = std::make_unique<SimTerminalObject>();
    attachTerminal<SimChannel>(*object, setup, supportFolder);
    return object;
}

SimTerminal simTerminal(int address, int typeIndex, const QString &firmware)
{
    SimTerminal t;
    t.address = address;
    t.typeIndex = typeIndex;
    t.firmware = firmware;
    // The number is padded to ten digits: address 1 gives SN0000000001.
    t.serial = QByteArray("SN") + QByteArray::number(address).rightJustified(10, '0');
    return t;
}

std::unique_ptr<SimTerminalObject> terminalOnLine(const QString &type, const QString &firmware, const QString &params,
                                                  int commType, const QString &supportFolder)
{
    TerminalSetup setup;
    setup.type = type;
    setup.commType = commType;
    setup.params = params;
    auto object = makeTerminal(setup, supportFolder);
    const int index = typeIndexOfName(type);
    object->wire.line.addTerminal(simTerminal(1, index, firmware));
    object->wire.line.setEcho(commType == 3);
    // Type index 8 gets a module whatever hasFingerModule answers for it.
    if (hasFingerModule(index) || index == 8)
        object->wire.line.addModule(SimFingerModule {});
    return object;
}

bool TimedChannel::write(const std::uint8_t *data, int count)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), count);
    m_wire.written += bytes;
    // The time after which new bytes may arrive: now, or the arrival of the last byte still queued
    // if that is later. It keeps the queue in time order, which read relies on when it looks only
    // at the front.
    auto lastArrival = [this] { return m_wire.incoming.empty() ? m_wire.now : std::max(m_wire.now, m_wire.incoming.back().first); };
    if (m_wire.echo) {
        const double start = lastArrival();
        for (int i = 0; i < count; ++i)
            m_wire.incoming.emplace_back(start + m_wire.byteMs * (i + 1), bytes.at(i));
    }
    m_wire.line.receive(bytes);
    const QByteArray answer = m_wire.line.takeOutput();
    // The answer starts after the last byte went out and the reaction time passed. With now 0,
    // byteMs 1, reactionMs 5 and 4 bytes written, at is 9 and the first answer byte arrives at 10.
    double at = std::max(m_wire.now + m_wire.byteMs * count + m_wire.reactionMs, lastArrival());
    for (const char b : answer) {
        at += m_wire.byteMs;
        m_wire.incoming.emplace_back(at, b);
        // answerBytes runs on over all writes, so the gap comes once in the life of the wire. It
        // delays the bytes after the chosen one, not that byte itself.
        if (m_wire.answerBytes++ == m_wire.gapAfterAnswerByte)
            at += m_wire.gapMs;
    }
    return true;
}

int TimedChannel::read(std::uint8_t *data, int count)
{
    const double start = m_wire.now;
    double last = start;
    int got = 0;
    while (got < count) {
        // Without a total the limit is practically endless. The interval counts only once a byte
        // has come: with total 100, interval 20 and bytes at 10, 15 and 50, the limit after the
        // second byte is 35, so the read returns 2 bytes with the clock at 35.
        double limit = m_total > 0 ? start + m_total : 1e300;
        if (got > 0 && m_interval > 0)
            limit = std::min(limit, last + m_interval);
        if (m_wire.incoming.empty() || m_wire.incoming.front().first > limit) {
            // A time-out costs its full time on the clock. With no limit set and nothing queued,
            // the read returns at once and time stands still.
            if (limit < 1e300)
                m_wire.now = std::max(m_wire.now, limit);
            break;
        }
        m_wire.now = std::max(m_wire.now, m_wire.incoming.front().first);
        last = m_wire.now;
        data[got++] = static_cast<std::uint8_t>(m_wire.incoming.front().second);
        m_wire.incoming.pop_front();
    }
    return got;
}

std::unique_ptr<TimedTerminalObject> terminalInTime(const QString &type, const QString &firmware, int commType,
                                                    const QString &params)
{
    TerminalSetup setup;
    setup.type = type;
    setup.commType = commType;
    setup.params = params;
    auto object = std::make_unique<TimedTerminalObject>();
    attachTerminal<TimedChannel>(*object, setup, QString());
    const int index = typeIndexOfName(type);
    object->wire.line.addTerminal(simTerminal(1, index, firmware));
    // The echo is set on the wire, not on the simulator as in terminalOnLine, because TimedChannel
    // must give each echoed byte its own time.
    object->wire.echo = commType == 3;
    if (hasFingerModule(index) || index == 8)
        object->wire.line.addModule(SimFingerModule {});
    return object;
}

// Only a TGException becomes a text; another exception passes through to the test.
QString failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const TGException &e) {
        return e.message();
    }
    return {};
}

} // namespace kvorix::tarnik::test
