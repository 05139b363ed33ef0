/*
 * Runs a session with one terminal: it opens the channel the settings ask for, attaches it to the
 * line, identifies the terminal and turns the host's requests into commands and record uploads.
 * The type index decides which requests apply, how the line is set and which counters are
 * reported; an upload the type does not take is passed over silently. Uploads go as begin, one
 * send for each record, then end, and share m_upload, so two of them cannot be interleaved.
 * endCommunication closes the line and clears the session's state before it reports a failure.
 */
#include "TTarnikTerminalAPI.h"

#include "SupportLibraries.h"
#include "TSerialPort.h"
#include "TTarnikUpload.h"
#include "TarnikRecords.h"
#include "TarnikTerminalType.h"
#include "TcpLineClient.h"

namespace kvorix::tarnik {

namespace {

// The operations and access plans of the terminal API share one form.
UploadTexts operationTexts()
{
    // The texts go by position, so their order must follow the fields of UploadTexts. The send
    // methods below also use begin and record themselves, for failures found before a record is
    // sent.
    return {QStringLiteral("Chyba při zahájení přenosu typů operací do terminálu: "),
            QStringLiteral("Chyba při přenosu typů operací do terminálu: "),
            QStringLiteral("Chyba při přenosu typů operací do terminálu: "),
            QStringLiteral("Chyba odesílání kontrolního součtu při přenosu typů operací do terminálu: "),
            QStringLiteral("Chyba při kontrole počtu záznamů v terminálu při přenosu typů operací do terminálu: ")};
}

UploadTexts defaultTimeTexts()
{
    // The last text is empty because endOfDefaultOperationTimesSending compares no counter.
    return {QStringLiteral("Chyba při zahájení přenosu časů implicitních operací do terminálu: "),
            QStringLiteral("Chyba při přenosu časů implicitních operací do terminálu: "),
            QStringLiteral("Chyba při přenosu časů implicitních operací do terminálu: "),
            QStringLiteral("Chyba odesílání kontrolního součtu při přenosu časů implicitních operací do terminálu: "),
            QString()};
}

UploadTexts accessPlanTexts()
{
    return {QStringLiteral("Chyba při zahájení přenosu přístupových plánů do terminálu: "),
            QStringLiteral("Chyba při přenosu přístupových plánů do terminálu: "),
            QStringLiteral("Chyba při přenosu přístupových plánů do terminálu: "),
            QStringLiteral("Chyba odesílání kontrolního součtu při přenosu přístupových plánů do terminálu: "),
            QStringLiteral("Chyba při kontrole počtu záznamů v terminálu při přenosu přístupových plánů do terminálu: ")};
}

} // namespace

TTarnikTerminalAPI::TTarnikTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings)
    : TTarnikTerminalAPI(terminalID, settings, LineEnvironment {})
{
}

// The initializers after m_environment read the member, not the parameter it was moved from, so
// m_environment must be declared before the members that use it.
TTarnikTerminalAPI::TTarnikTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings,
                                       LineEnvironment environment)
    : TAbstractTerminalAPI(terminalID, settings),
      m_environment(std::move(environment)),
      m_link(m_info, terminalID, m_environment.clock ? *m_environment.clock : defaultLineClock()),
      m_commands(m_link),
      m_module(m_link),
      m_windows(m_environment.windowsPlugin)
{
    // The parameter named settings hides the accessor of the same name, hence this->.
    m_link.setReaderMask(this->settings().ReaderMask);
    m_link.setStopRequested([this] { return stopRequested(); });
}

TTarnikTerminalAPI::~TTarnikTerminalAPI() = default;

// Fills m_info, from which the session takes the master role, the converter reset and the clock
// changes, so it has to run before beginCommunication for them to take effect.
void TTarnikTerminalAPI::loadParams(const QString &params)
{
    m_info.load(params, settings().Type, settings().CTCode, terminalID());
}

// ---- class-level answers ----------------------------------------------------------------

QString TTarnikTerminalAPI::getDeafutParams() { return TTerminalInfo::defaultParams(); }

