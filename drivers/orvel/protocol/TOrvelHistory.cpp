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
// the offer is delivered, since a repeat costs less than a lost passage. So
// that passages made during a long read do not blur the count, it is read
// afresh before an acknowledgement once it is a second old; what is left is a
// single passage made between that reading and the count that decides. A
// refusal that answers the acknowledgement itself (62-byte packets carry the
// counter) needs no count.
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
        const QByteArray data = acksWithRecordData()
            ? QByteArray(reinterpret_cast<const char *>(record.data.data()), static_cast<int>(record.data.size()))
            : QByteArray(1, '\x56');
        TOrvelPacket request = NewRequest(code::acknowledgeRecord, data);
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

void TOrvelAPI::acknowledgeLast(const TOrvelHistoryRecord &record)
{
    m_lastAcknowledgement = AcknowledgeRecord(record);
    if (m_lastAcknowledgement == Acknowledgement::Confirmed)
        --m_terminalCount;
}

void TOrvelAPI::readTerminalCount()
{
    m_terminalCount = ReadStatus().historyCount;
    m_terminalCountRead = OrvelClock::now();
}

void TOrvelAPI::acknowledgeDelivered()
{
    if (!m_lastRecord || m_lastAcknowledgement != Acknowledgement::Due)
        return;
    if (OrvelClock::now() - m_terminalCountRead > std::chrono::seconds(1)) {
        try {
            readTerminalCount();
        } catch (const TGException &) {
            // The request after the acknowledgement meets the same line and says so.
        }
    }
    acknowledgeLast(*m_lastRecord);
}

bool TOrvelAPI::lastAcknowledgementTaken()
{
    if (m_lastAcknowledgement == Acknowledgement::Refused)
        return false;
    const int before = m_terminalCount;
    readTerminalCount();
    return m_terminalCount != before;
}

int TOrvelAPI::BeginHistory()
{
    readTerminalCount();
    m_expectedCount = m_terminalCount;
    m_recordsTaken = 0;
    m_lastRecord.reset();
    m_lastAcknowledgement = Acknowledgement::Due;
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
    return withPrefix(QStringLiteral("Chyba při příjmu záznamu historie údálostí z terminálu. "), [&] {
        ++m_recordsTaken;
        const bool last = m_recordsTaken == m_expectedCount;
        // The caller has the record delivered before: now it may leave the terminal.
        acknowledgeDelivered();

        int attempt = 0;
        bool firstRequest = true;
        TOrvelHistoryRecord record;
        for (;;) {
            if (requestRecord(record, attempt, firstRequest) == Offer::NoMoreRecords)
                failWithErrorReply(4);
            if (!m_lastRecord || m_lastAcknowledgement == Acknowledgement::Confirmed)
                break;
            if (record != *m_lastRecord) {
                // The terminal has moved on: it took the acknowledgement.
                --m_terminalCount;
                break;
            }
            if (lastAcknowledgementTaken())
                break; // a second passage just like the last one
            // Offered again: the acknowledgement did not reach the terminal.
            acknowledgeLast(record);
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
            throw OrvelException(QStringLiteral("Chyba při dekódovaní záznamu historie údálostí přijatého z terminálu!\r")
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
    acknowledgeDelivered();
    if (!m_lastRecord || m_lastAcknowledgement == Acknowledgement::Confirmed)
        return;
    // The last acknowledgement went unconfirmed (here or at the start of a call
    // that failed): what does the terminal offer now?
    withPrefix(QStringLiteral("Chyba při zápisu potvzení o přijetí záznamu z terminálu. "), [&] {
        int attempt = 0;
        bool firstRequest = true;
        for (;;) {
            TOrvelHistoryRecord offered;
            if (requestRecord(offered, attempt, firstRequest) == Offer::NoMoreRecords || offered != *m_lastRecord
                || lastAcknowledgementTaken()) {
                m_lastAcknowledgement = Acknowledgement::Confirmed; // the terminal has moved on
                return;
            }
            acknowledgeLast(offered);
            if (m_lastAcknowledgement == Acknowledgement::Confirmed)
                return;
            firstRequest = true;
            if (isLastAttempt(++attempt))
                throw OrvelException(QStringLiteral("Terminál nepotvrdil přijetí posledního záznamu!"));
        }
    });
}

} // namespace kvorix::orvel
