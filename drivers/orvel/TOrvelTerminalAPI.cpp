/*
 * Carries the host's calls over to an attendance terminal or a control unit, with kind() choosing
 * which records are written through m_protocol. A communication opens the line, checks the
 * terminal type, takes the sendings or the history, and closes the line before it reports persons
 * left out. Persons and relay closures are collected and written only by their end methods,
 * because the card count and the plan numbers depend on the whole set. Access plans go out at
 * once, and their highest number is kept for the closures' check. History records whose delivery
 * is in doubt are remembered and told later as log messages.
 */
#include "TOrvelTerminalAPI.h"

#include "ConvertErrorText.h"
#include "OrvelCoding.h"
#include "TDateTime.h"
#include "OrvelTypeCodes.h"
#include "TTerminalAPIList.h"

KVORIX_DRIVER_TERMINAL_CLASS(kvorix::orvel::TOrvelTerminalAPI)

namespace kvorix::orvel {

// The parameter settings hides the base method of that name, hence this->settings(). The stop
// callback captures this, which stays valid because the protocol object is owned here.
TOrvelTerminalAPI::TOrvelTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings)
    : TAbstractTerminalAPI(terminalID, settings), m_protocol(std::make_unique<TOrvelAPI>(this->settings(), m_parameters))
{
    // The host's stop (the unattended reader ends) cuts a request's attempts short.
    m_protocol->setStopRequested([this] { return stopRequested(); });
}

TOrvelTerminalAPI::~TOrvelTerminalAPI() = default;

void TOrvelTerminalAPI::loadParams(const QString &params) { m_parameters.load(params); }

QString TOrvelTerminalAPI::getDeafutParams() { return TTerminalParameters::defaultText(); }

QString TOrvelTerminalAPI::getSupportedTypeCodeList()
{
    return attendanceTerminalTypeCode() + u';' + controlUnitTypeCode();
}

QString TOrvelTerminalAPI::getSupportedCommTypes(const QString &) { return QStringLiteral("1"); }
QString TOrvelTerminalAPI::getSupportedCommParams(const QString &, int) { return QStringLiteral("0;1"); }
QString TOrvelTerminalAPI::getParamsEditorLibName() { return QStringLiteral("Orvel_PE.so"); }

// The flag is read from the params argument, not from m_parameters, so the answer does not depend
// on loadParams. In the Tarnik format the code 1234567890 is held as 0012345678: 8 digits of the
// code and 2 zeros.
driver::TTerminalWays TOrvelTerminalAPI::terminalWays(const QString &, const QString &params)
{
    // The terminal holds 10 hexadecimal digits of a card; in the Tarnik id
    // format they are "00" and the code's first 8.
    const bool tarnikFormat = GetBoolParam(QStringLiteral("Tarnik id format"), splitParams(params), false);
    driver::TTerminalWays ways;
    ways.keyHexDigits = tarnikFormat ? 8 : 10;
    ways.keyZeros = tarnikFormat ? 2 : 0;
    return ways;
}

// The order of the tests decides. An attendance terminal stays one even with CTCode set, while a
// control unit's type with CTCode set counts as a controlled terminal, which gets no clock,
// persons or history reading of its own.
TOrvelTerminalAPI::Kind TOrvelTerminalAPI::kind() const
{
    const driver::TTerminalSettings &s = settings();
    if (s.Type == attendanceTerminalTypeCode())
        return Kind::AttendanceTerminal;
    if (!s.CTCode.isEmpty())
        return Kind::ControlledTerminal;
    if (s.Type == controlUnitTypeCode())
        return Kind::ControlUnit;
    return Kind::Other;
}

// ---- communication ---------------------------------------------------------

void TOrvelTerminalAPI::beginCommunication(int reason, const QString &connectionString)
{
    TAbstractTerminalAPI::beginCommunication(reason, connectionString);
    // These values belong to one communication. A highest plan number left from an earlier one
    // could make the closure check refuse plans that fit. Replaced together with -1 means that no
    // card list was kept, so endCommunication says nothing about the list.
    m_highestAccessPlanNumber = 0;
    m_leftOutPersons.clear();
    m_listFate = TListFate::Replaced;
    m_keptCardCount = -1;
    try {
        m_protocol->Open();
        // The terminal reports its own type once the line is open, and a mismatch stops here,
        // before any setting or card is written to a terminal of another kind.
        const QString detected = typeCodeOf(m_protocol->terminalType());
        if (detected != settings().Type) {
            throw TOrvelTerminalAPIException(QStringLiteral("Chybně nastaven typ terminálu!\rPři komunikaci zjištěn "
                                                            "terminál typu: %1.\rV nastavení terminálu je nastaven typ: ")
                                                 .arg(detected)
                                             + settings().Type + QStringLiteral(" !"));
        }
    } catch (...) {
        // The host ends only a communication that has begun: the line closes here.
        m_protocol->Close();
        throw;
    }
}

