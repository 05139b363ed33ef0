/*
 * Sends an instruction, a display text or a logo to a Tarnik terminal over an open link and reads
 * what comes back. Text and logo share one frame: a command head with a five-digit length, a
 * one-digit kind, the content in hexadecimal and a check byte, which the terminal confirms with an
 * asterisk. A free instruction goes out as typed, and its answer is collected until no more
 * characters come. One function opens the line, lends the commands to the caller's work and closes
 * the line again, also after a failure. Failures travel as exceptions.
 */
#include "TTarnikServiceCommands.h"

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "TGConfigurationContainer.h"
#include "UserFileReading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace kvorix::editors::tarnik {

using kvorix::tarnik::TTarnikTerminalAPIException;

namespace {

const QString terminalId = QStringLiteral("SERVIS");

// "5" -> "00005"; a longer number is not cut (the callers keep it short).
QByteArray lengthField(int length) { return AddCharsLeft(u'0', QString::number(length), 5).toLatin1(); }

} // namespace

TTarnikServiceCommands::TTarnikServiceCommands(kvorix::tarnik::TTarnikLink &link, const ServiceTimeouts &timeouts)
    : m_link(link), m_timeouts(timeouts)
{
}

QString TTarnikServiceCommands::failureText(const QString &prefix) const
{
    return prefix + m_link.terminalID() + QStringLiteral(" !");
}

void TTarnikServiceCommands::send(const QByteArray &bytes, const QString &failurePrefix)
{
    if (!m_link.SendStr(bytes))
        throw TTarnikTerminalAPIException(failureText(failurePrefix));
}

// The head and the length are not added to the checksum here; the callers add the content that
// follows.
void TTarnikServiceCommands::sendLength(int length, const QString &failurePrefix)
{
    send(QByteArrayLiteral("#CMD$2+"), failurePrefix);
    send(lengthField(length), failurePrefix);
}

// Splits at the first plus, which stays with the head: AB+12+3 gives AB+ and 12+3. Text without a
// plus is refused before anything is sent. The answer is whatever arrives, and an empty one is no
// error.
QString TTarnikServiceCommands::SendServiceInstruction(const QString &instruction)
{
    const qsizetype plus = instruction.indexOf(u'+');
    if (plus < 0)
        throw TTarnikTerminalAPIException(QStringLiteral("Chybný formát instrukce!"));
    const QByteArray head = toAnsi(instruction.left(plus + 1));
    const QByteArray tail = toAnsi(instruction.mid(plus + 1));
    const QString failure = QStringLiteral("Chyba při odeslání instrukce do terminálu: ");

    m_link.ResetChecksum();
    m_link.pause(200);
    m_link.BeginSending();
    send(head, failure);
    m_link.pause(100);
    // With nothing after the plus, the head goes alone, without asterisk or check byte. The
    // checksum is given the tail but not the asterisk that ends it.
    if (!tail.isEmpty()) {
        m_link.AddStrToChecksum(tail);
        send(tail + '*', failure);
        m_link.pause(80);
        if (!m_link.SendByte(m_link.checkByte())) {
            throw TTarnikTerminalAPIException(
                failureText(QStringLiteral("Chyba odesílání kontrolního součtu při odesílání instrukce do terminálu: ")));
        }
    }
    m_link.EndSending();
    m_link.SetReadTimeouts(m_timeouts.answerSilenceMs, m_timeouts.answerIntervalMs);
    QByteArray answer;
    char c = 0;
    // A failed ReceiveChar is the normal end of the answer here, while receiveConfirmation treats
    // it as an error.
    while (m_link.ReceiveChar(c))
        answer.append(c);
    m_link.pause(200);
    return fromAnsi(answer);
}

// Ends sending before it listens, so the check byte must have gone out by then. Silence and a
// character other than the asterisk are both failures; the second also tells what came.
void TTarnikServiceCommands::receiveConfirmation(const QString &failurePrefix)
{
    m_link.EndSending();
    m_link.SetReadTimeouts(m_timeouts.confirmationMs, m_timeouts.confirmationIntervalMs);
    char c = 0;
    if (!m_link.ReceiveChar(c))
        throw TTarnikTerminalAPIException(failureText(failurePrefix));
    if (c != '*') {
        // The cast keeps a byte above 7F from becoming a negative number where char is signed, so
        // E8 is shown as E8; a byte of 6 is padded to 06.
        const QString code = QString::number(static_cast<std::uint8_t>(c), 16).toUpper().rightJustified(2, u'0');
        throw TTarnikTerminalAPIException(failureText(failurePrefix) + u'\r'
                                          + QStringLiteral("Přijat znak: \"%1\" (x%2), očekávaný znak je: \"*\" !")
                                                .arg(fromAnsi(QByteArray(1, c)), code));
    }
}

