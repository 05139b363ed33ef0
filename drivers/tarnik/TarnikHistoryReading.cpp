// History reading of the Tarnik terminal object: the records are read with
// "#RDI" "$6+", decoded, assigned to the sub-terminal that produced them and
// confirmed at the end.
//
// The transfer is read whole when the reading begins and its check byte is
// judged before the host gets any record: line noise inside a record would
// otherwise reach the host as a passage nobody made. A wrong check byte
// delivers nothing, is answered "0" and leaves the terminal as it was.
//
// A record that arrived whole but does not decode (a date of 30 February, an
// hour 25, letters for digits) is no punch the host could store, and the
// terminal would deliver it at every reading for ever, keeping (or, with a
// ring, overwriting) everything after it: it is kept aside whole, its bytes
// and its place told as a log message, and the records around it go to the
// host. A terminal forgets records only when the host took every record of a
// proved transfer and every record kept aside, and (without a ring buffer) the
// counter did not grow meanwhile. Otherwise the terminal keeps them all and
// the next reading delivers them again.

#include "GStrUtil.h"
#include "PrivateAppendFile.h"
#include "TTarnikTerminalAPI.h"
#include "TarnikDateTimeText.h"
#include "TarnikRecords.h"
#include "TarnikTerminalType.h"

#include "AnsiCodePage.h"

#include <QScopeGuard>