QString TTarnikTerminalAPI::getSupportedTypeCodeList() { return typeCodes().join(u';'); }

QString TTarnikTerminalAPI::getSupportedCommTypes(const QString &typeCode)
{
    // Types 7 and 9 are answered before the fingerprint test, so their single value holds whatever
    // hasFingerModule says of them.
    const int index = typeIndexOfName(typeCode);
    if (index == 7)
        return QStringLiteral("2");
    if (index == 9)
        return QStringLiteral("0");
    if (hasFingerModule(index))
        return QStringLiteral("1;3");
    return QStringLiteral("1;2;3");
}

QString TTarnikTerminalAPI::getSupportedCommParams(const QString &typeCode, int commType)
{
    if (commType == CommTcp)
        return QStringLiteral("0;1");
    if (commType == CommRS232 || commType == CommRS485) {
        const int index = typeIndexOfName(typeCode);
        // The shorter list of types 6 and 7 agrees with openChannel, which ignores the speed and
        // parity settings for them.
        return index == 6 || index == 7 ? QStringLiteral("2") : QStringLiteral("2;3;4");
    }
    return {};
}

QString TTarnikTerminalAPI::getParamsEditorLibName() { return QStringLiteral("Tarnik_PE.so"); }

driver::TTerminalWays TTarnikTerminalAPI::terminalWays(const QString &typeCode, const QString &)
{
    // A type that takes persons takes keys of 16 characters, 5 beside a
    // fingerprint module; a reader head or an unknown type takes none.
    driver::TTerminalWays ways;
    const int type = typeIndexOfName(typeCode.trimmed());
    if (type >= 0 && takesPersons(type))
        ways.keyLength = hasFingerModule(type) ? 5 : 16;
    return ways;
}

// ---- communication --------------------------------------------------------------------------

bool TTarnikTerminalAPI::isSubTerminal() const { return hasSubTerminals(typeIndex()) && !m_info.master; }

QString TTarnikTerminalAPI::supportFolder() const
{
    // A folder given in the environment takes the place of the one beside the driver.
    return m_environment.supportFolder.isEmpty() ? supportLibraryFolder() : m_environment.supportFolder;
}

std::unique_ptr<LineChannel> TTarnikTerminalAPI::openChannel()
{
    const driver::TTerminalSettings &s = settings();
    // A factory in the environment comes before the choice by settings, so with one set neither a
    // socket nor a serial port is made here.
    if (m_environment.openChannel)
        return m_environment.openChannel(s, s.CommType);
    if (s.CommType == CommTcp)
        return std::make_unique<TcpLineClient>(s.Host, s.Port);
    auto port = std::make_unique<TSerialPort>(s.ComPort);
    // These two types run at 9600 baud, 8 bits, no parity and one stop bit even when the settings
    // say otherwise; for the rest, speed and parity come from the settings.
    if (typeIndex() == 6 || typeIndex() == 7)
        port->SetLineParameters(9600, 8, TSerialPort::NoParity, TSerialPort::OneStopBit);
    else
        port->SetLineParameters(s.BaudRate, 8, static_cast<std::uint8_t>(s.Parity), TSerialPort::OneStopBit);
    port->Purge();
    return port;
}