void TOrvelTerminalAPI::endCommunication()
{
    // The line is closed and the base class finished before the report below can throw, so the
    // exception leaves no communication open.
    m_protocol->Close();
    TAbstractTerminalAPI::endCommunication();
    // The persons left out of a user sending are told once everything else
    // went out: the plans and relay closures after them are sent all the same.
    const QStringList leftOut = std::exchange(m_leftOutPersons, QStringList());
    // The exchange has already emptied the member, so the names are reported once and a later call
    // does not repeat them.
    if (leftOut.isEmpty())
        return;
    // Replaced adds no sentence. Emptied can appear beside names: a first sending whose persons
    // were all left out keeps the list, and a later sending of nobody in the same communication
    // empties it, while the names of the first are still waiting to be told.
    QString fate;
    if (m_listFate == TListFate::Kept && m_keptCardCount == 0)
        fate = QStringLiteral("\rSeznam karet v terminálu zůstal prázdný.");
    else if (m_listFate == TListFate::Kept)
        fate = m_keptCardCount > 0
                   ? QStringLiteral("\rTerminál si ponechal svůj dosavadní seznam karet (počet karet: %1).").arg(m_keptCardCount)
                   : QStringLiteral("\rTerminál si ponechal svůj dosavadní seznam karet.");
    else if (m_listFate == TListFate::Emptied)
        fate = QStringLiteral("\rSeznam karet v terminálu byl vyprázdněn.");
    throw TOrvelTerminalAPIException(QStringLiteral("Chyba při přenosu uživatelů do terminálu: %1.\r").arg(terminalID())
                                     + leftOut.join(u'\r')
                                     + QStringLiteral("\rUvedení uživatelé nebyli do terminálu přeneseni.") + fate);
}

void TOrvelTerminalAPI::testOfConnection(QString &result) { m_protocol->ConnectionTest(result); }

bool TOrvelTerminalAPI::infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2,
                                 int &value3, int &value4)
{
    return m_protocol->InfoTest(text1, text2, text3, value1, value2, value3, value4);
}

void TOrvelTerminalAPI::sendCurrentDateTime(TDateTime)
{
    // A controlled terminal is passed over silently. The time given by the host is not used for
    // the others either.
    if (kind() == Kind::ControlledTerminal)
        return;
    // The status write carries the card count with the clock, and the
    // terminal bounds its card table by that count: the count it holds goes
    // back with the computer's own time, taken at the moment of sending.
    const int cardCount = m_protocol->ReadStatus().cardCount;
    // The last argument is true here, where the clock gets a new time, and false in
    // endOfUserInfoSending, which hands back the time it has just read.
    m_protocol->WriteStatus(Now(), cardCount, true);
}

// ---- settings --------------------------------------------------------------

std::array<int, 3> TOrvelTerminalAPI::timeChange() const
{
    const TDateTime change = m_parameters.dateTimeOfTimeChange;
    // No change set is sent as 0x80, a value the day byte below cannot reach: its largest is 0x40
    // + 31, or 95.
    if (change == 0)
        return {0x80, 0, 0};
    quint16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(change, year, month, day);
    DecodeTime(change, hour, minute, second, ms);
    // Day and direction share one byte, since days up to 31 leave bit 0x40 free. A change forward
    // on 31 March at 2:00 gives 95, 3, 2; one backwards on 27 October at 3:00 gives 27, 10, 3.
    // Year and minutes are dropped.
    return {day + (m_parameters.timeChangeBackwards ? 0 : 0x40), month, hour};
}

// Only the attendance terminal uses the name. Kinds other than these two get no settings and no
// error.
void TOrvelTerminalAPI::sendTerminalSetting(const QString &name)
{
    switch (kind()) {
    case Kind::AttendanceTerminal:
        sendAttendanceTerminalSettings(name);
        break;
    case Kind::ControlUnit:
        sendControlUnitSettings();
        break;
    default:
        break;
    }
}

