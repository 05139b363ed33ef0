// libFuzzer harness for the configuration-container reader: any input either
// loads or raises one of the reader's errors; what loads saves and reloads the same.
#include "TGConfigurationContainer.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    TGConfigurationContainer fromMemory;
    bool loaded = true;
    try {
        fromMemory.loadFromBytes(bytes, qint64(size));
    } catch (const TGException &) {
        loaded = false;
    }

    // The device path must agree with the memory path.
    QByteArray copy(bytes, qsizetype(size));
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TGConfigurationContainer fromDevice;
    bool deviceLoaded = true;
    try {
        fromDevice.loadFromStream(buffer);
    } catch (const TGException &) {
        deviceLoaded = false;
    }
    if (loaded != deviceLoaded)
        std::abort();
    if (!loaded)
        return 0;
    // Compared through their saved bytes: a NaN value never equals itself.
    const QByteArray saved = fromMemory.saveToByteArray();
    if (fromDevice.saveToByteArray() != saved)
        std::abort();
    TGConfigurationContainer again;
    again.loadFromBytes(saved);
    if (again.saveToByteArray() != saved)
        std::abort();
    return 0;
}