void TTarnikTerminalAPI::beginCommunication(int reason, const QString &connectionString)
{
    TAbstractTerminalAPI::beginCommunication(reason, connectionString);
    // What an earlier session left is cleared before a line is opened, so that endCommunication
    // cannot act on an old flag or report old records.
    m_freeScanTurnedOff = false;
    m_leftOutReport.clear();
    m_leftOutKeys.clear();
    resetHistoryTransfer();
    // Type 9 takes no line, so neither a channel nor an identification follows.
    if (typeIndex() == 9)
        return;
    m_link.detach();
    m_link.attach(openChannel(), settings().CommType);
    m_link.SetWriteTimeout(20000);

    if (settings().CommType == CommTcp && m_info.resetConverter) {
        // The reason is a set of bits. With resetOnlyBeforeGenerating, reasons 4 and 6 reset the
        // converter and 1 does not. Without it, each reason except exactly 2 does, so 3 resets and
        // a lone 2 does not.
        const bool reset = m_info.resetOnlyBeforeGenerating ? (reason & 4) != 0 : reason != 2;
        if (reset) {
            // The reset comes before OpenLine, and the wait gives the converter its configured
            // time before the line is opened through it.
            m_link.ResetConverter(settings().Host);
            m_link.wait(m_info.converterResetDelay);
        }
    }
    m_link.OpenLine();
    // Reader heads are not asked. For the others this precedes the uploads, because the records'
    // form and the test for access plans go by the firmware held in the link.
    if (!isReaderHead(typeIndex())) {
        m_commands.Identify(true);
        m_commands.ReadFirmwareVersion();
    }
    if ((reason & 4) && hasFingerModule(typeIndex())) {
        // Set before the write: a write that fails half-way is put right too.
        m_freeScanTurnedOff = true;
        m_module.WriteModuleParameter(TFingerprintModule::freeScanParameter, TFingerprintModule::freeScanOff);
    }
}

void TTarnikTerminalAPI::restoreFreeScan()
{
    m_module.WriteModuleParameter(TFingerprintModule::freeScanParameter, TFingerprintModule::freeScanOn);
    // The write alone is not taken as proof: the parameter is read back, and a value other than
    // freeScanOn throws. The message shows it in at least two hexadecimal digits, 5 as 0x05.
    const std::uint32_t value = m_module.ReadModuleParameter(TFingerprintModule::freeScanParameter);
    if (value != TFingerprintModule::freeScanOn) {
        throw TTarnikTerminalAPIException(QStringLiteral("Chybně zápsán parametr \"Free Scan\". Očekávaná hodnota: "
                                                         "0x31, vyčtena kontrolní hodnota: 0x%1 !")
                                              .arg(value, 2, 16, QLatin1Char('0')));
    }
}