// Fills the fields that both configuration blocks have. Each is found by name in the table passed
// in, so block and fields must belong together. numByCard follows the id format: 4 for the eight
// code digits of the Tarnik form, 5 for the full ten.
void TOrvelTerminalAPI::setCommonConfiguration(std::uint8_t *block, std::span<const TOrvelField> fields) const
{
    const TTerminalParameters &p = m_parameters;
    const auto set = [&](const char *name, int value) { setField(block, fields, name, value); };
    set("recOpenBox", p.recOpenBox);
    set("recCloseBox", p.recCloseBox);
    set("recOpenDoorViolent", p.recOpenDoorViolent);
    set("recCloseDoorViolent", p.recCloseDoorViolent);
    set("recOpenDoorByCard", p.recOpenDoorByCard);
    set("recCloseAfterCard", p.recCloseDoorByCard);
    set("recMaxAllowedOpenning", p.recExpiredOpenDoorMaxTime);
    set("recCloseAfterMaxTime", p.recCloseAfterMaxTime);
    set("useClient", p.online);
    set("maxNotGoodAnswers", p.onlineMaxCommAttempts);
    set("timeout", p.onlineCommTimeout);
    set("maxTimeForClient", p.onlineTotalTimeout);
    set("periodicityCLientIsCon", p.onlineConnectionAliveTestInterval);
    set("periodicityCLientIsNotCon", p.onlineReconnectInterval);
    set("numByCard", p.tarnikIdFormat ? 4 : 5);
}

void TOrvelTerminalAPI::sendAttendanceTerminalSettings(const QString &name)
{
    const TTerminalParameters &p = m_parameters;
    const auto change = timeChange();
    TTerminalFunctionInfo info{};
    // The place in this list is the byte's place in the record, so inserting a value shifts all
    // that follow: the time change sits at 14 to 16 and checking at 17. A list longer than
    // terminalFunctionWriteSize does not compile, and a shorter one is filled up with zeros.
    const int values[terminalFunctionWriteSize] = {
        p.language, p.soundedKeyboard ? 1 : 0, 0, 0, 17, 0, 0, 1, 1, p.lock1Time, p.lock2Time, p.scanDisplayTime,
        0, 0, change[0], change[1], change[2], p.checking};
    // Only the low byte of a value is sent, so a time of 300 would go out as 44.
    for (int i = 0; i < terminalFunctionWriteSize; ++i)
        info[static_cast<size_t>(i)] = static_cast<std::uint8_t>(values[i] & 0xFF);
    m_protocol->WriteTerminalFunctionInfo(info);

    // The block starts as zeros, so a field that is not set below goes out as 0.
    TTerminalConfiguration c{};
    const auto fields = terminalConfigurationFields();
    setField(c, fields, "selLockForBut", p.lockForButton);
    setField(c, fields, "recOpenByButton", p.recPushButton);
    setField(c, fields, "recCloseByButton", p.recReleaseButton);
    // Passed as a bare pointer because the attendance and control unit blocks are different types
    // that share this helper.
    setCommonConfiguration(c.data(), fields);
    setField(c, fields, "selLockForCheckedDoor", p.checkedDoorLock);
    setField(c, fields, "maxTimeOfOpenningDoor", p.openningDoorMaxTime);
    setField(c, fields, "wayOfReturn", p.presetEventType);
    m_protocol->WriteTerminalConfiguration(c);

    m_protocol->WriteText(3, name);
    m_protocol->WriteConditionalEvents();
    m_protocol->WriteText(2, p.conditionalEventMessage);
}

