/*
 * Loads a driver library into the process, binds its exports to function pointers and turns their
 * flat C calls into methods with Qt types and exceptions. A typical method lends the driver
 * buffers and integers, makes the call through talk, lets check raise the driver's text when the
 * answer is 0, and only then converts the results. Loading, binding and unloading happen under one
 * lock shared by the whole process. The exports beyond the interface version may be null, and the
 * methods using them then fall back to a default. With a waiting handler set, m_aside holds the
 * helper that also runs whole loops of calls.
 */
#include "TTerminalDriverLibrary.h"

#include "ProgramLayout.h"
#include "TGConfigurationContainer.h"

#include <QFile>
#include <QRegularExpression>
#include <dlfcn.h>
#include <algorithm>
#include <vector>

namespace {

// Must equal the number the driver's terminalInterfaceVersion returns; bind refuses a higher one
// as well as a lower one.
constexpr std::int32_t interfaceVersion = 14;
// Sizes in characters, without the terminating zero that TextBuffer adds. The calls pass no buffer
// size to the driver, so both sides have to agree on these numbers; a smaller value here would let
// a driver write past the end.
constexpr int listChars = 2048;
constexpr int longChars = 4096;
constexpr int shortChars = 256;

// A caller's buffer of n characters and the terminating zero.
class TextBuffer {
public:
    // Filled with zeros, so a driver that writes nothing leaves an empty text, and one that fills
    // all the characters still finds a zero behind them.
    explicit TextBuffer(int chars) : m_chars(size_t(chars) + 1, u'\0') {}
    explicit TextBuffer(int chars, const QString &initial) : TextBuffer(chars)
    {
        // A longer text is cut to the buffer: of 3000 characters a buffer of 2048 keeps the first
        // 2048, and the last slot stays zero.
        const qsizetype n = std::min<qsizetype>(initial.size(), chars);
        std::copy_n(reinterpret_cast<const char16_t *>(initial.utf16()), n, m_chars.begin());
    }
    char16_t *data() { return m_chars.data(); }
    // Up to the first zero, never past the buffer.
    QString text() const
    {
        size_t n = 0;
        while (n < m_chars.size() && m_chars[n] != u'\0')
            ++n;
        // The length is counted here rather than left to fromUtf16, which would otherwise search
        // for a zero beyond the buffer if the driver had overwritten the last one.
        return QString::fromUtf16(m_chars.data(), qsizetype(n));
    }

private:
    std::vector<char16_t> m_chars;
};

// The pointer belongs to the string and is good only while that string lives unchanged. The
// callers pass strings that outlast the driver call; a pointer kept for later would dangle.
const char16_t *utf16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }
// The drivers get true as -1, all bits set. In the other direction any value but 0 counts as true,
// so a driver may answer 1 or -1.
std::int32_t truth(bool value) { return value ? -1 : 0; }

QString loadFailure(const QString &fileName)
{
    return QStringLiteral("Chyba při načtení driveru terminálu: '%1'!").arg(fileName);
}

QString dlText()
{
    // Reading the text also clears it in the loader, so a second call for the same failure would
    // give an empty string.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

// Lies outside the unnamed namespace so that other code can take the same lock. The static is
// created on first use, which the language makes thread-safe.
std::mutex &DriverLoadLock()
{
    static std::mutex lock;
    return lock;
}

QString TTerminalDriverLibrary::driverFileName(const QString &driverName)
{
    return programLayout().driverFolder() + u'/' + driverName + QStringLiteral(".so");
}

// Acquires the library completely or not at all: the name is checked, the file loaded and the
// exports bound before an object exists. The destructor does not run for a constructor that
// throws, so a failure in bind has to unload here.
TTerminalDriverLibrary::TTerminalDriverLibrary(const QString &driverName)
    : TTerminalDriverInterface(driverName), m_fileName(driverFileName(driverName))
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+$"));
    // A name with a slash or a dot, such as "../x", fails the pattern and never reaches dlopen.
    // The path was already composed in the initializer list, but so far only the error message
    // uses it.
    if (!plainName.match(driverName).hasMatch())
        throw TTerminalDriverInterfaceException(
            loadFailure(m_fileName)
            + QStringLiteral("\rNázev driveru smí obsahovat jen písmena bez diakritiky, číslice a znak \"_\"."));
    // Held to the end of the constructor, so the unloading after a failed bind happens under the
    // lock too.
    std::lock_guard lock(DriverLoadLock());
    load();
    try {
        bind();
    } catch (...) {
        unload();
        throw;
    }
}

