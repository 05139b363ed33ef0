/*
 * Talks to the fingerprint module in fixed 15-byte packets, each request answered by one packet of
 * the same layout. The commands go through exchange, which sends, waits and verifies the checksum
 * but leaves the status flag to its caller. Where data follows a reply, the command reads it and
 * its end byte straight afterwards. The helpers throw plain causes, and the command puts its own
 * text in front of them.
 */
#include "TFingerprintModule.h"

#include <QtEndian>
#include <functional>

namespace kvorix::tarnik {

namespace {

constexpr std::uint8_t kStart = 0x41;
constexpr std::uint8_t kEnd = 0x0A;
constexpr std::uint8_t kSuccess = 0x61;
constexpr std::uint8_t kSuccess2 = 0x62;
constexpr std::uint8_t kTryAgain = 0x6B;
constexpr std::uint8_t kNotFound = 0x69;
constexpr std::uint8_t kMoreThanOne = 0x74;

// Adds bytes 0 to 12 modulo 256, so the start byte counts but the checksum and end byte do not.
// Address 1 and command 0x18 with all else zero give 0x41 + 0x01 + 0x18 = 0x5A.
std::uint8_t sum13(const QByteArray &bytes)
{
    std::uint8_t sum = 0;
    for (int i = 0; i < 13; ++i)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(bytes[i]));
    return sum;
}

// Runs a command; its failure comes out under the command's prefix.
template <class Work>
auto underPrefix(const char *prefix, Work &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const TGException &e) {
        throw TTarnikTerminalAPIException(QString::fromUtf8(prefix) + u'\r' + e.message());
    }
}

std::uint32_t u32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

} // namespace

// Numbers go out low byte first: address at 1, parameter at 4, size at 8. Address 1 with command
// 0x18 begins 41 01 00 18 and ends 5A 0A.
QByteArray fingerPacketBytes(const FingerPacket &p)
{
    QByteArray bytes(15, '\0');
    bytes[0] = static_cast<char>(kStart);
    qToLittleEndian<std::uint16_t>(p.address, bytes.data() + 1);
    bytes[3] = static_cast<char>(p.command);
    qToLittleEndian<std::uint32_t>(p.parameter, bytes.data() + 4);
    qToLittleEndian<std::uint32_t>(p.size, bytes.data() + 8);
    bytes[12] = static_cast<char>(p.flag);
    // Must come after every field before it is written, since the sum covers them all.
    bytes[13] = static_cast<char>(sum13(bytes));
    bytes[14] = static_cast<char>(kEnd);
    return bytes;
}

bool parseFingerPacket(const QByteArray &bytes, FingerPacket &p)
{
    // The length is tested first because the reads below reach up to byte 13.
    if (bytes.size() != 15)
        return false;
    p.address = qFromLittleEndian<std::uint16_t>(bytes.constData() + 1);
    p.command = static_cast<std::uint8_t>(bytes[3]);
    p.parameter = u32At(bytes, 4);
    p.size = u32At(bytes, 8);
    p.flag = static_cast<std::uint8_t>(bytes[12]);
    // The fields are filled in even when the sum is wrong, so use them only after a true result.
    return static_cast<std::uint8_t>(bytes[13]) == sum13(bytes);
}

// With less than a whole header the sides read as 0, which complete() refuses.
int FingerImageRecord::width() const { return bytes.size() >= 28 ? static_cast<int>(u32At(bytes, 0)) : 0; }
int FingerImageRecord::height() const { return bytes.size() >= 28 ? static_cast<int>(u32At(bytes, 4)) : 0; }

bool FingerImageRecord::complete() const
{
    // In 64 bits the product of the sides cannot overflow. The bits are rounded up to whole bytes:
    // 10 x 10 pixels are 100 bits and need 13 bytes after the header.
    const qint64 w = width(), h = height();
    return w > 0 && h > 0 && w <= TFingerprintModule::maxImageSide && h <= TFingerprintModule::maxImageSide
        && (w * h + 7) / 8 <= bytes.size() - 28;
}

// Checks no bounds: call it only on a complete() image with x and y inside it. Rows are not padded
// to whole bytes, so at width 10 pixel (3, 1) is bit 13, which is bit 5 of byte 29.
bool FingerImageRecord::light(int x, int y) const
{
    const qint64 bit = qint64(y) * width() + x;
    const auto byte = static_cast<std::uint8_t>(bytes[28 + bit / 8]);
    return (byte >> (bit % 8)) & 1;
}

// ---- the exchange ----------------------------------------------------------------------