void TOrvelTerminalAPI::sendControlUnitSettings()
{
    const TTerminalParameters &p = m_parameters;
    const auto change = timeChange();
    // Bytes 0 to 31 hold the relay times, 32 to 34 the time change and 35 to 42 the eight door
    // times. The offsets in the loops must stay in step with these ranges.
    TControlUnitFunctionInfo info{};
    for (int n = 0; n < 32; ++n)
        info[static_cast<size_t>(n)] = static_cast<std::uint8_t>(p.relayTimes[static_cast<size_t>(n)] & 0xFF);
    for (int i = 0; i < 3; ++i)
        info[static_cast<size_t>(32 + i)] = static_cast<std::uint8_t>(change[static_cast<size_t>(i)] & 0xFF);
    for (int n = 0; n < 8; ++n)
        info[static_cast<size_t>(35 + n)] = static_cast<std::uint8_t>(p.openDoorMaxTimes[static_cast<size_t>(n)] & 0xFF);
    m_protocol->WriteControlUnitFunctionInfo(info);

    TControlUnitConfiguration c{};
    const auto fields = controlUnitConfigurationFields();
    setCommonConfiguration(c.data(), fields);
    setField(c, fields, "recDoInitNetPar", p.recResetNetParams);
    setField(c, fields, "recOpenDoorByButton", p.recOpenButton);
    setField(c, fields, "recCloseDoorByButton", p.recCloseButton);
    setField(c, fields, "recOpenDoorByTiZo", p.recOpenDoorPermenent);
    setField(c, fields, "recCloseDoorByTiZo", p.recCloseDoorPermenent);
    setField(c, fields, "recOpenDoorByPC", p.recOpenDoorByPc);
    setField(c, fields, "recCloseDoorByPC", p.recCloseDoorByPc);
    // The same two parameters feed recOpenByButton and recCloseByButton in the attendance block,
    // so a change of their meaning touches both methods.
    setField(c, fields, "recPushButton", p.recPushButton);
    setField(c, fields, "recReleaseButton", p.recReleaseButton);
    setField(c, fields, "recOpenTiZo", p.recOpenTimeZone);
    setField(c, fields, "recCloseTiZo", p.recCloseTimeZone);
    setField(c, fields, "recOpenByPC", p.recOpenRelayByPc);
    setField(c, fields, "recCloseByPC", p.recCloseRelayByPc);
    setField(c, fields, "recResets", p.recTerminalReset);
    setField(c, fields, "numChangesImputs", p.requiredNumOfChangedInputs);
    m_protocol->WriteControlUnitConfiguration(c);

    m_protocol->WriteReaderRelayMasks();
    m_protocol->WriteButtonRelayMask(1, p.button1RelayMask);
    m_protocol->WriteButtonRelayMask(2, p.button2RelayMask);
    m_protocol->WriteEventRelayMapping();
    m_protocol->WriteActiveReaders();
}

// ---- operations ------------------------------------------------------------

bool TOrvelTerminalAPI::operationsAreSupported() { return kind() == Kind::AttendanceTerminal; }

void TOrvelTerminalAPI::beginOfOperationsSending(int)
{
    // Clears every operation text the firmware holds; code 16 names the balance.
    const int firmware = m_protocol->firmwareVersion();
    // Code 0 is included only above firmware 16. Firmware 1 gets codes 1 to 15, three texts each,
    // and so no Saldo; firmware 10 gets 1 to 35 without 19, which makes 34 codes and 102 writes.
    const int first = firmware <= 16 ? 1 : 0;
    const int highest = firmware < 2 ? 15 : 35;
    for (int code = first; code <= highest; ++code) {
        if (code == 19)
            continue;
        const QString name = code == 16 ? QStringLiteral("Saldo") : QString();
        // The closing flag stays false for all of these, as operations are still to come; only
        // sendOperation can set it.
        for (int text = 1; text <= 3; ++text)
            m_protocol->WriteOperationText(code, text, name, false);
    }
}

void TOrvelTerminalAPI::sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last)
{
    bool ok = false;
    // The code is converted before anything is written, so an operation that is not a number fails
    // without leaving part of its texts in the terminal.
    const int code = operationID.toInt(&ok);
    if (!ok) {
        throw TOrvelTerminalAPIException(
            QStringLiteral("Chybný kód operace. Kód operace v terminálu musí být číslo.\r") + notIntegerText(operationID));
    }
    // Only codes the firmware holds are sent; firmware below 2 holds texts of
    // codes 0-15 and lock masks of 0-17, later firmware both of 0-35 but 19.
    const bool oldest = m_protocol->firmwareVersion() < 2;
    const bool laterCode = code >= 0 && code <= 35 && code != 19;
    // Texts and lock masks have different limits on the oldest firmware: code 16 gets a lock mask
    // there but no text. A code outside both ranges, such as 40, is passed over without an error.
    if (oldest ? code >= 0 && code <= 15 : laterCode) {
        // The flag goes out with the third text only, so it never comes before the other two texts
        // of the last operation.
        for (int text = 1; text <= 3; ++text)
            m_protocol->WriteOperationText(code, text, operationName, last && text == 3);
    }
    if (oldest ? code >= 0 && code <= 17 : laterCode)
        m_protocol->WriteOperationLockMask(code, unlock);
}

void TOrvelTerminalAPI::endOfOperationsSending() {}

bool TOrvelTerminalAPI::defaultOperationTimesAreSupported() { return kind() == Kind::AttendanceTerminal; }

void TOrvelTerminalAPI::beginOfDefaultOperationTimesSending(int) { m_defaultTimes.clear(); }

