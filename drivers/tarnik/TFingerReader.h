#pragma once
// The fingerprint reader attached to the computer, through the reader plugin
// of FingerReaderPlugin.h: loads both libraries from the given folder, binds
// the 28 functions and captures one 384-byte template. Failures are
// TFingerReaderException; a missing library or function makes construction fail.

#include "FingerReaderPlugin.h"
#include "SupportLibraries.h"
#include "TGException.h"

#include <QString>
#include <array>
#include <memory>

namespace kvorix::tarnik {

class DriverWindows;

KVORIX_EXCEPTION(TFingerReaderException, TGException)

class TFingerReader {
public:
    // The folder gets a trailing "/" when it has none.
    explicit TFingerReader(const QString &folder);
    ~TFingerReader();
    TFingerReader(const TFingerReader &) = delete;
    TFingerReader &operator=(const TFingerReader &) = delete;

    const QString &folder() const { return m_folder; }
    const QString &libraryPath() const { return m_libraryPath; }

    void LoadLibraries();
    void BindFunctions();
    // Frees the first library, then the second; a refusal is a failure.
    void UnloadLibraries();

    // Initializes the reader, captures a finger and enrols it into the buffer
    // (384 bytes); a minimal quality above 0 refuses a lower enrolment quality.
    // The reader is uninitialized again in every case.
    void CaptureTemplate(unsigned char *buffer, int minimalQuality, bool coreDetection);
    // The same under a waiting window (where windows can be shown).
    void ScanWithSplash(const DriverWindows &windows, unsigned char *buffer, bool coreDetection, int minimalQuality);

private:
    QString m_folder;
    QString m_libraryPath;
    std::unique_ptr<SupportLibrary> m_first;
    std::unique_ptr<SupportLibrary> m_second;
    std::array<void *, fingerReaderFunctionCount> m_functions {};
};

} // namespace kvorix::tarnik