TTerminalDriverLibrary::~TTerminalDriverLibrary()
{
    // The helper goes before the library: code of the driver must not be running in it when
    // dlclose takes that code out of memory.
    m_aside.reset();
    std::lock_guard lock(DriverLoadLock());
    // An exception must not leave a destructor, which would end the program.
    try {
        unload();
    } catch (const TGException &) {
        // A library the system will not free stays loaded; nothing else can be done here.
    }
}

void TTerminalDriverLibrary::load()
{
    // RTLD_LOCAL keeps one driver's symbols from answering for another's.
    m_library = dlopen(QFile::encodeName(m_fileName).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw TTerminalDriverInterfaceException(loadFailure(m_fileName) + u'\r' + dlText());
}

// Fills the function pointers, first the version, then the exports every driver must have, and
// last the optional ones. The casts cannot check a signature, so the type of each member has to
// match what the driver really exports; a difference shows only when the call is made.
void TTerminalDriverLibrary::bind()
{
    // Takes the target type from the member itself, so one lambda serves every signature. A
    // missing export raises with its name, and the constructor then unloads the library.
    auto resolve = [this](auto &entry, const char *name) {
        dlerror();
        void *symbol = dlsym(m_library, name);
        if (!symbol)
            throw TTerminalDriverInterfaceException(QStringLiteral("Chyba při mapování funkce: %1, z driveru: \"%2\"!")
                                                        .arg(QLatin1String(name), m_fileName));
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(symbol);
    };
    // Resolved and called before the rest, so that a driver of another version is refused with
    // both version numbers instead of with the name of some export it lacks.
    resolve(m_terminalInterfaceVersion, "terminalInterfaceVersion");
    const std::int32_t version = m_terminalInterfaceVersion();
    if (version != interfaceVersion)
        throw TTerminalDriverInterfaceException(
            loadFailure(m_fileName) + QStringLiteral("\rChybná verze rozhraní driveru. Verze rozhraní driveru je: ")
            + QString::number(version) + QStringLiteral("\rOčekávaná je verze rozhraní driveru je: ")
            + QString::number(interfaceVersion) + QStringLiteral("\rJe potřeba nainstalovat odpovídající verzi driveru!"));
// One word gives both the member (m_ and the name) and the exported symbol, so the odd spellings,
// getDeafutParams among them, are part of the contract with the drivers and cannot be corrected on
// one side alone.
#define KVORIX_BIND(name) resolve(m_##name, #name);
    KVORIX_BIND(getSupportedTypeCodeList)
    KVORIX_BIND(getSupportedCommTypes)
    KVORIX_BIND(getSupportedCommParams)
    KVORIX_BIND(getDeafutParams)
    KVORIX_BIND(editParams)
    KVORIX_BIND(registerTerminal)
    KVORIX_BIND(unRegisterTerminal)
    KVORIX_BIND(getLastErrorMsg)
    KVORIX_BIND(beginCommunication)
    KVORIX_BIND(endCommunication)
    KVORIX_BIND(testOfConnection)
    KVORIX_BIND(infoTest)
    KVORIX_BIND(readCurrentKeyID)
    KVORIX_BIND(readCurrentTemplate)
    KVORIX_BIND(sendCurrentDateTime)
    KVORIX_BIND(sendTerminalSetting)
    KVORIX_BIND(operationsAreSupported)
    KVORIX_BIND(beginOfOperationsSending)
    KVORIX_BIND(sendOperation)
    KVORIX_BIND(endOfOperationsSending)
    KVORIX_BIND(defaultOperationTimesAreSupported)
    KVORIX_BIND(beginOfDefaultOperationTimesSending)
    KVORIX_BIND(sendDefaultOperationTime)
    KVORIX_BIND(endOfDefaultOperationTimesSending)
    KVORIX_BIND(userInformaitonsAreSupported)
    KVORIX_BIND(unlockRestrictionInformaitonsAreSupported)
    KVORIX_BIND(saldoIsSupported)
    KVORIX_BIND(templatesAreSupported)
    KVORIX_BIND(beginOfUserInfoSending)
    KVORIX_BIND(sendUserInfo)
    KVORIX_BIND(endOfUserInfoSending)
    KVORIX_BIND(beginOfAccessPlansSending)
    KVORIX_BIND(sendAccessPlan)
    KVORIX_BIND(endOfAccessPlansSending)
    KVORIX_BIND(permanentRelayClosuresSupported)
    KVORIX_BIND(beginOfPermanentRelayClosureSending)
    KVORIX_BIND(sendPermanentRelayClosure)
    KVORIX_BIND(endOfPermanentRelayClosureSending)
    KVORIX_BIND(LOGMessagesSupported)
    KVORIX_BIND(beginLOGMessagesReceiving)
    KVORIX_BIND(receiveLOGMessage)
    KVORIX_BIND(endLOGMessagesReceiving)
    KVORIX_BIND(historyReceivingSupported)
    KVORIX_BIND(beginHistoryReceiving)
    KVORIX_BIND(receiveOfHistoryRecord)
    KVORIX_BIND(endHistoryReceiving)
#undef KVORIX_BIND
    // Beyond the interface version's exports: a driver without them says nothing
    // of its card read last or of what its terminal delivers again, and cannot
    // be stopped within a read.
    m_readCurrentKeyIDSupported =
        reinterpret_cast<decltype(m_readCurrentKeyIDSupported)>(dlsym(m_library, "readCurrentKeyIDSupported"));
    // A null pointer is kept as it is and means that the driver has no such export; each method
    // using one of these tests it before calling.
    m_userListKept = reinterpret_cast<decltype(m_userListKept)>(dlsym(m_library, "userListKept"));
    m_historyRedelivery = reinterpret_cast<decltype(m_historyRedelivery)>(dlsym(m_library, "historyRedelivery"));
    m_historyRecordKept = reinterpret_cast<decltype(m_historyRecordKept)>(dlsym(m_library, "historyRecordKept"));
    m_historyRecordOrigin = reinterpret_cast<decltype(m_historyRecordOrigin)>(dlsym(m_library, "historyRecordOrigin"));
    m_requestStop = reinterpret_cast<decltype(m_requestStop)>(dlsym(m_library, "requestStop"));
}

// Does nothing without a loaded library. The pointer is cleared only after dlclose succeeded, and
// the function pointers are not cleared, so no driver call may follow.
void TTerminalDriverLibrary::unload()
{
    if (!m_library)
        return;
    if (dlclose(m_library) != 0)
        throw TTerminalDriverInterfaceException(
            QStringLiteral("Chyba při uvolnění driveru terminálu: '%1'!\r").arg(m_fileName) + dlText());
    m_library = nullptr;
}

// The drivers answer 0 for failure and anything else for success. The driver's text is fetched
// only on failure, by the same handle, right after the failed call and before another call could
// replace it.
void TTerminalDriverLibrary::check(std::int32_t answer, int handle, const QString &prefix)
{
    if (answer != 0)
        return;
    throw TTerminalDriverInterfaceException(prefix + getLastErrorMsg(handle));
}

// Two values are told apart: the answer says whether the query worked, the result whether the
// feature exists. Answer -1 with result 0 gives false, while answer 0 raises whatever the result
// holds.
bool TTerminalDriverLibrary::supported(std::int32_t (*query)(std::int32_t, std::int32_t *), int handle,
                                       const char *prefix)
{
    std::int32_t result = 0;
    check(talk(query, handle, &result), handle, QString::fromUtf8(prefix));
    return result != 0;
}

void TTerminalDriverLibrary::setWaitingHandler(std::function<void()> keepAnswering)
{
    // The old helper is ended before a new one is made, so there are never two for one library. An
    // empty handler leaves none, and later calls hold the caller again.
    m_aside.reset();
    if (keepAnswering)
        m_aside = std::make_unique<TDriverCallsAside>(std::move(keepAnswering));
}

// The loop always runs away from the calling thread, hence the constant true. An existing helper
// is reused with whileWaiting for this one run; without one, a helper is made for this loop alone
// and ends with it.
bool TTerminalDriverLibrary::runLoopAside(const std::function<void()> &loop, const std::function<void()> &whileWaiting)
{
    if (m_aside) {
        m_aside->run(loop, whileWaiting);
    } else {
        // The loop's calls go straight to the driver, from the loop's thread.
        TDriverCallsAside aside(whileWaiting);
        aside.run(loop);
    }
    return true;
}

// Needs no registered terminal and therefore no handle. The export's answer is not looked at; a
// driver that writes nothing gives an empty text.
QString TTerminalDriverLibrary::getSupportedTypeCodeList()
{
    TextBuffer dest(listChars);
    m_getSupportedTypeCodeList(dest.data());
    return dest.text();
}

QString TTerminalDriverLibrary::getSupportedCommTypes(const QString &typeCode)
{
    TextBuffer dest(listChars);
    m_getSupportedCommTypes(utf16(typeCode), dest.data());
    return dest.text();
}

QString TTerminalDriverLibrary::getSupportedCommParams(const QString &typeCode, int commType)
{
    TextBuffer dest(listChars);
    m_getSupportedCommParams(utf16(typeCode), commType, dest.data());
    return dest.text();
}

// The same buffer carries the text in and the edited text back, so both are limited to 2048
// characters. An answer of 0 here means that the user did not confirm: paramsText stays untouched
// and nothing is raised, which is why check is not used.
bool TTerminalDriverLibrary::editParams(QString &paramsText, const TGConfigurationContainer &settings)
{
    const QByteArray stream = settings.saveToByteArray();
    TextBuffer params(listChars, paramsText);
    if (m_editParams(stream.constData(), std::int32_t(stream.size()), params.data()) == 0)
        return false;
    paramsText = params.text();
    return true;
}

// Failure is -1 here, not 0, since 0 can be a handle. Without a handle getLastErrorMsg cannot be
// asked, so the driver writes its text into a buffer passed with the call.
int TTerminalDriverLibrary::registerTerminal(const QString &terminalID, const TGConfigurationContainer &settings)
{
    const QByteArray stream = settings.saveToByteArray();
    TextBuffer error(longChars);
    const std::int32_t handle =
        m_registerTerminal(utf16(terminalID), stream.constData(), std::int32_t(stream.size()), error.data());
    if (handle == -1)
        throw TTerminalDriverInterfaceException(
            QStringLiteral("Chyba při registeraci terminálu: '%1' v driveru!\r").arg(terminalID) + error.text());
    return handle;
}

void TTerminalDriverLibrary::unRegisterTerminal(int handle)
{
    // Lets a caller clean up without first checking whether the registration ever succeeded.
    if (handle < 0)
        return;
    check(m_unRegisterTerminal(handle), handle, QString());
}

// Does not go through check, which calls this method for its text and would come back here without
// end if the driver kept failing.
QString TTerminalDriverLibrary::getLastErrorMsg(int handle)
{
    TextBuffer dest(longChars);
    m_getLastErrorMsg(handle, dest.data());
    return dest.text();
}

// connectionString is lent to the driver for the call only. If the call fails, the exception
// carries the driver's own text after the Czech heading.
void TTerminalDriverLibrary::beginCommunication(int handle, int reason, const QString &connectionString)
{
    check(talk(m_beginCommunication, handle, reason, utf16(connectionString)), handle,
          QStringLiteral("Chyba při zahájení komunikace s terminálem!\r"));
}

void TTerminalDriverLibrary::endCommunication(int handle)
{
    check(talk(m_endCommunication, handle), handle, QStringLiteral("Chyba při ukončení komunikace s terminálem!\r"));
}

QString TTerminalDriverLibrary::testOfConnection(int handle)
{
    TextBuffer result(longChars);
    check(talk(m_testOfConnection, handle, result.data()), handle, QStringLiteral("Chyba při testu spojení s terminálem!\r"));
    return result.text();
}

// Calls the driver without talk, so the thread that calls this method is the one the driver runs
// in, and it is held until the driver returns.
QString TTerminalDriverLibrary::readCurrentKeyID(int handle, int timeoutMS, bool showSplash)
{
    TextBuffer keyID(shortChars);
    check(m_readCurrentKeyID(handle, timeoutMS, truth(showSplash), keyID.data()), handle,
          QStringLiteral("Chyba při čtení čísla naposledy načteného ID média z terminálu!\r"));
    return keyID.text();
}

bool TTerminalDriverLibrary::readCurrentKeyIDSupported(int handle)
{
    // A driver without the export is taken as able to read, so the reading is tried and a failure
    // shows there.
    if (!m_readCurrentKeyIDSupported)
        return true;
    return supported(m_readCurrentKeyIDSupported, handle,
                     "Chyba při zjišťování podpory čtení čísla ID média terminálem!\r");
}

void TTerminalDriverLibrary::sendCurrentDateTime(int handle, TDateTime dateTime)
{
    check(talk(m_sendCurrentDateTime, handle, dateTime), handle, QStringLiteral("Chyba při posílání data a času terminálu!\r"));
}

void TTerminalDriverLibrary::sendTerminalSetting(int handle, const QString &name)
{
    check(talk(m_sendTerminalSetting, handle, utf16(name)), handle,
          QStringLiteral("Chyba při posílání nastavení do terminálu!\r"));
}

bool TTerminalDriverLibrary::operationsAreSupported(int handle)
{
    return supported(m_operationsAreSupported, handle, "Chyba při zjišťování podpory seznamu operací terminálem!\r");
}

void TTerminalDriverLibrary::beginOfOperationsSending(int handle, int count)
{
    check(talk(m_beginOfOperationsSending, handle, count), handle,
          QStringLiteral("Chyba při zahájení posílání seznamu operací do terminálu!\r"));
}

// The last flag marks the final item of the list and reaches the driver as -1; the other items
// carry 0. The failing item is named in the message.
void TTerminalDriverLibrary::sendOperation(int handle, const QString &operationID, const QString &operationName,
                                           int unlock, bool last)
{
    check(talk(m_sendOperation, handle, utf16(operationID), utf16(operationName), unlock, truth(last)), handle,
          QStringLiteral("Chyba posílání operace: '%1' do terminálu!\r").arg(operationName));
}

void TTerminalDriverLibrary::endOfOperationsSending(int handle)
{
    check(talk(m_endOfOperationsSending, handle), handle,
          QStringLiteral("Chyba ukončení posílání seznamu operací do terminálu!\r"));
}

bool TTerminalDriverLibrary::defaultOperationTimesAreSupported(int handle)
{
    return supported(m_defaultOperationTimesAreSupported, handle,
                     "Chyba při zjišťování podpory seznamu implicitních časů operací terminálem!\r");
}

void TTerminalDriverLibrary::beginOfDefaultOperationTimesSending(int handle, int count)
{
    check(talk(m_beginOfDefaultOperationTimesSending, handle, count), handle,
          QStringLiteral("Chyba při zahájení posílání seznamu časů implicitních operací do terminálu!\r"));
}

// The message names the operation's code, as no operation name is passed to this call.
void TTerminalDriverLibrary::sendDefaultOperationTime(int handle, const QString &operationID, TDateTime timeFrom,
                                                      TDateTime timeTo, int relayMask, bool last)
{
    check(talk(m_sendDefaultOperationTime, handle, utf16(operationID), timeFrom, timeTo, relayMask, truth(last)), handle,
          QStringLiteral("Chyba posílání času implicitní operace s kódem: '%1' do terminálu!\r").arg(operationID));
}

void TTerminalDriverLibrary::endOfDefaultOperationTimesSending(int handle)
{
    check(talk(m_endOfDefaultOperationTimesSending, handle), handle,
          QStringLiteral("Chyba ukončení posílání seznamu časů implicitních operací do terminálu!\r"));
}

// The six answers come in the order of the fields of TUserListSupport, so they fill it by
// position: {-1, 0, -1, 0, 0, 0} means supported with saldoRequired. Reordering the fields of the
// structure would silently mix up the options.
TUserListSupport TTerminalDriverLibrary::userInformaitonsAreSupported(int handle)
{
    std::int32_t v[6] = {};
    check(talk(m_userInformaitonsAreSupported, handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), handle,
          QStringLiteral("Chyba při zjišťování podpory seznamu uživatelů terminálem!\r"));
    return {v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0, v[5] != 0};
}

TUserListSupport TTerminalDriverLibrary::unlockRestrictionInformaitonsAreSupported(int handle)
{
    std::int32_t v[6] = {};
    check(talk(m_unlockRestrictionInformaitonsAreSupported, handle, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), handle,
          QStringLiteral("Chyba při zjišťování podpory omezení otevírání zámku terminálem!\r"));
    return {v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0, v[4] != 0, v[5] != 0};
}

// Only five answers, with none for the saldo itself, so the third one is templateRequired here.
// The fields are set by name because filling by position would shift every option after the
// second.
TUserListSupport TTerminalDriverLibrary::saldoIsSupported(int handle)
{
    std::int32_t v[5] = {};
    check(talk(m_saldoIsSupported, handle, &v[0], &v[1], &v[2], &v[3], &v[4]), handle,
          QStringLiteral("Chyba při zjišťování podpory salda terminálem!\r"));
    TUserListSupport s;
    s.supported = v[0] != 0;
    s.onlyUsersWithAccAccordingToCurrTime = v[1] != 0;
    s.templateRequired = v[2] != 0;
    s.accessPlansRequired = v[3] != 0;
    s.addUsersFromSubterminals = v[4] != 0;
    return s;
}

// Also five answers, but here the third is saldoRequired, and templateRequired keeps its default
// of false. Do not merge this with saldoIsSupported: the same position means something else.
TUserListSupport TTerminalDriverLibrary::templatesAreSupported(int handle)
{
    std::int32_t v[5] = {};
    check(talk(m_templatesAreSupported, handle, &v[0], &v[1], &v[2], &v[3], &v[4]), handle,
          QStringLiteral("Chyba při zjišťování podpory biometrických šablon uživatelů terminálem!\r"));
    TUserListSupport s;
    s.supported = v[0] != 0;
    s.onlyUsersWithAccAccordingToCurrTime = v[1] != 0;
    s.saldoRequired = v[2] != 0;
    s.accessPlansRequired = v[3] != 0;
    s.addUsersFromSubterminals = v[4] != 0;
    return s;
}

void TTerminalDriverLibrary::beginOfUserInfoSending(int handle, int infoType, int count)
{
    check(talk(m_beginOfUserInfoSending, handle, infoType, count), handle,
          QStringLiteral("Chyba při zahájení posílání údajů o osobách do terminálu!\r"));
}

void TTerminalDriverLibrary::sendUserInfo(int handle, const TUserInfoRecord &user, bool last)
{
    // Has to come before the copy below, which would run past the end of the buffer with a longer
    // template.
    checkTemplateSize(user);
    // The driver's buffer is always 4096 bytes, whatever the template's size.
    std::vector<char> templateBuffer(templateBufferSize, '\0');
    // The rest stays zero, and the real length goes along separately: a template of 512 bytes
    // leaves 3584 zeros behind it and is announced as 512. An empty one is announced as 0.
    std::copy(user.templateBytes.begin(), user.templateBytes.end(), templateBuffer.begin());
    check(talk(m_sendUserInfo, handle, utf16(user.keyID), utf16(user.privateNumber), utf16(user.lastName),
                         utf16(user.firstName), utf16(user.pin), user.relayAccessMask, user.relayFullAccessMask,
                         truth(user.fullAccess), utf16(user.accessPlanList), user.saldo, utf16(user.extendedSaldo),
                         templateBuffer.data(), std::int32_t(user.templateBytes.size()), truth(last)),
          handle,
          QStringLiteral("Chyba posílání záznamu osoby: '%1 %2' do terminálu!\r").arg(user.firstName, user.lastName));
}

void TTerminalDriverLibrary::endOfUserInfoSending(int handle)
{
    check(talk(m_endOfUserInfoSending, handle), handle,
          QStringLiteral("Chyba ukončení posílání údajů o osobách do terminálu!\r"));
}

// The two values give three outcomes: kept 0 gives nothing, whatever held says; kept -1 with held
// 120 gives 120; and held left at its starting -1 gives -1, the number not being known.
std::optional<int> TTerminalDriverLibrary::userListKept(int handle)
{
    if (!m_userListKept)
        return std::nullopt;
    std::int32_t kept = 0;
    std::int32_t held = -1;
    check(talk(m_userListKept, handle, &kept, &held), handle,
          QStringLiteral("Chyba při zjišťování seznamu osob v terminálu!\r"));
    return kept != 0 ? std::optional<int>(held) : std::nullopt;
}

void TTerminalDriverLibrary::beginOfAccessPlansSending(int handle, int count)
{
    check(talk(m_beginOfAccessPlansSending, handle, count), handle,
          QStringLiteral("Chyba při zahájení posílání přístupových plánů do terminálu!\r"));
}

// An access plan may come in several calls, so index is passed on unchanged and is not checked
// here.
void TTerminalDriverLibrary::sendAccessPlan(int handle, int index, TDateTime timeFrom, TDateTime timeTo,
                                            int weekDayMask, int readerMask, bool last)
{
    check(talk(m_sendAccessPlan, handle, index, timeFrom, timeTo, weekDayMask, readerMask, truth(last)), handle,
          QStringLiteral("Chyba při posílání přístupových plánů do terminálu!\r"));
}

void TTerminalDriverLibrary::endOfAccessPlansSending(int handle)
{
    check(talk(m_endOfAccessPlansSending, handle), handle,
          QStringLiteral("Chyba při ukončení posílání přístupových plánů do terminálu!\r"));
}

bool TTerminalDriverLibrary::permanentRelayClosuresSupported(int handle)
{
    return supported(m_permanentRelayClosuresSupported, handle,
                     "Chyba při zjišťování podpory seznamu trvale sepnutých relé terminálem!\r");
}

void TTerminalDriverLibrary::beginOfPermanentRelayClosureSending(int handle, int count)
{
    check(talk(m_beginOfPermanentRelayClosureSending, handle, count), handle,
          QStringLiteral("Chyba při zahájení posílání seznamu trvale sepnutých relé do terminálu!\r"));
}

void TTerminalDriverLibrary::sendPermanentRelayClosure(int handle, int relayMask, TDateTime timeFrom,
                                                       TDateTime timeTo, int weekDayMask, bool last)
{
    // The list's order of calls is begin, one call per record, end; this class keeps no count of
    // its own and leaves the order to the caller.
    check(talk(m_sendPermanentRelayClosure, handle, relayMask, timeFrom, timeTo, weekDayMask, truth(last)), handle,
          QStringLiteral("Chyba při posílání záznamu trvale sepnutých relé do terminálu!\r"));
}

void TTerminalDriverLibrary::endOfPermanentRelayClosureSending(int handle)
{
    check(talk(m_endOfPermanentRelayClosureSending, handle), handle,
          QStringLiteral("Chyba při ukončení posílání seznamu trvale sepnutých relé do terminálu!\r"));
}

bool TTerminalDriverLibrary::LOGMessagesSupported(int handle)
{
    return supported(m_LOGMessagesSupported, handle, "Chyba při zjišťování podpory načítání LOG záznamů z terminálu!\r");
}

// Both values are handed over only after check has passed, so a failure leaves threadedWriting as
// the caller had it.
int TTerminalDriverLibrary::beginLOGMessagesReceiving(int handle, bool &threadedWriting)
{
    std::int32_t count = 0, threaded = 0;
    check(talk(m_beginLOGMessagesReceiving, handle, &count, &threaded), handle,
          QStringLiteral("Chyba při zahájení přijímání LOG hlášení z terminálu!\r"));
    threadedWriting = threaded != 0;
    return count;
}

bool TTerminalDriverLibrary::receiveLOGMessage(int handle, TLogMessage &message)
{
    // The comment gets 4096 characters and the other three texts 256 each. The message is replaced
    // as a whole and only after success; on failure the caller's message stays as it was.
    TextBuffer terminal(shortChars), description(shortChars), category(shortChars), comment(longChars);
    std::int32_t last = 0;
    check(talk(m_receiveLOGMessage, handle, terminal.data(), description.data(), category.data(), comment.data(), &last),
          handle, QStringLiteral("Chyba při příjmu LOG hlášení z terminálu!\r"));
    message = {terminal.text(), description.text(), category.text(), comment.text()};
    return last != 0;
}

void TTerminalDriverLibrary::endLOGMessagesReceiving(int handle)
{
    check(talk(m_endLOGMessagesReceiving, handle), handle,
          QStringLiteral("Chyba ukončení přijímání LOG hlášení z terminálu!\r"));
}

bool TTerminalDriverLibrary::historyReceivingSupported(int handle)
{
    return supported(m_historyReceivingSupported, handle,
                     "Chyba při zjišťování podpory načítání historie operací z terminálu!\r");
}

// The count comes back as the driver gave it; the end of the reading is told by the last flag of
// receiveOfHistoryRecord.
int TTerminalDriverLibrary::beginHistoryReceiving(int handle, bool &threadedWriting)
{
    std::int32_t count = 0, threaded = 0;
    check(talk(m_beginHistoryReceiving, handle, &count, &threaded), handle,
          QStringLiteral("Chyba při zahájení přijímání historie operací z terminálu!\r"));
    threadedWriting = threaded != 0;
    return count;
}

bool TTerminalDriverLibrary::receiveOfHistoryRecord(int handle, THistoryRecord &record, bool &afterErrorCanContinue)
{
    TextBuffer terminal(shortChars), key(shortChars), operation(shortChars);
    // Goes in with the caller's value, so a driver that does not touch it leaves the caller's
    // choice in force.
    std::int32_t canContinue = truth(afterErrorCanContinue), last = 0;
    double stamp = record.timeStamp;
    const std::int32_t answer =
        talk(m_receiveOfHistoryRecord, handle, terminal.data(), key.data(), operation.data(), &stamp, &canContinue, &last);
    if (answer == 0) {
        // Must be stored before check, which throws for the answer 0 and would otherwise lose the
        // driver's word on going on. After a success the caller's variable is not changed.
        afterErrorCanContinue = canContinue != 0;
        check(answer, handle, QStringLiteral("Chyba při příjmu záznamu historie operací z terminálu!\r"));
    }
    record.inTerminalID = terminal.text();
    record.keyID = key.text();
    record.operationID = operation.text();
    record.timeStamp = stamp;
    // Clears what an earlier record may have left when the caller reuses the structure, so a
    // driver without the export gives no origin.
    record.origin = {};
    // Asked straight after the record, as the export gets only the handle and no record to go by.
    // If it fails, the exception leaves with the other fields of the record already filled.
    if (m_historyRecordOrigin) {
        TextBuffer mail(shortChars);
        std::int32_t copy = 0;
        // It does not talk to the terminal: it says where the record came from.
        check(m_historyRecordOrigin(handle, mail.data(), &copy), handle,
              QStringLiteral("Chyba při zjišťování, ve které zprávě záznam historie přišel!\r"));
        record.origin = {mail.text(), copy};
    }
    return last != 0;
}

void TTerminalDriverLibrary::endHistoryReceiving(int handle)
{
    check(talk(m_endHistoryReceiving, handle), handle,
          QStringLiteral("Chyba ukončení přijímání historie operací z terminálu!\r"));
}

THistoryRedelivery TTerminalDriverLibrary::historyRedelivery(int handle)
{
    // Without a declaration the widest rule is assumed: the terminal may deliver everything again.
    if (!m_historyRedelivery)
        return THistoryRedelivery::WholeTransfer;
    std::int32_t rule = 0;
    // It does not talk to the terminal.
    check(m_historyRedelivery(handle, &rule), handle,
          QStringLiteral("Chyba při zjišťování, které záznamy historie terminál předává znovu!\r"));
    return kvorix::driver::historyRedeliveryOfCode(rule);
}

bool TTerminalDriverLibrary::historyRecordKept(int handle)
{
    // A driver that cannot tell gives false, the same as a record that was taken over, so false
    // alone is no proof of the latter.
    if (!m_historyRecordKept)
        return false;
    std::int32_t kept = 0;
    // It does not talk to the terminal: it says what the last call heard.
    check(m_historyRecordKept(handle, &kept), handle,
          QStringLiteral("Chyba při zjišťování, zda terminál převzal záznam historie!\r"));
    return kept != 0;
}

// Goes straight to the driver, because it may come from another thread while a call is still under
// way. The answer is not examined and nothing is raised; a negative handle, meaning not
// registered, is ignored.
void TTerminalDriverLibrary::requestStop(int handle)
{
    if (m_requestStop && handle >= 0)
        m_requestStop(handle);
}