// Adds one entry of hour, minute and operation. 7:05 for operation 1 and 15:30 for operation 2
// give 7:5:1;15:30:2, without padding zeros. Seconds, the end time and the remaining arguments are
// not used.
void TOrvelTerminalAPI::sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime, int, bool)
{
    quint16 hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(timeFrom, hour, minute, second, ms);
    if (!m_defaultTimes.isEmpty())
        m_defaultTimes += u';';
    m_defaultTimes += QString::number(hour) + u':' + QString::number(minute) + u':' + operationID;
}

void TOrvelTerminalAPI::endOfDefaultOperationTimesSending()
{
    // The collected text is taken out before the write, so a failed write leaves no entries
    // behind. With no times given, an empty list is still written.
    const QString list = std::exchange(m_defaultTimes, QString());
    m_protocol->WriteDefaultOperationTimes(list);
}

// ---- persons and plans -----------------------------------------------------

bool TOrvelTerminalAPI::userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                     bool &templateRequired, bool &accessPlansRequired,
                                                     bool &addUsersFromSubterminals)
{
    // Tells the host what to prepare for this kind. Only the attendance terminal asks for
    // balances, and only the control unit asks for the users of its sub-terminals too. Kind::Other
    // also takes persons, although it gets no settings and no access plans.
    const Kind k = kind();
    const bool supported = k != Kind::ControlledTerminal;
    onlyUsersWithAccAccordingToCurrTime = false;
    saldoRequired = k == Kind::AttendanceTerminal;
    templateRequired = false;
    accessPlansRequired = supported;
    addUsersFromSubterminals = k == Kind::ControlUnit;
    return supported;
}

void TOrvelTerminalAPI::beginOfUserInfoSending(int, int)
{
    // m_leftOutPersons is not cleared here: persons left out of an earlier sending in the same
    // communication must still be named at its end. The announced count is not needed, as the
    // number of cards comes from the list itself.
    m_cards.clear();
    m_cardNumber = 0;
    m_extraPlanNumber = 0;
}

// Nothing is written yet; the person only joins the list that endOfUserInfoSending works through.
void TOrvelTerminalAPI::sendUserInfo(const QString &keyID, const QString &, const QString &lastName,
                                     const QString &firstName, const QString &, int relayAccessMask,
                                     int relayFullAccessMask, bool, const QString &accessPlanList, double saldo,
                                     const QString &, const void *, int, bool)
{
    TOrvelCard card;
    // 1234567890 becomes 0012345678 in the Tarnik form. left(8) takes a shorter code whole, so one
    // of seven characters gives a key of nine, and the list leaves that person out as too short.
    // The host's own code is kept in keyID for the messages.
    card.key = m_parameters.tarnikIdFormat ? QStringLiteral("00") + keyID.left(8) : keyID;
    card.keyID = keyID;
    card.firstName = firstName;
    card.lastName = lastName;
    card.relayAccessMask = relayAccessMask;
    card.relayFullAccessMask = relayFullAccessMask;
    card.accessPlanList = accessPlanList;
    card.saldo = saldo;
    m_cards.add(card);
}

// The card count, then the cards numbered from 0 and their further plans. A
// sending whose every person was left out writes nothing: the terminal keeps
// the cards it has rather than lose them all for the persons it cannot hold,
// and the host is told how many it holds (userListKept), so that the user
// decides; an empty sending then empties them.
void TOrvelTerminalAPI::endOfUserInfoSending()
{
    const std::vector<TOrvelCard> cards = m_cards.takeSendable();
    // Must follow takeSendable, which adds the notes on persons sharing an identifier; read
    // earlier, the list would hold only those refused by add.
    m_leftOutPersons << m_cards.leftOut();
    m_cardNumber = 0;
    m_extraPlanNumber = 0;
    // Read before any write, because the status written below hands the terminal's time back as it
    // was, and because a kept list is reported with its card count.
    const TOrvelStatus status = m_protocol->ReadStatus();
    if (cards.empty() && !m_cards.leftOut().isEmpty()) {
        m_listFate = TListFate::Kept;
        m_keptCardCount = status.cardCount;
        return;
    }
    // Emptied is used only when an earlier sending of this communication kept the list. An
    // ordinary sending of nobody counts as Replaced and adds nothing to the final report.
    m_listFate = cards.empty() && m_listFate == TListFate::Kept ? TListFate::Emptied : TListFate::Replaced;
    m_keptCardCount = -1;
    // The count is that of the persons really sent. With ten given and three left out it is 7, and
    // the cards get the numbers 0 to 6 without gaps.
    m_protocol->WriteStatus(status.dateTime, int(cards.size()), false);
    const bool attendance = kind() == Kind::AttendanceTerminal;
    for (const TOrvelCard &card : cards) {
        if (attendance) {
            // The attendance terminal has two relays, so only the two lowest bits of the masks
            // count: an access mask of 6 is sent as 2, and a full access mask of 4 becomes false.
            // The other branch passes both masks whole.
            m_protocol->WriteCardWithSaldo(m_cardNumber, card.key, card.firstName + u' ' + card.lastName, Date(),
                                           card.saldo, card.relayAccessMask & 3, (card.relayFullAccessMask & 3) != 0,
                                           card.accessPlanList);
        } else {
            m_protocol->WriteCard(m_cardNumber, card.key, card.relayAccessMask, card.relayFullAccessMask,
                                  card.accessPlanList);
        }
        ++m_cardNumber;
        // The card record holds 12 plans; the rest follow 24 to a record.
        const QStringList plans = listItems(card.accessPlanList);
        // A card with 40 plans needs two further records, one with plans 12 to 35 and one with 36
        // to 39, counted from 0. The record number runs on through all cards and does not start
        // again with each one, so no record takes the number of another card's.
        for (qsizetype first = 12; first < plans.size(); first += 24) {
            m_protocol->WriteCardExtraPlans(m_extraPlanNumber, card.key, plans.mid(first, 24));
            ++m_extraPlanNumber;
        }
    }
    m_cardNumber = 0;
    m_extraPlanNumber = 0;
}

