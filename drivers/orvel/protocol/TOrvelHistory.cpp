// Reading the history: records one by one, each acknowledged only once the
// caller has it.
//
// The terminal keeps offering its oldest record (A8 asks for it, A9 asks again)
// until an acknowledgement (AA) takes it away. A record delivered to the caller
// is acknowledged when the caller comes back for the next one or ends the read,
// never before, so a record the host never got stays in the terminal.
//
// An acknowledgement whose answer is lost leaves it open whether the terminal
// took it. Any other offer than the same bytes means it did. The same bytes
// may be the record offered again or a second passage just like it (the same
// card, second and code): the terminal's record count decides. One fewer than
// before the acknowledgement, it was taken and the offer is a new passage,
// delivered; as many, it was not, and the record is acknowledged again. More
// records than before means passages came meanwhile and the count cannot tell:
// the offer is delivered, since a repeat costs less than a lost passage, and
// the read says so (lastDeliveredInDoubt): the terminal class tells it to the
// host as a possible repeat. So that passages made during a long read do not
// blur the count, it is read afresh right before every acknowledgement once a
// reading found passages made during the read (else once it is a tenth of a
// second old). With 62-byte packets, whose counter ties an answer to its
// request, the two readings and the acknowledgement between them are asked
// together: the terminal does requests in the order they come, so the second
// count tells what became of the acknowledgement whatever became of its
// answer, and what is left in doubt is a passage made while the terminal did
// those three requests. A refusal that answers the
// acknowledgement itself (62-byte packets carry the counter) needs no count.
//
// Copies of earlier answers: with 62-byte packets the counter tells them and the
// packet layer drops them. 53-byte packets carry no counter, so there an offer
// equal to a record already delivered in this read is believed only when it is
// all the terminal answers to two requests in a row (or to the last attempt).

#include "OrvelPrefix.h"
#include "TOrvelAPI.h"
#include "DriverTerminalSettings.h"

#include <utility>