FingerPacket TFingerprintModule::exchange(std::uint8_t command, std::uint32_t parameter, std::uint32_t size,
                                          std::uint8_t flag, const QByteArray &data)
{
    FingerPacket request;
    // Read anew for every packet, so a changed address applies from the next command.
    request.address = static_cast<std::uint16_t>(m_link.info().fingerHeadAddress);
    request.command = command;
    request.parameter = parameter;
    request.size = size;
    request.flag = flag;
    const QByteArray bytes = fingerPacketBytes(request);
    m_link.BeginSending();
    auto sendBlock = [&](const QByteArray &block) {
        if (!m_link.SendBlock(reinterpret_cast<const std::uint8_t *>(block.constData()), static_cast<int>(block.size())))
            throw TGException(QStringLiteral("Vypršel timeout!"));
    };
    sendBlock(bytes);
    // The data follows as a block of its own, closed by its own end byte. The packet's checksum
    // does not cover it.
    if (!data.isEmpty()) {
        sendBlock(data);
        sendBlock(QByteArray(1, static_cast<char>(kEnd)));
    }
    m_link.EndSending();
    // Up to 15 s for the reply and 3 s between bytes. The data helpers set no limits of their own.
    m_link.SetReadTimeouts(15000, 3000);
    QByteArray reply(15, '\0');
    if (!m_link.ReceiveBlock(reinterpret_cast<std::uint8_t *>(reply.data()), 15))
        throw TGException(QStringLiteral("Vypršel timeout při čekání na odpověď!"));
    FingerPacket answer;
    if (!parseFingerPacket(reply, answer))
        throw TGException(QStringLiteral("Chybný kontrolní součet přijaté odpověďi!"));
    // An error status is returned too, because some commands treat particular codes specially
    // before calling requireSuccess.
    return answer;
}

// Either success code passes. Any other is reported as two upper-case hex digits, so 0x6B appears
// as 0x6B and 5 as 0x05.
void TFingerprintModule::requireSuccess(const FingerPacket &reply)
{
    if (reply.flag != kSuccess && reply.flag != kSuccess2)
        throw TGException(QStringLiteral("Přijatý kód chyby: 0x%1")
                              .arg(QString::number(reply.flag, 16).toUpper().rightJustified(2, u'0')));
}

QByteArray TFingerprintModule::receiveData(int count)
{
    QByteArray data(count, '\0');
    // All or nothing: a block that falls short is an error and is not returned in part.
    if (!m_link.ReceiveBlock(reinterpret_cast<std::uint8_t *>(data.data()), count))
        throw TGException(QStringLiteral("Vypršel timeout při příjmu šablony!"));
    return data;
}

void TFingerprintModule::receiveEndByte()
{
    std::uint8_t end = 0;
    if (!m_link.ReceiveByte(end))
        throw TGException(QStringLiteral("Vypršel timeout při příjmu ukončovacího znaku!"));
    if (end != kEnd)
        throw TGException(QStringLiteral("Přijat chybný ukončovací znak!"));
}

// ---- commands ------------------------------------------------------------------------------

void TFingerprintModule::WriteModuleParameter(std::uint8_t id, std::uint32_t value)
{
    // The value travels in the size field and the parameter's id in the flag field.
    underPrefix("Chyba při zápisu sytémového parametru čtecí hlavy v terminálu!",
                [&] { requireSuccess(exchange(0x01, 0, value, id)); });
}

std::uint32_t TFingerprintModule::ReadModuleParameter(std::uint8_t id)
{
    return underPrefix("Chyba při čtení sytémového parametru čtecí hlavy v terminálu!", [&] {
        const FingerPacket reply = exchange(0x03, 0, 0, id);
        requireSuccess(reply);
        // The value comes back in the size field, the same place a write puts it.
        return reply.size;
    });
}

void TFingerprintModule::AddTemplate(std::uint32_t userID, const QByteArray &templateBytes)
{
    underPrefix("Chyba při přidávání biometrické šablony do terminálu!", [&] {
        for (int repeat = 0;; ++repeat) {
            const FingerPacket reply =
                exchange(0x07, userID, static_cast<std::uint32_t>(templateBytes.size()), 0x71, templateBytes);
            // Repeats 0 to 99 may go round again, so a template is sent at most 101 times. After
            // that the same code falls through to requireSuccess and is thrown as an error.
            if (reply.flag == kTryAgain && repeat < maxTryAgain) {
                m_link.wait(5);
                continue;
            }
            requireSuccess(reply);
            return;
        }
    });
}

QByteArray TFingerprintModule::ReadTemplate(std::uint32_t number)
{
    return underPrefix("Chyba při čtení biometrické šablony z terminálu!", [&] {
        const FingerPacket reply = exchange(0x14, number, 0, 0);
        // These two codes are tested before requireSuccess, which would report them only as a hex
        // number.
        if (reply.flag == kNotFound)
            throw TGException(QStringLiteral("Šablona s číslem %1 nebyla v terminálu nalezena!").arg(number));
        if (reply.flag == kMoreThanOne)
            throw TGException(QStringLiteral("V terminálu bylo nalezeno více šablon s číslem %1 !").arg(number));
        requireSuccess(reply);
        // The length is fixed at templateSize; the size in the reply is not consulted.
        QByteArray data = receiveData(templateSize);
        receiveEndByte();
        return data;
    });
}

