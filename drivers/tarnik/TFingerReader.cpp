/*
 * Loads the reader's two libraries, resolves the whole function table from the second one, and
 * runs a capture as initialize, clear, capture, enrol and an optional quality check. The
 * constructor loads first and binds after, so a constructed object has a full table until
 * UnloadLibraries empties it. A step of the capture that fails throws, and the steps after it are
 * not run. The variant with a waiting window wraps the same capture.
 */
#include "TFingerReader.h"

#include "DriverWindows.h"

namespace kvorix::tarnik {

// A name's position is its slot in m_functions, and the Function values below index the same
// slots: SF_Capture is the fifteenth name, so Capture is 14. Moving a name without its value would
// call another function through the wrong type.
const char *const fingerReaderFunctionNames[fingerReaderFunctionCount] = {
    "SF_Initialize",  "SF_Uninitialize",  "SF_GetDeviceNumber", "SF_GetDevice",      "SF_SetDevice",
    "SF_GetSerial",   "SF_GetTimeout",    "SF_SetTimeout",      "SF_GetBrightness",  "SF_SetBrightness",
    "SF_GetSensitivity", "SF_SetSensitivity", "SF_IsSensorOn",  "SF_IsFingerOn",     "SF_Capture",
    "SF_AbortCapturing", "SF_GetImageWidth",  "SF_GetImageHeight", "SF_GetImageBuffer", "SF_Clear",
    "SF_Draw",        "SF_Enroll",        "SF_EnrollWithVerify", "SF_Verify",        "SF_Identify",
    "SF_GetEnrollQuality", "SF_AbortMatching", "SF_RotateTemplate",
};

namespace {

enum Function {
    Initialize = 0,
    Uninitialize = 1,
    Capture = 14,
    Clear = 19,
    Enroll = 21,
    GetEnrollQuality = 25,
};

// Takes the codes other than 1; one outside the list is reported with its number, so an unexpected
// answer still ends as a failure.
QString enrollFailure(int code)
{
    switch (code) {
    case 2: return QStringLiteral("Chyba - otisk prstu se nepodařilo správně sejmout!");
    case 4: return QStringLiteral("Chyba - nepodařilo se detekovat střed otisku prstu!");
    case 8: return QStringLiteral("Chyba - špatně umístěný prst při snímání! Posuňte prst dolava.");
    case 16: return QStringLiteral("Chyba - špatně umístěný prst při snímání! Posuňte prst doprava.");
    case 32: return QStringLiteral("Chyba - špatně umístěný prst při snímání! Posuňte prst nahoru.");
    case 64: return QStringLiteral("Chyba - špatně umístěný prst při snímání! Posuňte prst dolů.");
    default:
        // Only the success code is a success.
        return QStringLiteral("Chyba - otisk prstu se nepodařilo sejmout! Čtečka otisků vrátila neznámý kód %1.")
            .arg(code);
    }
}

} // namespace

TFingerReader::TFingerReader(const QString &folder) : m_folder(folder)
{
    // The paths are joined without a separator, so the slash must be in place first; an empty
    // folder becomes "/".
    if (!m_folder.endsWith(u'/'))
        m_folder += u'/';
    m_libraryPath = m_folder + QLatin1String(fingerReaderSecondLibrary);
    // When one of these throws, the destructor does not run; the language destroys the members
    // already built, the library pointers among them.
    LoadLibraries();
    BindFunctions();
}

TFingerReader::~TFingerReader()
{
    // A destructor may not let an exception out, or the program ends, so a refused unload stops
    // here.
    try {
        UnloadLibraries();
    } catch (const TGException &) {
        // Nothing more can be done about a library the loader keeps.
    }
}

void TFingerReader::LoadLibraries()
{
    const QString first = m_folder + QLatin1String(fingerReaderFirstLibrary);
    m_first = std::make_unique<SupportLibrary>(first);
    if (!m_first->loaded()) {
        // The reason is copied before the reset destroys the object that gives it.
        const QString reason = m_first->reason();
        m_first.reset();
        throw TFingerReaderException(QStringLiteral("Chyba při načtení modulu: '%1'!\r%2").arg(first, reason));
    }
    m_second = std::make_unique<SupportLibrary>(m_libraryPath);
    if (!m_second->loaded()) {
        const QString reason = m_second->reason();
        m_second.reset();
        throw TFingerReaderException(QStringLiteral("Chyba při načtení modulu: '%1'!\r%2").arg(m_libraryPath, reason));
    }
}

void TFingerReader::BindFunctions()
{
    for (int i = 0; i < fingerReaderFunctionCount; ++i) {
        // Without a second library the first name already fails, with the same exception as a
        // missing function. Slots bound before the failing one stay filled.
        m_functions[static_cast<size_t>(i)] = m_second ? m_second->symbol(fingerReaderFunctionNames[i]) : nullptr;
        if (!m_functions[static_cast<size_t>(i)]) {
            throw TFingerReaderException(QStringLiteral("Chyba při mapování funkce: %1, z DLL: '%2'!")
                                             .arg(QLatin1String(fingerReaderFunctionNames[i]), m_libraryPath));
        }
    }
}

void TFingerReader::UnloadLibraries()
{
    // The pointers lead into the second library, so they are cleared before it goes.
    // CaptureTemplate does not test them: loading and binding must be repeated before another
    // capture.
    m_functions.fill(nullptr);
    if (m_first && !m_first->unload()) {
        const QString reason = m_first->reason();
        // Both objects are dropped before the throw, so a repeated call, such as the destructor's,
        // finds nothing left to refuse.
        m_first.reset();
        m_second.reset();
        throw TFingerReaderException(QStringLiteral("Chyba při uvolnění modulu: '%1'!\r%2")
                                         .arg(m_folder + QLatin1String(fingerReaderFirstLibrary), reason));
    }
    m_first.reset();
    if (m_second && !m_second->unload()) {
        const QString reason = m_second->reason();
        m_second.reset();
        throw TFingerReaderException(QStringLiteral("Chyba při uvolnění modulu: '%1'!\r%2").arg(m_libraryPath, reason));
    }
    m_second.reset();
}

void TFingerReader::CaptureTemplate(unsigned char *buffer, int minimalQuality, bool coreDetection)
{
    auto call = [&](int index) { return m_functions[static_cast<size_t>(index)]; };
    if (reinterpret_cast<SF_Initialize_t>(call(Initialize))() == 0)
        throw TFingerReaderException(QStringLiteral("Nepodařilo se inicializovat čtečku otisků!"));
    // The guard is made after a successful initialization, so a failed one is not followed by
    // SF_Uninitialize, while a later return or throw is.
    struct Uninitializer {
        SF_Uninitialize_t f;
        ~Uninitializer() { f(); }
    } uninitializer {reinterpret_cast<SF_Uninitialize_t>(call(Uninitialize))};

    reinterpret_cast<SF_Clear_t>(call(Clear))();
    if (reinterpret_cast<SF_Capture_t>(call(Capture))() == 0)
        throw TFingerReaderException(QStringLiteral("Nepodařilo se načíst otisk prstu!"));
    // The plugin is told this size whatever the caller passed, so the buffer must really hold that
    // many bytes.
    int size = 384;
    const int code = reinterpret_cast<SF_Enroll_t>(call(Enroll))(buffer, &size, coreDetection ? 1 : 0);
    if (code != 1)
        throw TFingerReaderException(enrollFailure(code));
    // With a minimum of 60 a quality of 59 throws and 60 passes; with 0 the question is not asked.
    // The buffer was handed to the enrolment before this test, so its content counts only when the
    // method returns normally.
    if (minimalQuality > 0 && reinterpret_cast<SF_GetEnrollQuality_t>(call(GetEnrollQuality))() < minimalQuality)
        throw TFingerReaderException(QStringLiteral("Chyba - otisk prstu nebyl sejmut v dostatečné kvalitě!"));
}

void TFingerReader::ScanWithSplash(const DriverWindows &windows, unsigned char *buffer, bool coreDetection,
                                   int minimalQuality)
{
    // The splash lives to the end of the scope, so its destructor runs after the capture, also
    // when the capture throws.
    DriverSplash splash(windows, QStringLiteral("Přiložte prst na čtečku otisků"));
    CaptureTemplate(buffer, minimalQuality, coreDetection);
}

} // namespace kvorix::tarnik