namespace kvorix::tarnik {

namespace {

const QString kTransferFailure = QStringLiteral("Chyba při přenosu historie událostí z teminálu: ");
const QString kEndFailure = QStringLiteral("Chyba ukončení přenosu historie událostí z terminálu: ");

bool listsCode(const QString &eventCodes, int code)
{
    static const TCharSet delimiters = charSet(u" ,;|");
    const QString wanted = QString::number(code);
    const int n = WordCount(eventCodes, delimiters);
    for (int i = 1; i <= n; ++i)
        if (ExtractWord(i, eventCodes, delimiters) == wanted)
            return true;
    return false;
}

int readerOfCode(int code)
{
    switch (code) {
    case 75: return 1;
    case 76: return 2;
    case 70: return 3;
    case 71: return 4;
    case 1:
    case 2:
    case 3:
    case 4: return code;
    default: return 0;
    }
}

} // namespace

bool TTarnikTerminalAPI::historyReceivingSupported()
{
    return typeIndex() != 6 && typeIndex() != 7 && !isSubTerminal();
}

void TTarnikTerminalAPI::resetHistoryTransfer()
{
    m_historyRecords.clear();
    m_historyRecords.shrink_to_fit();
    m_historyCount = 0;
    m_historyDecoded.clear();
    m_historyDecoded.shrink_to_fit();
    m_historyDelivered = 0;
    m_historyTransferOpen = false;
    m_historyTransferProved = false;
}

void TTarnikTerminalAPI::closeLogFile()
{
    if (m_logFile.isOpen())
        m_logFile.close();
}

int TTarnikTerminalAPI::beginHistoryReceiving(bool &threadedWriting)
{
    threadedWriting = m_info.threadedHistoryWriting;
    resetHistoryTransfer();
    // A transfer that was not confirmed comes again whole, with what it kept aside.
    m_keptAside.clear();
    m_keptAsideTold = 0;
    m_historyToday = Date();
    m_info.historyCount = 0;
    if (isSubTerminal())
        return 0;
    if (!m_info.logFileName.isEmpty()) {
        closeLogFile();
        // The punches in it are the user's alone, and a link cannot send them
        // elsewhere; a line an earlier reading left cut off is ended first.
        QString reason = openPrivateAppend(m_logFile, m_info.logFileName, true);
        if (reason.isEmpty())
            reason = endCutOffLine(m_logFile, "\n");
        if (!reason.isEmpty()) {
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chyba při otevření LOG souboru: %1 !\r%2").arg(m_info.logFileName, reason));
        }
    }
    const int counter = historyCounterToRead(typeIndex());
    const int count = m_commands.ReadCounter(counter);
    m_info.historyCount = count;
    if (count <= 0)
        return count;

    m_link.pause(100);
    m_historyCount = m_commands.ReadCounter(counter);
    if (m_historyCount <= 0) {
        // The records went meanwhile: nothing is transferred and nothing announced.
        m_info.historyCount = m_historyCount;
        return m_historyCount;
    }
    const QString failure = QStringLiteral("Chyba při zahájení přenosu historie událostí z teminálu: ");
    m_commands.beginCommand();
    m_link.pause(80);
    m_historyTransferOpen = true;
    try {
        m_commands.sendCommand(QByteArrayLiteral("#RDI"), QByteArrayLiteral("$6+"), 100, failure);
        m_link.EndSending();
        m_link.SetReadTimeouts(20000, 5000);
        m_link.ResetChecksum();
        if (!m_link.AckToTerminalSupported()) {
            char c = 0;
            if (!m_link.ReceiveChar(c))
                m_commands.fail(failure);
            if (c != '+') {
                throw TTarnikTerminalAPIException(m_commands.named(failure).chopped(1)
                                                  + QStringLiteral(".Chybný formát přijímaných dat!"));
            }
            m_link.UpdateChecksum('+');
        }
        readHistoryTransfer();
    } catch (...) {
        // Nothing of it reaches the host; what still arrives is dropped.
        m_historyRecords.clear();
        m_link.purgeInput();
        throw;
    }
    decodeHistoryTransfer();
    // None that decodes: the host takes none, and confirms what was kept aside.
    return m_historyDecoded.empty() ? 0 : count;
}

void TTarnikTerminalAPI::readHistoryTransfer()
{
    const QString name = m_link.currentTerminal();
    const QString withName = kTransferFailure + name + QStringLiteral(" .");
    const HistoryLayout layout = historyLayout(typeIndex(), m_link.firmware());
    // Passages made between the count and the command may come too; a line
    // that never ends the transfer is not read for ever.
    const int most = m_historyCount + 1000;
    for (bool last = false; !last;) {
        if (static_cast<int>(m_historyRecords.size()) >= most) {
            throw TTarnikTerminalAPIException(withName
                                              + QStringLiteral("Chybný formát přijímaných dat! Terminál poslal více "
                                                               "záznamů, než ohlásil (%1)!")
                                                    .arg(m_historyCount));
        }
        TransferredRecord record;
        record.key = m_link.ReceiveChars(layout.keyLength);
        record.code = m_link.ReceiveChars(layout.codeLength);
        record.time = m_link.ReceiveChars(layout.timeLength);
        record.date = m_link.ReceiveChars(layout.dateLength);
        char closing = 0;
        if (!m_link.ReceiveChar(closing))
            m_commands.fail(kTransferFailure);
        if (closing == '+') {
            m_link.UpdateChecksum('+');
            m_link.SendAck('+');
            // The acknowledgement's echo left the short echo time-outs behind;
            // the next record is waited for as the first one was.
            m_link.SetReadTimeouts(20000, 5000);
        } else if (closing == '*') {
            last = true;
        } else {
            throw TTarnikTerminalAPIException(
                withName + QStringLiteral("Chybný formát přijímaných dat! Přijat chybný ukončovací znak záznamu!"));
        }
        m_historyRecords.push_back(std::move(record));
    }

    const std::uint8_t expected = m_link.checkByte();
    std::uint8_t received = 0;
    if (!m_link.ReceiveByte(received))
        m_commands.fail(QStringLiteral("Chyba při příjmu kontrolního součtu z teminálu: "));
    m_link.recordPause();
    if (received != expected) {
        m_link.SendAck('0');
        m_commands.fail(QStringLiteral("Chyba kontrolního součtu dat při přenosu historie událostí z terminálu: "));
    }
    m_link.SendAck('*');
    m_historyTransferProved = true;
}

void TTarnikTerminalAPI::decodeHistoryTransfer()
{
    const QString name = m_link.currentTerminal();
    const int t = typeIndex();
    const int total = static_cast<int>(m_historyRecords.size());
    m_historyDecoded.reserve(m_historyRecords.size());
    for (int i = 0; i < total; ++i) {
        const TransferredRecord &received = m_historyRecords[static_cast<size_t>(i)];
        const QString keyText = fromAnsi(received.key), codeText = fromAnsi(received.code),
                      timeText = fromAnsi(received.time), dateText = fromAnsi(received.date);
        try {
            m_historyDecoded.push_back(decodeHistoryRecord(keyText, codeText, timeText, dateText, t, m_historyToday));
            continue;
        } catch (const HistoryDecodeError &e) {
            const QString chip = QStringLiteral("\rKód čipu : ") + keyText.left(hasFingerModule(t) ? 5 : 16);
            QString detail;
            switch (e.field) {
            case HistoryDecodeError::Operation:
                detail = QStringLiteral("Chybný formát přijímaných dat! Chybné číslo operace!") + chip
                    + QStringLiteral("\rPřijatý řetězec operace: '%1'").arg(codeText);
                break;
            case HistoryDecodeError::Time:
                detail = QStringLiteral("Chybný formát přijímaných dat! Chybný formát času!") + chip
                    + QStringLiteral("\rOperace: '%1'\rPřijatý řetězec času: '%2'").arg(codeText, timeText);
                break;
            case HistoryDecodeError::Date:
                detail = QStringLiteral("Chybný formát přijímaných dat! Chybný formát data!") + chip
                    + QStringLiteral("\rOperace: '%1'\rčas: '%2'\rPřijatý řetězec data: '%3'")
                          .arg(codeText, timeText, dateText);
                break;
            }
            const QByteArray bytes = received.key + received.code + received.time + received.date;
            m_keptAside.push_back(
                {QStringLiteral("Záznam historie nelze přečíst, je odložen: terminál %1, záznam %2 z %3.")
                     .arg(name)
                     .arg(i + 1)
                     .arg(total),
                 detail
                     + QStringLiteral("\rData záznamu: %1\rTerminál záznam při potvrzení čtení smaže a ostatní "
                                      "záznamy se uloží; zde zůstává celý. Je-li to průchod osoby, doplňte ho do "
                                      "docházky ručně.")
                           .arg(QString::fromLatin1(bytes.toHex(' ').toUpper()))});
        }
    }
}

QString TTarnikTerminalAPI::historyTerminalOf(int operation) const
{
    if (!hasSubTerminals(typeIndex()))
        return terminalID();
    const driver::TTerminalSettings &own = settings();
    const int reader = readerOfCode(operation);
    if (reader == 0) {
        if (listsCode(m_info.eventCodes, operation))
            return terminalID();
        for (int i = 0; i < own.count(); ++i) {
            const driver::TTerminalSettings &sub = own.subTerminal(i);
            const QString codes =
                paramValue(QStringLiteral("Event codes"), splitParams(sub.Params));
            if (listsCode(codes, operation))
                return sub.ID;
        }
        return terminalID();
    }
    if (!(own.ReaderMask & (1 << (reader - 1))))
        return own.GetReaderTerminalID(reader);
    return terminalID();
}

bool TTarnikTerminalAPI::receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID,
                                                TDateTime *timeStamp, bool &afterErrorCanContinue)
{
    afterErrorCanContinue = false;
    const int index = m_historyDelivered;
    if (!m_historyTransferProved || index >= static_cast<int>(m_historyDecoded.size())) {
        throw TTarnikTerminalAPIException(kTransferFailure + m_link.currentTerminal() + QStringLiteral(" .")
                                          + QStringLiteral("Přenos historie neprobíhá!"));
    }
    ++m_historyDelivered;
    const bool last = m_historyDelivered == static_cast<int>(m_historyDecoded.size());
    const HistoryRecord &record = m_historyDecoded[static_cast<size_t>(index)];
    const int t = typeIndex();

    inTerminalID = t == 1 ? terminalID() : historyTerminalOf(record.operation);
    // A type-1 record carries no operation: it is reported as operation 0.
    operationID = QString::number(record.operation);
    keyID = record.key;
    if (timeStamp)
        *timeStamp = record.timeStamp;
    if (m_logFile.isOpen()) {
        const QString line = inTerminalID + u',' + keyID + u',' + formatLogDate(record.timeStamp) + u','
            + operationID + u',' + formatTerminalTime(record.timeStamp) + u'\n';
        m_logFile.write(toAnsi(line));
        m_logFile.flush();
    }
    return last;
}

