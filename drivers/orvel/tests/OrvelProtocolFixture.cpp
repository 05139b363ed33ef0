/*
 * Puts a protocol object on a line to its own simulator and lets a test script the replies. The
 * constructor fills the container, builds the settings from it, loads the parameters and creates
 * the api last, since that needs both. answerWith() installs a responder that records each request
 * before it asks the test for the answer, and requests() reads that record back under the same
 * mutex.
 */
#include "OrvelProtocolFixture.h"

#include <mutex>

using kvorix::testkit::OrvelSimulator;

// Held by shared_ptr: the responder keeps its own reference, so the list lives as long as either
// side needs it.
struct OrvelLine::Requests {
    std::mutex mutex;
    QList<QByteArray> list;
};

OrvelLine::OrvelLine(int firmware, int type, const QString &params,
                     const std::function<void(TGConfigurationContainer &)> &extra)
    : sim(firmware, type), m_requests(std::make_shared<Requests>())
{
    container.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
    container.setString(QStringLiteral("Name"), QStringLiteral("Terminál T1"), true);
    container.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
    container.setInteger(QStringLiteral("Port"), sim.port(), true);
    container.setString(QStringLiteral("Type"), type == 2 ? QStringLiteral("ORVEL_RJ") : QStringLiteral("ORVEL_T"),
                        true);
    // Runs before the settings are built from the container, so the keys it adds reach them.
    if (extra)
        extra(container);
    settings = std::make_unique<kvorix::driver::TTerminalSettings>(container);
    parameters.load(params);
    api = std::make_unique<kvorix::orvel::TOrvelAPI>(*settings, parameters);
}

// Only a TGException becomes a text; any other exception passes through to the test.
QString OrvelLine::failureOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const TGException &e) {
        return e.message();
    }
    return {};
}

void OrvelLine::answerWith(Answer answer)
{
    {
        // Cleared so that the numbering of requests starts from 1 again for the new answer.
        std::lock_guard lock(m_requests->mutex);
        m_requests->list.clear();
    }
    auto requests = m_requests;
    sim.setResponder([requests, answer](const QByteArray &request) {
        int number = 0;
        {
            // The lock covers the list only. The answer runs after it is released, so it may call
            // requests() without blocking itself.
            std::lock_guard lock(requests->mutex);
            requests->list.append(request);
            number = static_cast<int>(requests->list.size());
        }
        return std::optional(answer(request, number));
    });
}

// Each reply has code 0x06, no data and the counter of its request.
void OrvelLine::acknowledgeAll()
{
    const int size = sim.packetSize();
    answerWith([size](const QByteArray &request, int) {
        return std::vector<OrvelSimulator::Datagram>{{replyTo(request, size, 0x06, {})}};
    });
}

QList<QByteArray> OrvelLine::requests() const
{
    std::lock_guard lock(m_requests->mutex);
    return m_requests->list;
}

QByteArray replyTo(const QByteArray &request, int size, std::uint8_t code, const QByteArray &data, int counterShift,
                   bool corrupt)
{
    // A negative shift wraps in 32 bits: counter 5 with shift -1 gives 4.
    QByteArray packet = OrvelSimulator::frame(size, code, data,
                                              OrvelSimulator::counterOf(request) + static_cast<quint32>(counterShift));
    if (corrupt) {
        // The checksum follows the length byte, the code, the data and, in the 62-byte packet,
        // four counter bytes. Three data bytes put it at 9 there and at 5 in the small packet.
        // Flipping all its bits is sure to change it.
        const int at = static_cast<int>(data.size()) + 2 + (size == 62 ? 4 : 0);
        packet[at] = static_cast<char>(packet.at(at) ^ 0xFF);
    }
    return packet;
}