void TTarnikServiceCommands::SendLogo(const QByteArray &picture)
{
    if (picture.size() > maxLogoFileSize)
        throw TTarnikTerminalAPIException(QStringLiteral("Logo je příliš velké (%1 bajtů), terminál přijme nejvýše %2 "
                                                         "bajtů!")
                                              .arg(picture.size())
                                              .arg(maxLogoFileSize));
    const QString failure = QStringLiteral("Chyba při odeslání loga do terminálu: ");
    m_link.ResetChecksum();
    m_link.wait(200);
    m_link.BeginSending();
    // The length counts the picture's bytes, not the two hex characters sent for each: 100 bytes
    // are announced as 00107.
    sendLength(static_cast<int>(picture.size()) + 7, failure);
    send(QByteArrayLiteral("2"), failure);
    QByteArray chunk;
    auto flush = [&] {
        m_link.wait(20);
        send(chunk, failure);
        m_link.AddStrToChecksum(chunk);
        chunk.clear();
    };
    for (const char byte : picture) {
        chunk += QByteArray(1, byte).toHex().toUpper();
        // A chunk grows by two characters, so it goes out at 52, which is 26 bytes. A picture of
        // 100 bytes makes three such chunks and a last one of 44 characters, sent after the loop.
        if (chunk.size() > 50)
            flush();
    }
    if (!chunk.isEmpty())
        flush();
    if (!m_link.SendByte(m_link.checkByte())) {
        throw TTarnikTerminalAPIException(
            failureText(QStringLiteral("Chyba odesílání kontrolního součtu při odesílání loga do terminálu: ")));
    }
    receiveConfirmation(QStringLiteral("Chyba příjmu kontrolního znaku po odesílání loga do terminálu: "));
}

void TTarnikServiceCommands::SendText(const QString &text)
{
    const QString failure = QStringLiteral("Chyba při odeslání textu do terminálu: ");
    const QByteArray ansi = toAnsi(text);
    m_link.ResetChecksum();
    m_link.wait(200);
    m_link.BeginSending();
    // Counted after the conversion to ANSI: AHOJ gives 4 + 8, so 00012. Its hex text 41484F4A has
    // 8 characters, and SendField is called with 10.
    sendLength(static_cast<int>(ansi.size()) + 8, failure);
    send(QByteArrayLiteral("1"), failure);
    const QString hex = QString::fromLatin1(ansi.toHex().toUpper());
    m_link.SendField(hex, static_cast<int>(hex.size()) + 2, true, true);
    if (!m_link.SendByte(m_link.checkByte())) {
        throw TTarnikTerminalAPIException(
            failureText(QStringLiteral("Chyba odesílání kontrolního součtu při odesílání textu do terminálu: ")));
    }
    receiveConfirmation(QStringLiteral("Chyba příjmu kontrolního znaku po odesílání textu do terminálu: "));
}

QByteArray TTarnikServiceCommands::loadLogo(const QString &fileName)
{
    QFile file;
    try {
        openUserFile(file, fileName);
    } catch (const TGException &e) {
        throw TTarnikTerminalAPIException(QStringLiteral("Soubor \"%1\" nelze otevřít!\r%2").arg(fileName, e.message()));
    }
    if (file.size() > maxLogoFileSize) {
        throw TTarnikTerminalAPIException(QStringLiteral("Logo je příliš velké (%1 bajtů), terminál přijme nejvýše %2 "
                                                         "bajtů!")
                                              .arg(file.size())
                                              .arg(maxLogoFileSize));
    }
    const QByteArray bytes = file.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // canRead goes by the content, not the file name, and does not decode the whole picture. The
    // bytes returned are those of the file, unconverted.
    if (!reader.canRead())
        throw TTarnikTerminalAPIException(QStringLiteral("Soubor \"%1\" není obrázek!").arg(fileName));
    return bytes;
}

void runOnTerminal(TGConfigurationContainer &settings, const kvorix::tarnik::LineEnvironment &environment,
                   const ServiceTimeouts &timeouts, const std::function<void(TTarnikServiceCommands &)> &work)
{
    settings.setContext(QString(), false);
    kvorix::tarnik::TTarnikTerminalAPI terminal(terminalId, settings, environment);
    terminal.loadParams(terminal.settings().Params);
    try {
        terminal.beginCommunication(8, QString());
        TTarnikServiceCommands commands(terminal.link(), timeouts);
        // The commands object lives only for this block, so the work must not keep a reference to
        // it.
        work(commands);
    } catch (...) {
        // The line is released also after a failed opening or command; the
        // first failure is the one reported.
        try {
            terminal.endCommunication();
        } catch (...) {
        }
        throw;
    }
    // Outside the try, so a failure to close after successful work reaches the caller and closing
    // is not attempted twice.
    terminal.endCommunication();
}

} // namespace kvorix::editors::tarnik
