// History reading of the Tarnik terminal object: the records are read with
// "#RDI" "$6+", decoded, assigned to the sub-terminal that produced them and
// confirmed at the end. A terminal forgets records only when the transfer came
// whole: every announced record arrived and decoded, the check byte was right,
// and (without a ring buffer) the counter did not grow meanwhile. Otherwise
// the terminal keeps them all and the next reading delivers them again.

#include "GStrUtil.h"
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
    m_historyCount = 0;
    m_historyReceived = 0;
    m_historyTransferOpen = false;
    m_historyTransferBroken = false;
    m_historyLastReceived = false;
    m_historyDecodeFailed = false;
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
    m_historyToday = Date();
    m_info.historyCount = 0;
    if (isSubTerminal())
        return 0;
    if (!m_info.logFileName.isEmpty()) {
        closeLogFile();
        m_logFile.setFileName(m_info.logFileName);
        if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
            throw TTarnikTerminalAPIException(QStringLiteral("Chyba při otevření LOG souboru: %1 !\r%2")
                                                  .arg(m_info.logFileName, m_logFile.errorString()));
        }
    }
    const int counter = historyCounterToRead(typeIndex());
    const int count = m_commands.ReadCounter(counter);
    m_info.historyCount = count;
    if (count <= 0)
        return count;

    m_link.pause(100);
    m_historyCount = m_commands.ReadCounter(counter);
    m_historyReceived = 0;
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
    } catch (...) {
        m_historyTransferBroken = true;
        throw;
    }
    return count;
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
    bool last = false;
    const QString name = m_link.currentTerminal();
    const QString withName = kTransferFailure + name + QStringLiteral(" .");
    if (!m_historyTransferOpen || m_historyTransferBroken || m_historyLastReceived)
        throw TTarnikTerminalAPIException(withName + QStringLiteral("Přenos historie neprobíhá!"));

    const int t = typeIndex();
    const HistoryLayout layout = historyLayout(t, m_link.firmware());
    QByteArray key, code, time, date;
    try {
        key = m_link.ReceiveChars(layout.keyLength);
        code = m_link.ReceiveChars(layout.codeLength);
        time = m_link.ReceiveChars(layout.timeLength);
        date = m_link.ReceiveChars(layout.dateLength);
        char closing = 0;
        if (!m_link.ReceiveChar(closing))
            m_commands.fail(kTransferFailure);
        ++m_historyReceived;
        if (closing == '+') {
            m_link.UpdateChecksum('+');
            m_link.SendAck('+');
        } else if (closing == '*') {
            last = true;
            m_historyLastReceived = true;
        } else {
            throw TTarnikTerminalAPIException(
                withName + QStringLiteral("Chybný formát přijímaných dat! Přijat chybný ukončovací znak záznamu!"));
        }
    } catch (...) {
        m_historyTransferBroken = true;
        throw;
    }

    HistoryRecord record;
    const QString keyText = fromAnsi(key), codeText = fromAnsi(code), timeText = fromAnsi(time),
                  dateText = fromAnsi(date);
    try {
        record = decodeHistoryRecord(keyText, codeText, timeText, dateText, t, m_historyToday);
    } catch (const HistoryDecodeError &e) {
        m_historyDecodeFailed = true;
        afterErrorCanContinue = !last;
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
        throw TTarnikTerminalAPIException(withName + detail);
    }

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

    // A transfer that broke (its failure was reported) or never reached its
    // last record is not confirmed; what still arrives of it is dropped.
    if (m_historyTransferBroken) {
        m_link.purgeInput();
        return;
    }
    if (!m_historyLastReceived) {
        m_link.purgeInput();
        throw TTarnikTerminalAPIException(endText + QStringLiteral("Přenos nebyl dokončen (načteno %1 z %2 záznamů).\r")
                                                        .arg(m_historyReceived)
                                                        .arg(m_historyCount)
                                          + keepText);
    }

    const std::uint8_t expected = m_link.checkByte();
    std::uint8_t received = 0;
    if (!m_link.ReceiveByte(received)) {
        m_link.purgeInput();
        m_commands.fail(QStringLiteral("Chyba při příjmu kontrolního součtu z teminálu: "));
    }
    m_link.recordPause();
    if (received != expected) {
        m_link.SendAck('0');
        m_commands.fail(QStringLiteral("Chyba kontrolního součtu dat při přenosu historie událostí z terminálu: "));
    }
    m_link.SendAck('*');

    const int t = typeIndex();
    const QString &fw = m_link.firmware();
    const int counterNow = m_commands.ReadCounter(historyCounterToRead(t));
    if (m_historyDecodeFailed) {
        throw TTarnikTerminalAPIException(endText + QStringLiteral("Některé záznamy se nepodařilo přečíst.\r")
                                          + keepText);
    }
    const QString countsDiffer = QStringLiteral("Stav počítadla záznamů před načtením (%1) neodpovída počtu "
                                                "skutečně načených záznamů (%2).\r")
                                     .arg(m_historyCount)
                                     .arg(m_historyReceived);
    if (hasRingBuffer(t, fw)) {
        if (m_historyCount != m_historyReceived) {
            throw TTarnikTerminalAPIException(
                endText + countsDiffer
                + QStringLiteral("Počítadlo záznamů (kruhového bufferu) nebude upraveno, aby nedošlo ke ztrátě dat."));
        }
        m_commands.SetCounter(6, m_historyCount);
    } else {
        if (m_historyCount != m_historyReceived) {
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
    m_link.recordPause();
}

} // namespace kvorix::tarnik