FingerImageRecord TFingerprintModule::ScanImage()
{
    return underPrefix("Chyba při skenování obrázku otisku prtsu!", [&] {
        const FingerPacket reply = exchange(0x15, 0, 0, 0);
        requireSuccess(reply);
        // For 1024 x 1024 pixels this is 28 + 131072 = 131100 bytes.
        constexpr qint64 largest = 28 + (qint64(maxImageSide) * maxImageSide + 7) / 8;
        // The announced size is checked before it is narrowed to int and used to allocate the
        // buffer.
        if (reply.size < 28 || reply.size > largest) {
            throw TGException(QStringLiteral("Ohlášená velikost obrázku otisku (%1 B) je mimo povolený rozsah 28 až "
                                             "%2 B!")
                                  .arg(reply.size)
                                  .arg(largest));
        }
        FingerImageRecord image;
        image.bytes = receiveData(static_cast<int>(reply.size));
        receiveEndByte();
        // The header is judged once data and end byte have been read, so a refused image leaves
        // neither of them on the line.
        if (!image.complete()) {
            throw TGException(
                QStringLiteral("Přijatý obrázek otisku má chybné rozměry %1 x %2!").arg(image.width()).arg(image.height()));
        }
        return image;
    });
}

void TFingerprintModule::DeleteAllTemplates()
{
    underPrefix("Chyba při rušení seznamu biometrických šablon!", [&] {
        m_link.BeginSending();
        // The link must be marked released only after this sequence went out. On RS485 the input
        // is drained even if sending failed, before the error is thrown.
        const bool sent = m_link.SendStr(QByteArrayLiteral("&MLEND"));
        if (m_link.commType() == CommRS485)
            m_link.drainInput();
        if (!sent)
            throw TGException(QStringLiteral("Chyba při odeslání ukončovací sekvence pro komunikaci s terminálem!"));
        m_link.markReleased();
        // The pause separates the release from the first packet to the module.
        m_link.wait(100);
        exchange(0x17, 0, 0, 0);
    });
}

std::uint32_t TFingerprintModule::CountTemplates()
{
    return underPrefix("Chyba při zjišťování počtu uložených biometrických šablon v terminálu!", [&] {
        // The count stands in the reply whatever its status; only with 0x61
        // the module lists the templates after it.
        const FingerPacket reply = exchange(0x18, 0, 0, 0);
        if (reply.flag == kSuccess) {
            std::uint8_t entry[4];
            // Each entry has 4 bytes and is read only to clear it from the line: a count of 3
            // means 12 bytes and then one closing byte. A timeout merely ends the loop, as the
            // count is already known.
            for (std::uint32_t i = 0; i < reply.parameter; ++i)
                if (!m_link.ReceiveBlock(entry, 4))
                    break;
            m_link.ReceiveByte(entry[0]);
        }
        return reply.parameter;
    });
}

QByteArray TFingerprintModule::ScanTemplate(int &quality)
{
    return underPrefix("Chyba při skenování biometrické šablony z terminálu!", [&] {
        const FingerPacket reply = exchange(0x21, 0, 0, 0);
        requireSuccess(reply);
        // Set before the template arrives, so the caller's variable changes even if receiving then
        // fails.
        quality = static_cast<int>(reply.parameter);
        QByteArray data = receiveData(templateSize);
        receiveEndByte();
        return data;
    });
}

QString TFingerprintModule::ModuleTestText()
{
    QString text = QStringLiteral("Test spojení s modulem UniFinger proběhl v pořádku.\r\rParametry terminálu:\r"
                                  "--------------------------------\r");
    // On a failure the report shows only the lines read before it.
    QString gathered;
    // The count is added to the text before the parameter is read, so a failure in the second step
    // still reports the first.
    try {
        const std::uint32_t count = CountTemplates();
        gathered = QStringLiteral("Počet načtených šablon: %1\r").arg(count);
        const std::uint32_t freeScan = ReadModuleParameter(freeScanParameter);
        gathered += QStringLiteral("Parameter Free Scan: 0x%1").arg(freeScan, 2, 16, QLatin1Char('0'));
    } catch (const TGException &e) {
        throw TTarnikTerminalAPIException(QStringLiteral("Chyba testu připojení modulu UniFinger!\r") + gathered
                                          + e.message());
    }
    return text + gathered;
}

} // namespace kvorix::tarnik