namespace kvorix::orvel {

bool TOrvelAPI::acksWithRecordData() const
{
    return !((m_terminalType == 1 && m_firmwareVersion <= 10) || (m_terminalType == 2 && m_firmwareVersion < 7));
}

TOrvelAPI::Acknowledgement TOrvelAPI::AcknowledgeRecord(const TOrvelHistoryRecord &record)
{
    try {
        TOrvelPacket request = NewRequest(code::acknowledgeRecord, acknowledgementData(record));
        // Sent once: a second acknowledgement could take away a record that was never read.
        SendPacket(request);
        const auto deadline = attemptDeadline();
        for (;;) {
            TOrvelPacket reply(m_packetSize);
            if (receiveReply(reply, deadline) != Receipt::Reply)
                return Acknowledgement::Unanswered;
            if (reply.isAck())
                return Acknowledgement::Confirmed;
            // With a counter the answer is to this very request: not taken.
            if (reply.hasCounter())
                return Acknowledgement::Refused;
            // A 53-byte answer may belong to an earlier request, a refusal too.
            if (reply.isErrorReply())
                return Acknowledgement::Unanswered;
        }
    } catch (const TGException &) {
        return Acknowledgement::Unanswered;
    }
}

QByteArray TOrvelAPI::acknowledgementData(const TOrvelHistoryRecord &record) const
{
    return acksWithRecordData()
        ? QByteArray(reinterpret_cast<const char *>(record.data.data()), static_cast<int>(record.data.size()))
        : QByteArray(1, '\x56');
}

void TOrvelAPI::acknowledgeLast(const TOrvelHistoryRecord &record)
{
    m_takenByCount.reset();
    m_lastAcknowledgement = AcknowledgeRecord(record);
    if (m_lastAcknowledgement == Acknowledgement::Confirmed)
        --m_terminalCount;
}

void TOrvelAPI::acknowledgeBetweenCounts(const TOrvelHistoryRecord &record)
{
    m_takenByCount.reset();
    m_lastAcknowledgement = Acknowledgement::Unanswered;
    std::optional<int> before, after;
    try {
        const auto send = [this](std::uint8_t code, const QByteArray &data) {
            TOrvelPacket request = NewRequest(code, data);
            SendPacket(request);
            return m_counter;
        };
        const std::uint32_t beforeCounter = send(code::readStatus, {});
        const std::uint32_t ackCounter = send(code::acknowledgeRecord, acknowledgementData(record));
        const std::uint32_t afterCounter = send(code::readStatus, {});
        const auto deadline = attemptDeadline();
        // The terminal answers in the order asked: once the second count is
        // here, an answer to the acknowledgement not here was lost.
        while (!after) {
            TOrvelPacket reply(m_packetSize);
            const Receipt receipt = receiveAnswer(reply, deadline);
            if (receipt == Receipt::Nothing)
                break;
            if (receipt == Receipt::BadChecksum)
                continue;
            if (reply.counter() == ackCounter) {
                m_lastAcknowledgement = reply.isAck() ? Acknowledgement::Confirmed : Acknowledgement::Refused;
            } else if (reply.counter() == beforeCounter || reply.counter() == afterCounter) {
                if (reply.isErrorReply() || reply.code() != code::readStatus || reply.length() != 11)
                    break;
                (reply.counter() == beforeCounter ? before : after) = reply.word(10);
            }
        }
    } catch (const TGException &) {
        // Told by the request that follows, which meets the same line.
    }
    if (!after) {
        // Decided as without the counts, once the terminal offers a record.
        if (m_lastAcknowledgement == Acknowledgement::Confirmed)
            --m_terminalCount;
        return;
    }
    // Without the first count, the count as this read knows it stands for it.
    const int countBefore = before ? *before : m_terminalCount;
    // More than the acknowledgement leaves: people passed meanwhile.
    const int taken = m_lastAcknowledgement == Acknowledgement::Confirmed ? 1 : 0;
    if (*after > m_terminalCount - taken)
        m_passagesCome = true;
    m_terminalCount = *after;
    m_terminalCountRead = OrvelClock::now();
    if (m_lastAcknowledgement == Acknowledgement::Unanswered)
        m_takenByCount = takenBy(countBefore, *after);
}

void TOrvelAPI::acknowledgeAgain(const TOrvelHistoryRecord &record)
{
    if (m_packetSize == largePacketSize)
        acknowledgeBetweenCounts(record);
    else
        acknowledgeLast(record);
}

void TOrvelAPI::readTerminalCount()
{
    const int count = ReadStatus().historyCount;
    // More than the acknowledgements taken leave: people passed meanwhile.
    if (count > m_terminalCount)
        m_passagesCome = true;
    m_terminalCount = count;
    m_terminalCountRead = OrvelClock::now();
}

void TOrvelAPI::acknowledgeDelivered()
{
    if (!m_lastRecord || m_lastAcknowledgement != Acknowledgement::Due)
        return;
    const bool countDue =
        m_passagesCome || OrvelClock::now() - m_terminalCountRead > std::chrono::milliseconds(100);
    // The counts right before and right after the acknowledgement, asked
    // together: only a passage made while the terminal did those three
    // requests leaves it in doubt. Without a counter (53-byte packets) no
    // answer tells which request it answers: asked one by one.
    if (countDue && m_packetSize == largePacketSize) {
        acknowledgeBetweenCounts(*m_lastRecord);
        return;
    }
    if (countDue) {
        try {
            readTerminalCount();
        } catch (const TGException &) {
            // The request after the acknowledgement meets the same line and says so.
        }
    }
    acknowledgeLast(*m_lastRecord);
}

TOrvelAPI::Taken TOrvelAPI::takenBy(int before, int after)
{
    if (after == before)
        return Taken::No;
    return after > before ? Taken::Perhaps : Taken::Yes;
}

TOrvelAPI::Taken TOrvelAPI::lastAcknowledgementTaken()
{
    if (m_lastAcknowledgement == Acknowledgement::Refused)
        return Taken::No;
    if (m_takenByCount)
        return *m_takenByCount;
    const int before = m_terminalCount;
    readTerminalCount();
    return takenBy(before, m_terminalCount);
}

int TOrvelAPI::BeginHistory()
{
    m_terminalCount = 0;
    readTerminalCount();
    m_passagesCome = false;
    m_expectedCount = m_terminalCount;
    m_recordsTaken = 0;
    m_lastRecord.reset();
    m_lastAcknowledgement = Acknowledgement::Due;
    m_takenByCount.reset();
    m_lastInDoubt = false;
    m_previousKept = false;
    m_deliveredRecords.clear();
    return m_expectedCount;
}

TOrvelAPI::Offer TOrvelAPI::requestRecord(TOrvelHistoryRecord &record, int &attempt, bool &firstRequest)
{
    bool sendDue = true;
    // 53-byte packets: a record already delivered, held back in this attempt
    // and in the one before, while nothing else came.
    std::optional<TOrvelHistoryRecord> heldRepeat, heldBefore;
    for (;;) {
        if (sendDue) {
            TOrvelPacket request = NewRequest(firstRequest ? code::readRecord : code::readRecordAgain);
            firstRequest = false;
            SendPacket(request);
            sendDue = false;
        }
        const bool last = isLastAttempt(++attempt);
        const auto deadline = attemptDeadline();
        heldRepeat.reset();
        while (!sendDue) {
            TOrvelPacket reply(m_packetSize);
            const Receipt receipt = receiveReply(reply, deadline);
            if (receipt == Receipt::Nothing) {
                // A late copy comes once; a terminal that offers that record
                // again offers it on every request.
                if (heldRepeat && (last || heldRepeat == heldBefore)) {
                    record = *heldRepeat;
                    return Offer::Record;
                }
                if (last)
                    throw OrvelException(QStringLiteral("Vypršel timeout!"));
                heldBefore = std::exchange(heldRepeat, std::nullopt);
                sendDue = true;
            } else if (receipt == Receipt::BadChecksum) {
                if (last)
                    throw OrvelException(QStringLiteral("Přijat paket s chybným kontrolním součtem!"));
                heldBefore.reset();
                sendDue = true;
            } else if (reply.isErrorReply()) {
                const int errorCode = reply.errorCode();
                if (errorCode == 4)
                    return Offer::NoMoreRecords;
                if ((errorCode != 2 && errorCode != 3) || last)
                    failWithErrorReply(errorCode);
                heldBefore.reset();
                sendDue = true;
            } else if (reply.length() != 12 || reply.code() != code::readRecord) {
                // Without a counter it may answer an earlier request: wait on.
                // With one it answers this very request: ask again.
                if (!reply.hasCounter())
                    continue;
                if (last)
                    throw OrvelException(QStringLiteral("Přijata neznámá odpověď!"));
                heldBefore.reset();
                sendDue = true;
            } else {
                const TOrvelHistoryRecord offered = TOrvelHistoryRecord::fromReply(reply);
                if (!reply.hasCounter() && m_deliveredRecords.count(offered.data)) {
                    heldRepeat = offered;
                    continue;
                }
                record = offered;
                return Offer::Record;
            }
        }
    }
}

bool TOrvelAPI::ReceiveRecord(QString &key, int &operationCode, bool &afterErrorCanContinue, TDateTime &timeStamp)
{
    afterErrorCanContinue = false;
    return withPrefix(QStringLiteral("Chyba při příjmu záznamu historie událostí z terminálu. "), [&] {
        ++m_recordsTaken;
        const bool last = m_recordsTaken == m_expectedCount;
        // The caller has the record delivered before: now it may leave the terminal.
        acknowledgeDelivered();
        m_previousKept = m_lastAcknowledgement == Acknowledgement::Refused;

        int attempt = 0;
        bool firstRequest = true;
        TOrvelHistoryRecord record;
        m_lastInDoubt = false;
        for (;;) {
            if (requestRecord(record, attempt, firstRequest) == Offer::NoMoreRecords)
                failWithErrorReply(4);
            if (!m_lastRecord || m_lastAcknowledgement == Acknowledgement::Confirmed)
                break;
            if (record != *m_lastRecord) {
                // The terminal has moved on: it took the acknowledgement (a
                // count read after it has it already).
                if (!m_takenByCount)
                    --m_terminalCount;
                break;
            }
            const Taken taken = lastAcknowledgementTaken();
            if (taken != Taken::No) {
                // A second passage just like the last one, or perhaps the last offered again.
                m_lastInDoubt = taken == Taken::Perhaps;
                break;
            }
            // Offered again: the acknowledgement did not reach the terminal.
            acknowledgeAgain(record);
            m_previousKept = m_lastAcknowledgement == Acknowledgement::Refused;
            firstRequest = true; // after an acknowledgement the next record is asked for afresh
            if (isLastAttempt(++attempt) && m_lastAcknowledgement != Acknowledgement::Confirmed)
                throw OrvelException(QStringLiteral("Terminál nepotvrdil přijetí předchozího záznamu!"));
        }

        m_lastRecord = record;
        m_lastAcknowledgement = Acknowledgement::Due;
        if (m_packetSize == smallPacketSize)
            m_deliveredRecords.insert(record.data);
        key = record.cardIdentifier();
        operationCode = record.operationCode();
        try {
            timeStamp = record.timeStamp();
        } catch (const TGException &e) {
            // The record still leaves the terminal when the caller comes back,
            // so its bytes go into the text the host keeps.
            afterErrorCanContinue = !last;
            const auto padded = [](int value, int width) { return QString::number(value).rightJustified(width, u'0'); };
            throw OrvelException(QStringLiteral("Chyba při dekódovaní záznamu historie událostí přijatého z terminálu!\r")
                                 + e.message() + u'\r' + m_settings.ID + u',' + key + u',' + padded(record.year(), 4)
                                 + padded(record.month(), 2) + padded(record.day(), 2) + u','
                                 + QString::number(operationCode) + u',' + QString::number(record.hour()) + u':'
                                 + QString::number(record.minute()) + u':' + QString::number(record.second())
                                 + QStringLiteral("\rData záznamu: ") + record.rawText());
        }
        return last;
    });
}

void TOrvelAPI::EndHistory()
{
    m_lastInDoubt = false;
    acknowledgeDelivered();
    if (!m_lastRecord || m_lastAcknowledgement == Acknowledgement::Confirmed)
        return;
    // The last acknowledgement went unconfirmed (here or at the start of a call
    // that failed): what does the terminal offer now?
    withPrefix(QStringLiteral("Chyba při zápisu potvrzení o přijetí záznamu z terminálu. "), [&] {
        int attempt = 0;
        bool firstRequest = true;
        for (;;) {
            TOrvelHistoryRecord offered;
            Taken taken = Taken::Yes;
            if (requestRecord(offered, attempt, firstRequest) == Offer::NoMoreRecords || offered != *m_lastRecord
                || (taken = lastAcknowledgementTaken()) != Taken::No) {
                // The terminal has moved on, or perhaps offers it again to the next read.
                m_lastInDoubt = taken == Taken::Perhaps;
                m_lastAcknowledgement = Acknowledgement::Confirmed;
                return;
            }
            acknowledgeAgain(offered);
            if (m_lastAcknowledgement == Acknowledgement::Confirmed)
                return;
            firstRequest = true;
            if (isLastAttempt(++attempt))
                throw OrvelException(QStringLiteral("Terminál nepotvrdil přijetí posledního záznamu!"));
        }
    });
}

} // namespace kvorix::orvel