void TTarnikTerminalAPI::endCommunication()
{
    // The first failure is kept here and thrown at the end, so a module that refuses does not stop
    // the line from being closed. A later failure in closing does not replace it.
    std::exception_ptr failure;
    // Reasons 1 and 2 restore Free Scan by their bits. Reasons 4 and 5 match neither bit test, so
    // for them the restore depends on m_freeScanTurnedOff. With a closed line nothing is restored.
    const int r = reason();
    // Free Scan goes back on after the uploads, after a plain read, and after
    // every communication that turned it off, whether it went well or not.
    if (hasFingerModule(typeIndex()) && m_link.lineOpen()
        && ((r & 2) || ((r & 1) && !(r & 4)) || m_freeScanTurnedOff)) {
        try {
            restoreFreeScan();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The line is closed whatever happened before.
    try {
        if (m_link.lineOpen())
            m_link.CloseLine();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    m_link.detach();
    m_freeScanTurnedOff = false;
    // A transfer cut off by a failure is dropped here, so the next session cannot go on with it: a
    // send without a new begin is refused.
    m_upload.reset();
    m_beginTransfer = nullptr;
    closeLogFile();
    resetHistoryTransfer();
    TAbstractTerminalAPI::endCommunication();
    // A failure of the restore or the closing comes before the report of left-out records, which
    // then stays in its list until the next beginCommunication clears it.
    if (failure)
        std::rethrow_exception(failure);
    // The list is emptied before the throw, so the report is made once. It reaches the host as an
    // exception although the session has been closed by then.
    const QStringList leftOut = std::exchange(m_leftOutReport, QStringList());
    if (!leftOut.isEmpty())
        throw TTarnikTerminalAPIException(leftOut.join(QStringLiteral("\r\r")));
}

// ---- tests -----------------------------------------------------------------------------------

void TTarnikTerminalAPI::testOfConnection(QString &result)
{
    const int t = typeIndex();
    if (t == 8 || t == 9) {
        std::uint8_t buffer[TFingerprintModule::templateSize] = {};
        std::int32_t size = 0;
        readCurrentTemplate(buffer, &size);
        result.clear();
        // No template leaves the result empty, without an exception.
        if (size <= 0)
            return;
        result = QStringLiteral("Načtena šablona:\r");
        for (int i = 0; i < size; ++i) {
            result += QString::number(buffer[i], 16).toUpper().rightJustified(2, u'0') + QStringLiteral("  ");
            // The break follows the bytes with index 20, 40 and so on: the first row has 21 bytes,
            // the later full ones 20.
            if (i > 0 && i % 20 == 0)
                result += u'\r';
        }
        result += QStringLiteral("\r\r");
        return;
    }
    if (t == 6 || t == 7) {
        readCurrentKeyID(5000, true, result);
        // The waiting window has closed: the user learns why nothing came.
        if (result.isEmpty())
            result = QStringLiteral("Čtecí hlava nepřečetla během testu žádnou kartu.");
        return;
    }

    // The text grows with each answer and lives outside the try, so a failure half-way reports
    // what was learned before it, followed by the error.
    QString text;
    try {
        const TTarnikCommands::Identity identity = m_commands.Identify(false, true);
        text = QStringLiteral("\rSériové číslo terminálu : ") + identity.serialNumber
            + QStringLiteral("\rAdresa terminálu : ") + QString::number(identity.address);
        if (typeIn(t, {2, 3, 4, 5, 10, 11, 12, 13, 14}))
            text += QStringLiteral("\rVerze firmware : ") + m_link.firmware();

        const QStringList words = TTarnikCommands::counterWords(m_commands.ReadCounterReply(true));
        // Words are counted from 1. A reply with fewer words gives an empty value, so the label is
        // still printed instead of reading past the list.
        auto word = [&](int n) { return n <= words.size() ? TTarnikCommands::counterDigits(words.at(n - 1)) : QString(); };
        auto line = [&](int digit, int n, const QString &label) {
            text += QStringLiteral("\r   C%1: ").arg(digit) + word(n) + label;
        };
        text += QStringLiteral("\r\rStavy počítadel:");
        const QString &fw = m_link.firmware();
        if (typeIn(t, {0, 3, 4, 5, 10, 11, 12, 13, 14})) {
            // This decides about the label alone; the first counter is printed either way. Types
            // 3, 4, 5 and 12 get it from firmware 01.23 on, or earlier if they have sub-terminals.
            const bool plansLabel = hasSubTerminals(t) || (typeIn(t, {3, 4, 5, 12}) && firmwareAtLeast(fw, "01.23"))
                || t == 13 || t == 14;
            line(1, 1, plansLabel ? QStringLiteral(" (Počet časových plánů)") : QString());
            line(2, 2, QStringLiteral(" (Počet operací)"));
            line(3, 3, QStringLiteral(" (Počet rozšiřujících záznamu uživatelů - saldo/přístupy)"));
            line(4, 4, QStringLiteral(" (Počet uživatelů)"));
            line(5, 5, QStringLiteral(" (Počet záznamů historie)"));
        } else if (t == 2 && firmwareAtLeast(fw, "02.20")) {
            // The number shown and the position in the reply differ here: the first word is
            // printed as C4 and the second as C5.
            line(4, 1, QStringLiteral(" (Počet uživatelů)"));
            line(5, 2, QStringLiteral(" (Počet záznamů historie)"));
        } else {
            line(1, 1, QStringLiteral(" (Počet uživatelů)"));
            line(2, 2, QStringLiteral(" (Počet záznamů historie)"));
        }
        if (typeIn(t, {3, 4, 5, 10, 11, 12, 13, 14})) {
            QString date, time;
            m_commands.ReadTerminalDateTime(date, time);
            text += QStringLiteral("\r\rAkt. datum na terminálu: ") + date + QStringLiteral("\r\rAkt. čas na terminálu: ")
                + time;
        }
        // The heading is put in front after the last question, so a failure message does not carry
        // the sentence of success.
        text = QStringLiteral("Test spojení proběhl v pořádku.\r\rParametry terminálu:\r"
                              "--------------------------------\r")
            + text;
    } catch (const TGException &e) {
        throw TTarnikTerminalAPIException(QStringLiteral("Chyba testu připojení terminálu!\r") + text + e.message());
    }
    // This stands outside the first try: a fingerprint module that fails adds its message to the
    // result, and the terminal's own test still counts as passed.
    if (hasFingerModule(t)) {
        try {
            text += QStringLiteral("\r\r") + m_module.ModuleTestText();
        } catch (const TGException &e) {
            text += QStringLiteral("\r\r") + e.message();
        }
    }
    result = text;
}

bool TTarnikTerminalAPI::infoTest(QString &firmware, QString &serialNumber, QString &address, int &operations,
                                  int &users, int &extendedRecords, int &historyRecords)
{
    // The firmware is what the link already holds; no question is sent for it.
    firmware = m_link.firmware();
    serialNumber.clear();
    address.clear();
    // -1 marks a count the type does not report. A reader head keeps all four, and a type with the
    // short reply keeps operations and extendedRecords.
    operations = users = extendedRecords = historyRecords = -1;
    const int t = typeIndex();
    if (isReaderHead(t))
        return true;
    try {
        const TTarnikCommands::Identity identity = m_commands.Identify(false, true);
        serialNumber = identity.serialNumber;
        address = QString::number(identity.address);
        const QStringList words = TTarnikCommands::counterWords(m_commands.ReadCounterReply(true));
        // A missing or unreadable word gives 0, not -1: after a reply of three words, value(5) is
        // 0.
        auto value = [&](int n) {
            bool ok = false;
            const int v = n <= words.size() ? TTarnikCommands::counterDigits(words.at(n - 1)).toInt(&ok) : 0;
            return ok ? v : 0;
        };
        // The long reply holds plans, operations, extended records, users and history in this
        // order; the short one holds users and history.
        if (typeIn(t, {0, 3, 4, 5, 10, 11, 12, 13, 14})) {
            operations = value(2);
            users = value(4);
            extendedRecords = value(3);
            historyRecords = value(5);
        } else {
            users = value(1);
            historyRecords = value(2);
        }
    } catch (const TGException &) {
        // The failure is answered, not thrown; values filled before it stay filled, so they mean
        // something only with a true answer.
        return false;
    }
    return true;
}

// ---- date, time and the terminal's own settings -------------------------------------------------

void TTarnikTerminalAPI::sendCurrentDateTime(TDateTime dateTime) { m_commands.SetDateTime(dateTime); }

void TTarnikTerminalAPI::sendTerminalSetting(const QString &name)
{
    // A command that throws stops the ones after it, while the settings sent before it are not
    // taken back.
    m_commands.SetTerminalName(name);
    m_commands.SetOutputInterval(rotatedWeekDays(m_info.daysOfWeek), m_info.permanentlyClosedRelays,
                                 m_info.unlockTimeFrom, m_info.unlockTimeTo);
    m_commands.SetTimeChanges(m_info.winterTimeChange, m_info.summerTimeChange);
}

// ---- operations -----------------------------------------------------------------------------------

bool TTarnikTerminalAPI::operationsAreSupported() { return typeIn(typeIndex(), {0, 3, 4, 5, 10, 11, 12, 13, 14}); }

// Prepares an upload that is checked by a counter; sent is the caller's running count and must
// reach endCountedUpload. A sub-terminal holding 12 records that gets 3 new ones starts at 12 and
// is checked against 15; another terminal starts at 0 and is checked against 3.
void TTarnikTerminalAPI::beginCountedUpload(int counterId, int count, const QByteArray &parameter,
                                            const UploadTexts &texts, int &sent)
{
    m_link.pause(200);
    sent = 0;
    // A sub-terminal counts its new records on top of those it holds; any
    // other terminal starts empty.
    if (isSubTerminal()) {
        if (count > 0)
            sent = m_commands.ReadCounter(counterId);
    } else {
        // This is done even when count is 0, so an empty list still sets the terminal's counter to
        // zero.
        m_commands.SetCounter(counterId, sent);
    }
    // With count 0 the object exists but its command is not sent. commandSent() tells the cases
    // apart: a send is then refused and the end has nothing to check.
    m_upload = std::make_unique<TTarnikUpload>(m_commands, m_link, parameter, texts);
    if (count > 0)
        m_upload->sendCommand();
}

void TTarnikTerminalAPI::endCountedUpload(int counterId, int sent)
{
    if (m_upload && m_upload->commandSent()) {
        // The order matters: the last record is closed before the check byte goes out, and the
        // counter is compared once the transfer is complete. A throw in between leaves m_upload to
        // the next begin or to endCommunication.
        m_upload->closeOpenRecord();
        m_link.recordPause();
        m_upload->sendCheckByte();
        m_upload->checkCounter(counterId, sent);
    }
    m_upload.reset();
}

void TTarnikTerminalAPI::beginOfOperationsSending(int count)
{
    if (!operationsAreSupported())
        return;
    // The counter number must be the same as in endOfOperationsSending, or the check would compare
    // another counter.
    beginCountedUpload(2, count, QByteArrayLiteral("$1+"), operationTexts(), m_operationsSent);
}

void TTarnikTerminalAPI::sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last)
{
    if (!operationsAreSupported())
        return;
    bool ok = false;
    // Spaces around the number are allowed, " 12 " gives 12; an empty or lettered code throws
    // before anything is sent.
    const int code = operationID.trimmed().toInt(&ok);
    if (!ok) {
        throw TTarnikTerminalAPIException(
            QStringLiteral("Chyba při posílání operace do terminálu: '%1', kód operace '%2' musí mít číselnou hodnotu!")
                .arg(terminalID(), operationName));
    }
    if (!m_upload || !m_upload->commandSent())
        throw TTarnikTerminalAPIException(m_commands.named(operationTexts().begin));
    // The record is built in full before sending, so an operation that cannot be encoded puts no
    // part of itself on the line.
    QByteArray record;
    try {
        record = operationRecordBytes(code, operationName, unlock, typeIndex(), m_link.firmware());
    } catch (const TGException &e) {
        m_commands.fail(operationTexts().record, e.message());
    }
    m_upload->sendRecord(record, last);
    // Counted after sendRecord returns, so a record whose sending threw is not included in the
    // number checked at the end.
    ++m_operationsSent;
}

void TTarnikTerminalAPI::endOfOperationsSending()
{
    if (operationsAreSupported())
        endCountedUpload(2, m_operationsSent);
}

// ---- default operation times ------------------------------------------------------------------------

bool TTarnikTerminalAPI::defaultOperationTimesAreSupported() { return typeIn(typeIndex(), {0, 3, 4, 5, 12, 13, 14}); }

void TTarnikTerminalAPI::beginOfDefaultOperationTimesSending(int)
{
    if (!defaultOperationTimesAreSupported())
        return;
    // The announced count is ignored, so the command goes out even for an empty list. No counter
    // is set, and the checksum is reset here.
    m_link.ResetChecksum();
    m_link.pause(200);
    m_upload = std::make_unique<TTarnikUpload>(m_commands, m_link, QByteArrayLiteral("$2+"), defaultTimeTexts());
    m_upload->sendCommand();
}

void TTarnikTerminalAPI::sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo,
                                                  int relayMask, bool last)
{
    if (!defaultOperationTimesAreSupported())
        return;
    bool ok = false;
    const int code = operationID.trimmed().toInt(&ok);
    if (!ok) {
        throw TGException(QStringLiteral("Chyba při posílání implicitního času operace do terminálu: '%1', kód "
                                         "operace musí mít číselnou hodnotu!")
                              .arg(terminalID()));
    }
    // Testing for the object is enough here, because the begin of this upload calls sendCommand as
    // soon as it has made it.
    if (!m_upload)
        throw TTarnikTerminalAPIException(m_commands.named(defaultTimeTexts().begin));
    QByteArray record;
    try {
        record = defaultTimeRecordBytes(code, timeFrom, timeTo, relayMask, typeIndex(), m_link.firmware());
    } catch (const TGException &e) {
        m_commands.fail(defaultTimeTexts().record, e.message());
    }
    m_upload->sendRecord(record, last);
}

void TTarnikTerminalAPI::endOfDefaultOperationTimesSending()
{
    if (!defaultOperationTimesAreSupported() || !m_upload)
        return;
    // Ends as endCountedUpload does, but with a pause in place of the counter check, since these
    // records are not counted.
    m_upload->closeOpenRecord();
    m_link.recordPause();
    m_upload->sendCheckByte();
    m_link.pause(200);
    m_upload.reset();
}

// ---- support questions ----------------------------------------------------------------------------------

bool TTarnikTerminalAPI::userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                      bool &templateRequired, bool &accessPlansRequired,
                                                      bool &addUsersFromSubterminals)
{
    // The five answers are written in every case, also when the result is false.
    const int t = typeIndex();
    const bool masterWithReaders = hasSubTerminals(t) && m_info.master;
    onlyUsersWithAccAccordingToCurrTime = false;
    templateRequired = false;
    // Types 13 and 14 get balances and access plans together with the persons. They are therefore
    // missing from unlockRestrictionInformaitonsAreSupported, which serves the other types.
    saldoRequired = accessPlansRequired = t == 13 || t == 14;
    addUsersFromSubterminals = masterWithReaders;
    // A master with sub-terminals takes persons even when its type is not in the list, and then
    // asks for those of its sub-terminals too.
    return typeIn(t, {0, 1, 2, 3, 4, 5, 12, 13, 14}) || masterWithReaders;
}