// Speaks of the last user sending, so it is to be asked after endOfUserInfoSending. The count is
// -1 unless the list was kept.
bool TOrvelTerminalAPI::userListKept(int &heldCount)
{
    heldCount = m_keptCardCount;
    return m_listFate == TListFate::Kept;
}

void TOrvelTerminalAPI::beginOfAccessPlansSending(int) {}

void TOrvelTerminalAPI::sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                       int readerMask, bool)
{
    const Kind k = kind();
    if (k == Kind::AttendanceTerminal)
        m_protocol->WriteAccessPlan(index, weekDayMask, timeFrom, timeTo);
    else if (k == Kind::ControlUnit)
        m_protocol->WriteAccessPlanWithReaders(index, weekDayMask, readerMask, timeFrom, timeTo);
    else
        return;
    // index counts from 0 while the closure check counts plans from 1, hence the + 1. The maximum
    // is kept because plans need not come in rising order, and kinds that write no plan have
    // returned before this.
    m_highestAccessPlanNumber = std::max(m_highestAccessPlanNumber, index + 1);
}

void TOrvelTerminalAPI::endOfAccessPlansSending() {}

// ---- permanent relay closures ----------------------------------------------

bool TOrvelTerminalAPI::permanentRelayClosuresSupported()
{
    const Kind k = kind();
    return k == Kind::AttendanceTerminal || k == Kind::ControlUnit;
}

void TOrvelTerminalAPI::beginOfPermanentRelayClosureSending(int)
{
    m_closures = std::make_unique<TPermanentRelayClosureList>();
}

void TOrvelTerminalAPI::sendPermanentRelayClosure(int relayMask, TDateTime timeFrom, TDateTime timeTo,
                                                  int weekDayMask, bool)
{
    // Lets a closure arrive without the begin call; it then starts a list of its own.
    if (!m_closures)
        m_closures = std::make_unique<TPermanentRelayClosureList>();
    m_closures->Add(relayMask, weekDayMask, timeFrom, timeTo);
}

