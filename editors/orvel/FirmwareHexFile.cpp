/*
 * Turns the text of a firmware file into the list of data records to be written. firmwareLines
 * cuts the bytes into trimmed lines, and parseFirmwareHex passes them in order to decode; a
 * decoded line then updates the current address bank, becomes a record or ends the image. decode
 * knows no line numbers: it throws the bare cause, and parseFirmwareHex has failOnLine raise it
 * again with the number. A failure leaves by exception, so no partial list is returned.
 */
#include "FirmwareHexFile.h"

#include "TGException.h"
#include "TOrvelMaintenance.h"

#include <cctype>

namespace kvorix::editors::orvel {

namespace {

struct HexLine {
    int type = 0;
    int address = 0;
    QByteArray data;
};

// Decodes and checks one line; throws its cause.
HexLine decode(const QString &line)
{
    if (!line.startsWith(u':'))
        throw TGException(QStringLiteral("Řádek nezačíná znakem ':'!"));
    const QByteArray digits = line.mid(1).toLatin1();
    // fromHex skips characters that are not hex digits, so they must be refused before it runs.
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            throw TGException(QStringLiteral("Řádek obsahuje jiné znaky než hexadecimální číslice!"));
    // Ten digits are the five bytes of a record without data (count, two address bytes, type,
    // checksum), so the reads of bytes 0 to 3 below stay in range.
    if (digits.size() < 10 || digits.size() % 2 != 0)
        throw TGException(QStringLiteral("Řádek je příliš krátký nebo má lichý počet číslic!"));
    const QByteArray bytes = QByteArray::fromHex(digits);
    const int count = static_cast<std::uint8_t>(bytes.at(0));
    if (bytes.size() != count + 5)
        throw TGException(QStringLiteral("Počet datových bajtů záznamu (%1) neodpovídá délce řádku!").arg(count));
    // The byte-wide sum wraps at 256 and takes in the checksum, so a good record gives 0: for
    // ":00000001FF", 01 + FF is 100 hex, which leaves 00.
    std::uint8_t sum = 0;
    for (char b : bytes)
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(b));
    if (sum != 0)
        throw TGException(QStringLiteral("Chybný kontrolní součet záznamu!"));
    HexLine hex;
    hex.address = (static_cast<std::uint8_t>(bytes.at(1)) << 8) | static_cast<std::uint8_t>(bytes.at(2));
    hex.type = static_cast<std::uint8_t>(bytes.at(3));
    hex.data = bytes.mid(4, count);
    switch (hex.type) {
    case 0x00:
        if (count > TOrvelMaintenance::maxHexRecordData) {
            throw TGException(QStringLiteral("Záznam obsahuje více než %1 datových bajtů!")
                                  .arg(TOrvelMaintenance::maxHexRecordData));
        }
        break;
    case 0x01: break;
    case 0x04:
        if (count != 2)
            throw TGException(QStringLiteral("Záznam rozšířené adresy musí mít 2 datové bajty!"));
        break;
    default: throw TGException(QStringLiteral("Neznámý typ záznamu!"));
    }
    return hex;
}

[[noreturn]] void failOnLine(int line, const QString &cause)
{
    throw TGException(QStringLiteral("Chyba pří dekódování řádku č. %1 !\r").arg(line) + cause);
}

} // namespace

QStringList firmwareLines(const QByteArray &fileContents)
{
    QStringList lines;
    for (const QByteArray &raw : fileContents.split('\n')) {
        const QString line = QString::fromLatin1(raw).trimmed();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QList<FirmwareRecord> parseFirmwareHex(const QStringList &lines, bool initialiseDefaults)
{
    QList<FirmwareRecord> records;
    int bank = 0x20;
    for (int i = 0; i < lines.size(); ++i) {
        HexLine hex;
        try {
            hex = decode(lines.at(i));
        } catch (const TGException &e) {
            failOnLine(i + 1, e.message());
        }
        if (hex.type == 0x01) {
            // Records count lines from 1 and i counts from 0, so equality means the data record
            // stands directly before the end record; with an address record between them none is
            // marked.
            if (!records.isEmpty() && records.last().line == i)
                records.last().startProgramming = initialiseDefaults ? 2 : 1;
            return records;
        }
        if (hex.type == 0x04) {
            // The bank holds for the data records that follow, until the next address record.
            bank = static_cast<std::uint8_t>(hex.data.at(1));
            continue;
        }
        records << FirmwareRecord {i + 1, bank, hex.address, 0, hex.data};
    }
    const QString missingEnd = QStringLiteral("Na konci souboru s firmware chybí záznam konce souboru!");
    if (lines.isEmpty())
        throw TGException(missingEnd);
    failOnLine(static_cast<int>(lines.size()), missingEnd);
}

} // namespace kvorix::editors::orvel
