/*
 * Loads a driver library just long enough to ask its terminalWays export about a terminal type,
 * and turns the answer into TTerminalWays. driverTerminalWays keeps answers for the life of the
 * process in front of driverFileTerminalWays, which opens the library at each call; a library or
 * export that cannot be found leaves the defaults.
 */
#include "DriverTerminalWays.h"

#include "TTerminalDriverLibrary.h"

#include <QFile>
#include <QRegularExpression>
#include <dlfcn.h>
#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>

namespace {

using TWaysExport = std::int32_t (*)(const char16_t *, const char16_t *, std::int32_t *, std::int32_t *,
                                     std::int32_t *, std::int32_t *);

const char16_t *utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

} // namespace

TTerminalWays driverFileTerminalWays(const QString &fileName, const QString &typeCode, const QString &params)
{
    TTerminalWays ways;
    std::lock_guard lock(DriverLoadLock());
    void *library = dlopen(QFile::encodeName(fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return ways;
    if (const auto ask = reinterpret_cast<TWaysExport>(dlsym(library, "terminalWays"))) {
        // A driver that answers but leaves setsClock alone gets -1, which counts as a clock that
        // is set.
        std::int32_t setsClock = -1, keyHexDigits = 0, keyZeros = 0, keyLength = 0;
        if (ask(utf16(typeCode), utf16(params), &setsClock, &keyHexDigits, &keyZeros, &keyLength) != 0) {
            ways.setsClock = setsClock != 0;
            // A declaration out of reason counts as none.
            if (keyHexDigits >= 0 && keyHexDigits <= 256 && keyZeros >= 0 && keyZeros <= 256) {
                ways.keyHexDigits = keyHexDigits;
                ways.keyZeros = keyZeros;
            }
            // Judged apart from the pair above, so a bad value in one does not discard the other.
            if (keyLength >= 0 && keyLength <= 256)
                ways.keyLength = keyLength;
        }
    }
    dlclose(library);
    return ways;
}

TTerminalWays driverTerminalWays(const QString &driverName, const QString &typeCode, const QString &params)
{
    static std::mutex lock;
    static std::map<std::tuple<QString, QString, QString>, TTerminalWays> asked;
    const auto key = std::tuple(driverName.trimmed(), typeCode.trimmed(), params);
    {
        std::lock_guard guard(lock);
        if (const auto it = asked.find(key); it != asked.end())
            return it->second;
    }
    // A name with a slash or a dot is never made into a file name; it gets the defaults, which are
    // kept like an answer.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    const TTerminalWays ways =
        plainName.match(std::get<0>(key)).hasMatch()
            ? driverFileTerminalWays(TTerminalDriverLibrary::driverFileName(std::get<0>(key)), std::get<1>(key), params)
            : TTerminalWays{};
    // The lock is not held while the driver is asked, so two threads may ask the same at once;
    // emplace then keeps the first answer.
    std::lock_guard guard(lock);
    asked.emplace(key, ways);
    return ways;
}