void TOrvelTerminalAPI::endOfPermanentRelayClosureSending()
{
    // The list moves into a local variable, so it is gone from the object even if a write below
    // throws. An end without begin or any closure finds no list and writes nothing.
    const std::unique_ptr<TPermanentRelayClosureList> closures = std::move(m_closures);
    const Kind k = kind();
    if (!closures || (k != Kind::AttendanceTerminal && k != Kind::ControlUnit))
        return;
    // Closure plans take the numbers 255, 254 ... downwards, access plans 1, 2 ...
    // upwards; the two must not meet.
    const int plans = static_cast<int>(closures->plans().size());
    // Five closure plans take 255 down to 251, and 256 - 5 gives that lowest number. 250 access
    // plans still fit beside them, 251 do not. The check stands before the first write, so a
    // refused set leaves the terminal's plans untouched.
    if (plans > 0 && 256 - plans <= m_highestAccessPlanNumber) {
        throw TOrvelTerminalAPIException(
            QStringLiteral("Plány trvalého sepnutí relé se do terminálu nevejdou!\rPlánů sepnutí relé: %1, "
                           "přístupových plánů: %2; terminál pojme nejvýše 255 plánů celkem.")
                .arg(plans)
                .arg(m_highestAccessPlanNumber));
    }
    // The protocol takes numbers counted from 0, as sendAccessPlan passes them: index 0 gives 254,
    // which is plan 255 in the count used by the check above.
    auto numberOf = [](const TAccessPlan *plan) { return 254 - plan->index; };
    // The plans are written before the relay lists that refer to their numbers. On a control unit
    // the reader mask is 0, so a closure plan names no reader.
    for (const auto &plan : closures->plans()) {
        if (k == Kind::AttendanceTerminal)
            m_protocol->WriteAccessPlan(numberOf(plan.get()), plan->weekDayMask, plan->timeFrom, plan->timeTo);
        else
            m_protocol->WriteAccessPlanWithReaders(numberOf(plan.get()), plan->weekDayMask, 0, plan->timeFrom,
                                                   plan->timeTo);
    }
    // Every relay gets its list, including those without a closure, whose list goes out empty. A
    // begin and end with no closure between them therefore writes an empty list for each relay.
    const int relays = k == Kind::AttendanceTerminal ? 2 : 32;
    for (int relay = 1; relay <= relays; ++relay) {
        QList<int> numbers;
        for (const TAccessPlan *plan : closures->relay(relay).plans)
            numbers << numberOf(plan);
        if (k == Kind::AttendanceTerminal)
            m_protocol->WritePlanList(relay, numbers);
        else
            m_protocol->WritePlanListFixed(relay, numbers);
    }
}

// ---- history ---------------------------------------------------------------

bool TOrvelTerminalAPI::historyReceivingSupported() { return kind() != Kind::ControlledTerminal; }

int TOrvelTerminalAPI::beginHistoryReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    return m_protocol->BeginHistory();
}

namespace {

// The owner of reader or relay n among the unit and its sub-terminals, by one of their masks.
template <class Mask>
QString ownerOf(const driver::TTerminalSettings &unit, int n, Mask mask)
{
    // Relay 17 tests bit 16. A number outside 1 to 32 gives no bit, which avoids an invalid shift
    // and ends at the unit itself. The unit is asked first, then its sub-terminals in order, and
    // the first one with the bit wins.
    const quint32 bit = n >= 1 && n <= 32 ? 1u << (n - 1) : 0;
    if (static_cast<quint32>(mask(unit)) & bit)
        return unit.ID;
    for (int i = 0; i < unit.count(); ++i)
        if (static_cast<quint32>(mask(unit.subTerminal(i))) & bit)
            return unit.subTerminal(i).ID;
    return unit.ID;
}

int mapTerminalRecord(int code)
{
    // Code 100 gives 913, 103 gives 920 and 104 gives 901. The range test keeps the index inside
    // the table, and codes outside it pass unchanged.
    static constexpr int codes[] = {913, 914, 919, 920, 901, 902, 903, 904, 905, 906};
    return code >= 100 && code <= 109 ? codes[code - 100] : code;
}

} // namespace

int TOrvelTerminalAPI::mapControlUnitRecord(int code, QString &terminalID) const
{
    const driver::TTerminalSettings &unit = settings();
    const auto readerMask = [](const driver::TTerminalSettings &s) { return s.ReaderMask; };
    const auto relayMask = [](const driver::TTerminalSettings &s) { return s.RelayMask; };
    // The unit is the owner unless a reader or relay below names another, so the codes of the
    // final switch stay with it.
    terminalID = unit.ID;
    if (code >= 1 && code <= 16) {
        terminalID = ownerOf(unit, code, readerMask);
        return code;
    }
    // Relay events: the tens name the event, the units the relay 16 + units.
    static constexpr struct {
        int tens;
        int operation;
    } relayEvents[] = {{2, 901},  {3, 902},  {4, 903},  {5, 904},  {8, 905},  {9, 906},  {6, 907},
                       {7, 908},  {14, 909}, {15, 910}, {18, 911}, {12, 915}, {13, 916}, {16, 917},
                       {17, 918}};
    // Code 23 is event 2 on relay 19 and gives 901; code 147 is event 14 on relay 23 and gives
    // 909. The table has no entry for tens 10, 11 or 25, so the codes handled by the switch below
    // are never taken for relay events.
    const int units = code % 10;
    if (units >= 1 && units <= 8) {
        for (const auto &event : relayEvents) {
            if (code / 10 == event.tens) {
                terminalID = ownerOf(unit, 16 + units, relayMask);
                return event.operation;
            }
        }
    }
    switch (code) {
    case 101:
        return 913;
    case 102:
        return 923;
    case 111:
        return 914;
    case 112:
        return 924;
    case 103:
        return 921;
    case 251:
    case 252:
    case 253:
    case 254:
        return 922;
    default:
        return code;
    }
}

