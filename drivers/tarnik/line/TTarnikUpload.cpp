/*
 * Sends a batch of records as one running transfer and then checks it. sendCommand opens it and
 * zeroes the link's check byte, sendRecord adds each body to that byte, and sendCheckByte sends
 * the result. Records A, B and C go out as A + B + C *, with the open-record flag carrying the
 * pending closing character between calls. checkCounter comes last.
 */
#include "TTarnikUpload.h"

#include "TimeCriticalSection.h"

namespace kvorix::tarnik {

TTarnikUpload::TTarnikUpload(TTarnikCommands &commands, TTarnikLink &link, QByteArray parameter, UploadTexts texts)
    : m_commands(commands), m_link(link), m_parameter(std::move(parameter)), m_texts(std::move(texts))
{
}

void TTarnikUpload::sendCommand()
{
    m_commands.beginCommand();
    m_link.ResetChecksum();
    m_commands.sendCommand(QByteArrayLiteral("#DLL"), m_parameter, 100, m_texts.begin);
    m_commandSent = true;
}

void TTarnikUpload::close(char closing)
{
    TimeCriticalSection critical;
    if (!m_link.SendChar(closing))
        m_commands.fail(m_texts.closing);
    // Only "+" enters the check byte and is acknowledged at once; after "*" the terminal's answer
    // is awaited in sendCheckByte.
    if (closing == '+') {
        m_link.UpdateChecksum('+');
        m_link.ReceiveAck('+');
    }
}

void TTarnikUpload::sendRecord(const QByteArray &body, bool last)
{
    if (m_recordOpen) {
        close('+');
        m_recordOpen = false;
    }
    m_link.recordPause();
    if (!m_link.SendStr(body))
        m_commands.fail(m_texts.record);
    m_link.AddStrToChecksum(body);
    ++m_recordsSent;
    if (last) {
        close('*');
        m_link.recordPause();
    } else {
        m_recordOpen = true;
    }
}

void TTarnikUpload::closeOpenRecord()
{
    if (!m_recordOpen)
        return;
    // Cleared before sending, so a failed close is not attempted twice.
    m_recordOpen = false;
    close('*');
    m_link.recordPause();
}

void TTarnikUpload::sendCheckByte()
{
    TimeCriticalSection critical;
    if (!m_link.SendByte(m_link.checkByte()))
        m_commands.fail(m_texts.checkByte);
    m_link.ReceiveAck('*');
}

void TTarnikUpload::checkCounter(int counterId, int expected)
{
    m_link.pause(200);
    if (m_commands.ReadCounter(counterId) != expected) {
        m_commands.fail(m_texts.counter,
                        QStringLiteral("Zjištěný počet záznamů v terminálu neodpovídá počtu odeslaných záznamů!"));
    }
}

} // namespace kvorix::tarnik