bool TTarnikTerminalAPI::unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime,
                                                                   bool &saldoRequired, bool &templateRequired,
                                                                   bool &accessPlansRequired,
                                                                   bool &addUsersFromSubterminals)
{
    const int t = typeIndex();
    onlyUsersWithAccAccordingToCurrTime = templateRequired = addUsersFromSubterminals = false;
    // The two needs are independent: type 0 wants balances without plans, types 10 and 11 plans
    // without balances, and type 2 neither.
    saldoRequired = typeIn(t, {0, 3, 4, 5, 12});
    accessPlansRequired = typeIn(t, {3, 4, 5, 10, 11, 12});
    return typeIn(t, {0, 2, 3, 4, 5, 10, 11, 12});
}

bool TTarnikTerminalAPI::templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                               bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = saldoRequired = accessPlansRequired = addUsersFromSubterminals = false;
    return hasFingerModule(typeIndex());
}

// ---- access plans -----------------------------------------------------------------------------------------

namespace {
// Types 10 and 11 take plans whatever the firmware, the others once a firmware is known. Begin,
// send and end each ask this, so the firmware must not change during an upload: an end that is
// passed over would leave it without a check byte.
bool takesAccessPlans(int t, const QString &fw)
{
    return (typeIn(t, {3, 4, 5, 12, 13, 14}) && !fw.isEmpty()) || t == 10 || t == 11;
}
} // namespace