bool TOrvelTerminalAPI::receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID,
                                               TDateTime *timeStamp, bool &afterErrorCanContinue)
{
    // Set first as the default; for a control unit, the mapping below may replace it with the
    // sub-terminal that owns the reader or relay.
    inTerminalID = settings().ID;
    QString key;
    int code = 0;
    TDateTime stamp = 0;
    const bool last = m_protocol->ReceiveRecord(key, code, afterErrorCanContinue, stamp);
    // The caller may pass no place for the time. The stamp is still read into a local variable,
    // because m_lastDelivered needs it.
    if (timeStamp)
        *timeStamp = stamp;
    code = settings().Type == controlUnitTypeCode() ? mapControlUnitRecord(code, inTerminalID)
                                                    : mapTerminalRecord(code);
    operationID = QString::number(code);
    // Undoes the form used when sending: 0012345678 loses its two zeros and gets eight at the end,
    // so the host receives 1234567800000000.
    keyID = m_parameters.tarnikIdFormat ? key.mid(2, 8) + QStringLiteral("00000000") : key;
    // Stored after the mapping, so a record in doubt is later described with the same terminal,
    // key and operation that the host received.
    m_lastDelivered = {inTerminalID, keyID, operationID, stamp};
    if (m_protocol->lastDeliveredInDoubt())
        m_possibleRepeats.push_back(m_lastDelivered);
    return last;
}

bool TOrvelTerminalAPI::historyRecordKept() { return m_protocol && m_protocol->previousRecordKept(); }

void TOrvelTerminalAPI::endHistoryReceiving()
{
    m_protocol->EndHistory();
    // The terminal may offer the last record to the next read again.
    if (m_protocol->lastDeliveredInDoubt())
        m_possibleRepeats.push_back(m_lastDelivered);
}

// ---- possible repeats, told as log messages --------------------------------

bool TOrvelTerminalAPI::LOGMessagesSupported() { return !m_possibleRepeats.empty(); }

int TOrvelTerminalAPI::beginLOGMessagesReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    // Telling starts from the first repeat each time. A receiving broken off before its end method
    // has erased nothing, so the next one tells the same messages again.
    m_toldRepeats = 0;
    return static_cast<int>(m_possibleRepeats.size());
}

bool TOrvelTerminalAPI::receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                                          QString &comment)
{
    // Asked once more after the last message, the base class answers instead, which keeps the
    // index inside the list.
    if (m_toldRepeats >= m_possibleRepeats.size())
        return TAbstractTerminalAPI::receiveLOGMessage(inTerminalID, description, category, comment);
    // The record counts as told as soon as it is taken. With two in the list, the first call
    // returns false and the second true, meaning that was the last.
    const TDelivered &record = m_possibleRepeats[m_toldRepeats++];
    inTerminalID = record.terminal;
    const QString moment = dateTimeToQDateTime(record.stamp).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    description = QStringLiteral("Možné opakování záznamu: terminál %1, karta %2, %3").arg(record.terminal, record.key,
                                                                                        moment);
    category = QStringLiteral("TERMINAL");
    // The places are filled by number, not by their order in the text. All four values go in with
    // one arg() call, so a percent sign inside a value is not taken for a place.
    comment = QStringLiteral("Na potvrzení záznamu karty %2 z %3 (kód operace %4) terminál %1 neodpověděl a mezitím "
                             "přibyly další průchody, takže nelze poznat, zda záznam převzal, nebo ho nabídl znovu. "
                             "Záznam se proto mohl uložit dvakrát: raději dvakrát než vůbec. Jde-li o jediný průchod, "
                             "jeden z obou záznamů smažte.")
                  .arg(record.terminal, record.key, moment, record.operation);
    return m_toldRepeats >= m_possibleRepeats.size();
}

void TOrvelTerminalAPI::endLOGMessagesReceiving()
{
    // Only the messages already told are erased. If two of three were told, the third stays and
    // LOGMessagesSupported still answers true.
    m_possibleRepeats.erase(m_possibleRepeats.begin(),
                            m_possibleRepeats.begin() + static_cast<std::ptrdiff_t>(m_toldRepeats));
    m_toldRepeats = 0;
}

} // namespace kvorix::orvel
