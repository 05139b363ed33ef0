// Reading an identification key or a fingerprint template: from the
// terminal's last key, a contactless head's text line, the Dallas-key reader
// library, the terminal's fingerprint module (a finger scanned now or a
// stored template), a fingerprint head on the line, or the reader attached to
// the computer.

#include "AnsiCodePage.h"
#include "DriverWindows.h"
#include "FingerReaderPlugin.h"
#include "SupportLibraries.h"
#include "TFingerReader.h"
#include "TTarnikTerminalAPI.h"
#include "TarnikTerminalType.h"

#include <cstring>

namespace kvorix::tarnik {

// The type index picks the source: types 8 and 9 throw, 6 and 7 wait at a reading head, and the
// rest are asked by command for their last key. The timeout does not reach the type 7 path, and
// showSplash matters for types 6 and 7 alone.
void TTarnikTerminalAPI::readCurrentKeyID(int timeoutMS, bool showSplash, QString &keyID)
{
    const int t = typeIndex();
    if (t == 8 || t == 9) {
        throw TTarnikTerminalAPIException(
            QStringLiteral("Čtecí hlava %1 neumožňuje čtení identifikačních médií!").arg(typeCodeOf(t)));
    }
    if (t == 6)
        keyID = readContactlessKey(timeoutMS, showSplash);
    else if (t == 7)
        keyID = readDallasKey(showSplash);
    else
        keyID = m_commands.ReadLastKey(timeoutMS);
}

// Must name the same types that readCurrentKeyID refuses, or the host would be offered a reading
// that ends in an exception.
bool TTarnikTerminalAPI::readCurrentKeyIDSupported()
{
    const int t = typeIndex();
    return t != 8 && t != 9;
}

// An empty result means that no line came or that it was blank; neither is reported as an error.
QString TTarnikTerminalAPI::readContactlessKey(int timeoutMS, bool showSplash)
{
    m_link.SetReadTimeouts(timeoutMS, 100);
    DriverSplash splash(m_windows, QStringLiteral("Přiložte kartu ke čtecí hlavě ..."), showSplash);
    QByteArray line;
    if (!m_link.ReceiveUntil(line, '\n', true))
        return {};
    QString key = fromAnsi(line);
    // The last character goes unconditionally, then one more line end if present: "12AB\r\n" and
    // "12AB\n" both become "12AB".
    key.chop(1);
    if (key.endsWith(u'\r') || key.endsWith(u'\n'))
        key.chop(1);
    // Tested before the padding, which would turn a blank line into a key of sixteen zeros.
    if (key.isEmpty())
        return {};
    // Zeros are added on the right, so "12AB" becomes "12AB000000000000"; a key longer than 16
    // characters keeps its full length.
    key = key.leftJustified(16, u'0');
    // Positions count from 1 within the padded key: first character 3 and length 4 take "AB00"
    // from "12AB000000000000".
    if (m_info.keyIsSubstring)
        key = key.mid(m_info.keyFirstCharacter - 1, m_info.keyLength);
    // Added after the cut, so the prefix counts neither towards the first character nor towards
    // the length.
    if (!m_info.keyPrefix.isEmpty())
        key.prepend(m_info.keyPrefix);
    return key;
}

QString TTarnikTerminalAPI::readDallasKey(bool showSplash)
{
    DriverSplash splash(m_windows, QStringLiteral("Přiložte kartu ke čtecí hlavě ..."), showSplash);
    // Without the reader library there is simply no key.
    SupportLibrary library(supportFolder() + QLatin1String(dallasKeyLibrary));
    auto read = library.function<TrkGetDALLAS_h_t>("TrkGetDALLAS_h");
    if (!read)
        return {};
    // One byte more than the 20 characters that strnlen looks at below, and zeroed, so a shorter
    // key ends at its first zero byte.
    char key[21] = {};
    const int handle = m_link.channel() ? m_link.channel()->systemHandle() : -1;
    // Any result other than 1 gives an empty key, just as a missing library does.
    if (read(key, 200, handle) != 1)
        return {};
    return fromAnsi(QByteArray(key, static_cast<qsizetype>(strnlen(key, 20))));
}

// The buffer is filled before the image is confirmed and the quality judged, so its content alone
// does not mean an accepted template; a refused image is told by size 0.
void TTarnikTerminalAPI::scanTemplateAtModule(std::uint8_t *buffer, std::int32_t *size)
{
    // The image's window is made sure of before the finger is asked for.
    const DriverWindowsTable *windows = m_info.showFingerprintImage ? &m_windows.required() : nullptr;
    DriverSplash splash(m_windows, QStringLiteral("Přiložte prst ke čtecí hlavě ..."));
    int quality = 0;
    const QByteArray scanned = m_module.ScanTemplate(quality);
    std::memcpy(buffer, scanned.constData(), TFingerprintModule::templateSize);
    if (windows) {
        const FingerImageRecord image = m_module.ScanImage();
        // The splash makes way for the confirmation window, which waits for the user's decision.
        splash.hide();
        if (!windows->confirmFingerImage(quality, image)) {
            *size = 0;
            return;
        }
    }
    // A minimum of 0 turns the check off; with 60, a quality of 59 throws and 60 passes.
    if (m_info.minimalTemplateQuality != 0 && quality < m_info.minimalTemplateQuality)
        throw TGException(QStringLiteral("Šablona nebyla přečtena v požadované kvalitě!"));
    *size = TFingerprintModule::templateSize;
}

void TTarnikTerminalAPI::readTemplateFromComputerReader(std::uint8_t *buffer, std::int32_t *size)
{
    TFingerReader reader(supportFolder());
    *size = 0;
    // The scan goes into a local array, so a scan that throws leaves the caller's buffer untouched
    // and the size at 0.
    unsigned char scanned[TFingerprintModule::templateSize] = {};
    reader.ScanWithSplash(m_windows, scanned, m_info.templateCoreDetection, m_info.minimalTemplateQuality);
    std::memcpy(buffer, scanned, sizeof scanned);
    *size = TFingerprintModule::templateSize;
}

// The caller's buffer must hold TFingerprintModule::templateSize bytes, as each successful path
// copies that many without knowing the real capacity.
void TTarnikTerminalAPI::readCurrentTemplate(void *templateBuffer, std::int32_t *templateSize)
{
    if (!templateBuffer || !templateSize)
        throw TTarnikTerminalAPIException(QStringLiteral("Chybí místo pro biometrickou šablonu!"));
    auto *buffer = static_cast<std::uint8_t *>(templateBuffer);
    const int t = typeIndex();
    if (hasFingerModule(t)) {
        bool existingTemplate = false;
        int templateNumber = 0;
        if (!m_windows.required().selectTemplateSource(existingTemplate, templateNumber))
            return;
        // The dialog above may have stayed open for any length of time, so a TCP line is closed
        // and connected anew before the module is addressed; other lines carry on as they are.
        if (m_link.commType() == CommTcp && m_link.channel()) {
            m_link.channel()->disconnectLine();
            m_link.wait(200);
            try {
                m_link.channel()->connectLine();
            } catch (const TGException &e) {
                throw TTarnikTerminalAPIException(QStringLiteral("Chyba při navázání spojení s terminálem!\r")
                                                  + e.message());
            }
        }
        // A stored template is copied as it is, with neither the image confirmation nor the
        // quality limit of a fresh scan.
        if (existingTemplate) {
            DriverSplash splash(m_windows, QStringLiteral("Probíhá vyčtení biometrické šablony ..."));
            const QByteArray stored = m_module.ReadTemplate(static_cast<std::uint32_t>(templateNumber));
            std::memcpy(buffer, stored.constData(), TFingerprintModule::templateSize);
            *templateSize = TFingerprintModule::templateSize;
            return;
        }
        scanTemplateAtModule(buffer, templateSize);
        return;
    }
    if (t == 8) {
        scanTemplateAtModule(buffer, templateSize);
        return;
    }
    if (t == 9) {
        readTemplateFromComputerReader(buffer, templateSize);
        return;
    }
    throw TTarnikTerminalAPIException(QStringLiteral("Terminál: %1 nepodporuje načítání biometrických šablon!")
                                          .arg(m_link.currentTerminal()));
}

} // namespace kvorix::tarnik