void TTarnikTerminalAPI::beginOfAccessPlansSending(int count)
{
    if (takesAccessPlans(typeIndex(), m_link.firmware()))
        beginCountedUpload(1, count, QByteArrayLiteral("$5+"), accessPlanTexts(), m_accessPlansSent);
}

void TTarnikTerminalAPI::sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask, int,
                                        bool last)
{
    if (!takesAccessPlans(typeIndex(), m_link.firmware()))
        return;
    // Refuses a plan sent without a begin, or after a begin that announced none.
    if (!m_upload || !m_upload->commandSent())
        throw TTarnikTerminalAPIException(m_commands.named(accessPlanTexts().begin));
    QByteArray record;
    try {
        // The reader mask comes from the settings; the unnamed argument of the call is not used.
        record = accessPlanRecordBytes(index, timeFrom, timeTo, weekDayMask, settings().ReaderMask, typeIndex());
    } catch (const TGException &e) {
        m_commands.fail(accessPlanTexts().record, e.message());
    }
    m_upload->sendRecord(record, last);
    ++m_accessPlansSent;
}

void TTarnikTerminalAPI::endOfAccessPlansSending()
{
    // Closes counter 1, the one the begin of the plans set or read.
    if (takesAccessPlans(typeIndex(), m_link.firmware()))
        endCountedUpload(1, m_accessPlansSent);
}

} // namespace kvorix::tarnik
