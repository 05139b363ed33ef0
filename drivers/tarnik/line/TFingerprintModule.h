#pragma once
// The fingerprint module on a Tarnik line: 15-byte packets addressed to the
// module ("Finger head address"), with the commands the driver uses (system
// parameters such as Free Scan, templates, scans). Failures are
// TTarnikTerminalAPIException with the command's prefix, a CR and the cause.
//
// Bounds of our own: the module may ask to repeat a template upload ("try
// again") at most maxTryAgain times, and a scanned image may hold at most
// maxImageSide pixels in each direction.

#include "TTarnikLink.h"

#include <QByteArray>
#include <cstdint>

namespace kvorix::tarnik {

struct FingerPacket {
    std::uint16_t address = 0;
    std::uint8_t command = 0;
    std::uint32_t parameter = 0;
    std::uint32_t size = 0;
    std::uint8_t flag = 0; // the status in a reply
};

// The packet's 15 bytes with its checksum.
QByteArray fingerPacketBytes(const FingerPacket &packet);
// Reads 15 bytes; false when the checksum is wrong.
bool parseFingerPacket(const QByteArray &bytes, FingerPacket &packet);

// An image from ScanImage: a header of seven 32-bit numbers (width and height
// first), then one bit per pixel, rows one after another, the lowest bit of
// each byte first, a set bit a light pixel.
struct FingerImageRecord {
    QByteArray bytes;
    int width() const;
    int height() const;
    // Whether pixel (x, y) is light.
    bool light(int x, int y) const;
    // Whether the pixel bits cover width x height.
    bool complete() const;
};

class TFingerprintModule {
public:
    static constexpr int templateSize = 384;
    static constexpr std::uint8_t freeScanParameter = 0x84;
    static constexpr std::uint32_t freeScanOff = 0x30;
    static constexpr std::uint32_t freeScanOn = 0x31;
    static constexpr int maxTryAgain = 100;
    static constexpr int maxImageSide = 1024;

    explicit TFingerprintModule(TTarnikLink &link) : m_link(link) {}

    void WriteModuleParameter(std::uint8_t id, std::uint32_t value);
    std::uint32_t ReadModuleParameter(std::uint8_t id);
    void AddTemplate(std::uint32_t userID, const QByteArray &templateBytes);
    QByteArray ReadTemplate(std::uint32_t number);
    FingerImageRecord ScanImage();
    // Releases the terminal on the line first; it stays released.
    void DeleteAllTemplates();
    std::uint32_t CountTemplates();
    QByteArray ScanTemplate(int &quality);
    QString ModuleTestText();

private:
    FingerPacket exchange(std::uint8_t command, std::uint32_t parameter, std::uint32_t size, std::uint8_t flag,
                          const QByteArray &data = {});
    void requireSuccess(const FingerPacket &reply);
    QByteArray receiveData(int count);
    void receiveEndByte();

    TTarnikLink &m_link;
};

} // namespace kvorix::tarnik