void TTarnikTerminalAPI::endHistoryReceiving()
{
    if (isSubTerminal())
        return;
    closeLogFile();
    const auto done = qScopeGuard([this] { resetHistoryTransfer(); });
    if (m_info.historyCount <= 0 || !m_historyTransferOpen)
        return;
    const QString name = m_link.currentTerminal();
    const QString endText = kEndFailure + name + QStringLiteral(".\r");
    const QString keepText = QStringLiteral("Počítadlo záznamů nebude upraveno, aby nedošlo ke ztrátě dat.");

    // A transfer that broke (its failure was reported) is not confirmed, nor
    // one whose records the host did not take to the last.
    if (!m_historyTransferProved)
        return;
    if (m_historyDelivered < static_cast<int>(m_historyDecoded.size())) {
        throw TTarnikTerminalAPIException(endText + QStringLiteral("Přenos nebyl dokončen (načteno %1 z %2 záznamů).\r")
                                                        .arg(m_historyDelivered)
                                                        .arg(m_historyDecoded.size())
                                          + keepText);
    }
    // What was kept aside exists nowhere else once the terminal forgets it.
    if (!m_keptAside.empty()) {
        throw TTarnikTerminalAPIException(endText
                                          + QStringLiteral("Záznamy, které nelze přečíst (%1), hostitel dosud nepřevzal "
                                                           "jako hlášení terminálu.\r")
                                                .arg(m_keptAside.size())
                                          + keepText);
    }

    const int t = typeIndex();
    const QString &fw = m_link.firmware();
    const int counterNow = m_commands.ReadCounter(historyCounterToRead(t));
    const QString countsDiffer = QStringLiteral("Stav počítadla záznamů před načtením (%1) neodpovída počtu "
                                                "skutečně načených záznamů (%2).\r")
                                     .arg(m_historyCount)
                                     .arg(m_historyRecords.size());
    if (hasRingBuffer(t, fw)) {
        if (m_historyCount != static_cast<int>(m_historyRecords.size())) {
            throw TTarnikTerminalAPIException(
                endText + countsDiffer
                + QStringLiteral("Počítadlo záznamů (kruhového bufferu) nebude upraveno, aby nedošlo ke ztrátě dat."));
        }
        m_commands.SetCounter(6, m_historyCount);
    } else {
        if (m_historyCount != static_cast<int>(m_historyRecords.size())) {
            throw TTarnikTerminalAPIException(
                endText + countsDiffer
                + QStringLiteral("Počítadlo záznamů nebude vynulováno, aby nedošlo ke ztrátě dat."));
        }
        if (counterNow != m_historyCount) {
            throw TTarnikTerminalAPIException(
                endText
                + QStringLiteral("Stav počítadla záznamů před načtením (%1) neodpovída stavu počítadla po načtení "
                                 "záznamů (%2).\rBěhem načítání byl k terminálu přiložen čip/karta. Počítadlo "
                                 "záznamů nebude vynulováno, aby nedošlo ke ztrátě dat.")
                      .arg(m_historyCount)
                      .arg(counterNow));
        }
        m_commands.SetCounter(historyCounterToSet(t, fw), 0);
    }
    // The setting has no answer: the counter read anew tells whether the
    // terminal took it. Still as many records as were read (or more), it did
    // not, and delivers them again: the host must not take the read for
    // confirmed. (Passages made meanwhile may hide a setting that was taken;
    // that costs only a read told as unconfirmed.)
    const int counterAfter = m_commands.ReadCounter(historyCounterToRead(t));
    if (counterAfter >= m_historyCount) {
        throw TTarnikTerminalAPIException(
            endText
            + QStringLiteral("Terminál nepřevzal nastavení počítadla záznamů (stav počítadla před potvrzením %1, po něm "
                             "%2); přečtené záznamy předá znovu.")
                  .arg(m_historyCount)
                  .arg(counterAfter));
    }
    m_link.recordPause();
}

// ---- records kept aside, told as log messages -------------------------------------------------

bool TTarnikTerminalAPI::LOGMessagesSupported() { return !m_keptAside.empty(); }

int TTarnikTerminalAPI::beginLOGMessagesReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    m_keptAsideTold = 0;
    return static_cast<int>(m_keptAside.size());
}

bool TTarnikTerminalAPI::receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                                           QString &comment)
{
    if (m_keptAsideTold >= m_keptAside.size())
        return TAbstractTerminalAPI::receiveLOGMessage(inTerminalID, description, category, comment);
    const KeptAside &record = m_keptAside[m_keptAsideTold++];
    inTerminalID = terminalID();
    description = record.description;
    category = QStringLiteral("TERMINAL");
    comment = record.comment;
    return m_keptAsideTold >= m_keptAside.size();
}

void TTarnikTerminalAPI::endLOGMessagesReceiving()
{
    m_keptAside.erase(m_keptAside.begin(), m_keptAside.begin() + static_cast<std::ptrdiff_t>(m_keptAsideTold));
    m_keptAsideTold = 0;
}

} // namespace kvorix::tarnik
