// Reading the history: records one by one, each acknowledged only once the
// caller has it.
//
// The terminal keeps offering its oldest record (A8 asks for it, A9 asks again)
// until an acknowledgement (AA) takes it away. A record delivered to the caller
// is acknowledged when the caller comes back for the next one or ends the read,
// never before, so a record the host never got stays in the terminal.
//
// An acknowledgement whose answer is lost or refused leaves it open whether the
// terminal took it. The terminal then tells: if it offers the very same record
// again, the record is acknowledged again and not delivered a second time; any
// other offer means the acknowledgement was taken. After a confirmed
// acknowledgement the same bytes are a genuine second passage and are delivered.
//
// Copies of earlier answers: with 62-byte packets the counter tells them and the
// packet layer drops them. 53-byte packets carry no counter, so there an offer
// equal to a record already delivered in this read is believed only when it is
// all the terminal answers to two requests in a row (or to the last attempt).

#include "OrvelPrefix.h"
#include "TOrvelAPI.h"
#include "TTerminalSettings.h"

#include <utility>

namespace kvorix::orvel {

bool TOrvelAPI::acksWithRecordData() const
{
    return !((m_terminalType == 1 && m_firmwareVersion <= 10) || (m_terminalType == 2 && m_firmwareVersion < 7));
}

bool TOrvelAPI::AcknowledgeRecord(const TOrvelHistoryRecord &record)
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
                return false;
            if (reply.isAck())
                return true;
            // A 53-byte answer of another kind may belong to an earlier request: wait on.
            if (reply.isErrorReply() || reply.hasCounter())
                return false;
        }
    } catch (const TGException &) {
        return false;
    }
}

void TOrvelAPI::acknowledgeDelivered()
{
    if (!m_acknowledgementDue || !m_lastRecord)
        return;
    m_acknowledgementDue = false;
    m_lastRecordAcknowledged = AcknowledgeRecord(*m_lastRecord);
}

int TOrvelAPI::BeginHistory()
{
    const TOrvelStatus status = ReadStatus();
    m_expectedCount = status.historyCount;
    m_recordsTaken = 0;
    m_lastRecord.reset();
    m_lastRecordAcknowledged = false;
    m_acknowledgementDue = false;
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
            if (!m_lastRecord || record != *m_lastRecord || m_lastRecordAcknowledged)
                break;
            // Offered again: the acknowledgement did not reach the terminal.
            m_lastRecordAcknowledged = AcknowledgeRecord(record);
            firstRequest = true; // after an acknowledgement the next record is asked for afresh
            if (isLastAttempt(++attempt) && !m_lastRecordAcknowledged)
                throw OrvelException(QStringLiteral("Terminál nepotvrdil přijetí předchozího záznamu!"));
        }

        m_lastRecord = record;
        m_lastRecordAcknowledged = false;
        m_acknowledgementDue = true;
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
    if (!m_lastRecord || m_lastRecordAcknowledged)
        return;
    // The last acknowledgement went unanswered (here or at the start of a call
    // that failed): what does the terminal offer now?
    withPrefix(QStringLiteral("Chyba při zápisu potvzení o přijetí záznamu z terminálu. "), [&] {
        int attempt = 0;
        bool firstRequest = true;
        for (;;) {
            TOrvelHistoryRecord offered;
            if (requestRecord(offered, attempt, firstRequest) == Offer::NoMoreRecords || offered != *m_lastRecord) {
                m_lastRecordAcknowledged = true; // the terminal has moved on
                return;
            }
            m_lastRecordAcknowledged = AcknowledgeRecord(offered);
            if (m_lastRecordAcknowledged)
                return;
            firstRequest = true;
            if (isLastAttempt(++attempt))
                throw OrvelException(QStringLiteral("Terminál nepotvrdil přijetí posledního záznamu!"));
        }
    });
}

} // namespace kvorix::orvel
