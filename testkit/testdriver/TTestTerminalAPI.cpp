/*
 * A terminal driver that plays a script: loadParams() reads log messages, history records, answers
 * and failures from the parameter text, and the later calls act them out, falling back on
 * TAbstractTerminalAPI for several questions the script leaves open. Operations pass through
 * enter(), which journals the call and then throws if the script lists it as failing. A history
 * transfer runs from beginHistoryReceiving() over receiveOfHistoryRecord() to
 * endHistoryReceiving(); m_nextRecord holds the number of the last record taken, and the confirm
 * file carries that number over to the next transfer, even in another object.
 */
#include "TTestTerminalAPI.h"

#include "TTerminalAPIList.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

namespace kvorix::testkit {

using driver::TAbstractTerminalAPIException;

namespace {

// 17 significant digits bring a double back exactly, so a test can compare journalled times and
// balances without a tolerance; 0.5 stays "0.5", while 0.1 becomes "0.10000000000000001".
QString number(double value) { return QString::number(value, 'g', 17); }
QString flag(bool value) { return value ? QStringLiteral("1") : QStringLiteral("0"); }

// Collects prefix1, prefix2 and so on up to the first number without a value, so a gap ends the
// list: of Log1, Log2 and Log4 only the first two are taken. It relies on paramValue() giving a
// null string for a missing name.
QStringList numbered(const QString &prefix, const QStringList &lines)
{
    QStringList values;
    for (int n = 1;; ++n) {
        const QString value = driver::TAbstractTerminalAPI::paramValue(prefix + QString::number(n), lines);
        if (value.isNull())
            return values;
        values << value;
    }
}

} // namespace

TTestTerminalAPI::TTestTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings)
    : TAbstractTerminalAPI(terminalID, settings)
{
}

// Appends the terminal's ID to the DestroyLog file, so a test can see which drivers were destroyed
// and in what order. A file that does not open is passed over, as a destructor must not throw.
TTestTerminalAPI::~TTestTerminalAPI()
{
    if (m_destroyLog.isEmpty())
        return;
    QFile log(m_destroyLog);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write((terminalID() + u'\n').toUtf8());
}

// RecordWaitsForFile and Generate change their members only when they have the right number of
// parts; otherwise the earlier values stay. Names in the comma lists are not trimmed after the
// split, so a blank behind a comma becomes part of the name.
void TTestTerminalAPI::loadParams(const QString &params)
{
    const QStringList lines = splitParams(params);
    m_logMessages = numbered(QStringLiteral("Log"), lines);
    m_records = numbered(QStringLiteral("Record"), lines);
    m_failing = paramValue(QStringLiteral("Fail"), lines).split(u',', Qt::SkipEmptyParts);
    // Records are numbered from 1, so the default 0 matches no record and means that none fails.
    m_failRecord = GetIntParam(QStringLiteral("FailRecord"), lines, 0, 0, -1);
    m_failRecordsFrom = GetIntParam(QStringLiteral("FailRecordsFrom"), lines, 0, 0, -1);
    m_continueAfterError = GetBoolParam(QStringLiteral("ContinueAfterError"), lines, false);
    m_threadedWriting = GetBoolParam(QStringLiteral("ThreadedWriting"), lines, false);
    m_forgetOnNext = GetBoolParam(QStringLiteral("ForgetOnNext"), lines, false);
    // Whether this is null matters later: a null text leaves the answer to the base class, any
    // other text is the answer.
    m_connectionTest = paramValue(QStringLiteral("ConnectionTest"), lines);
    m_keyID = paramValue(QStringLiteral("KeyID"), lines);
    m_keyIDs = paramValue(QStringLiteral("KeyIDs"), lines).split(u'|', Qt::SkipEmptyParts);
    m_destroyLog = paramValue(QStringLiteral("DestroyLog"), lines);
    m_timeout = GetIntParam(QStringLiteral("Timeout"), lines, 1000, 1, 60000);
    m_journalFile = paramValue(QStringLiteral("JournalFile"), lines);
    m_confirmFile = paramValue(QStringLiteral("ConfirmFile"), lines);
    m_waitForFile = paramValue(QStringLiteral("WaitForFile"), lines);
    // "3|/tmp/go|5" makes record 3 wait for the file /tmp/go for up to 5 seconds. Without the
    // third part the member's own limit applies.
    const QStringList recordWaits = paramValue(QStringLiteral("RecordWaitsForFile"), lines).split(u'|');
    if (recordWaits.size() == 2 || recordWaits.size() == 3) {
        m_recordWaiting = recordWaits.at(0).toInt();
        m_recordWaitsFor = recordWaits.at(1);
        if (recordWaits.size() == 3)
            m_recordWaitSeconds = std::max(1, recordWaits.at(2).toInt());
    }
    m_supported = paramValue(QStringLiteral("Supported"), lines).split(u',', Qt::SkipEmptyParts);
    m_userListOptions = paramValue(QStringLiteral("UserListOptions"), lines).split(u',', Qt::SkipEmptyParts);
    // "1000|50|45000.5" asks for 1000 records spread over 50 cards, the first at the time 45000.5,
    // counted in days.
    const QStringList generate = paramValue(QStringLiteral("Generate"), lines).split(u'|');
    if (generate.size() == 3) {
        m_generated = generate.at(0).toInt();
        // At least 1, because recordFields() takes a remainder by this number.
        m_generatedCards = std::max(1, generate.at(1).toInt());
        m_generatedStart = generate.at(2).toDouble();
    }
}

// The count that confirm() left behind. Without a file name, with a file that cannot be read, or
// with text that is no number it is 0, and the transfer starts at the first record.
int TTestTerminalAPI::confirmedRecords() const
{
    if (m_confirmFile.isEmpty())
        return 0;
    QFile file(m_confirmFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return QString::fromLatin1(file.readAll()).trimmed().toInt();
}

// n counts from 1: first come the listed records, then the generated ones, a second apart and
// going round the cards. With 2 listed records and 50 cards, n = 54 gives i = 51, so the card is
// "C0001" and the time 51 seconds after the start.
QStringList TTestTerminalAPI::recordFields(int n) const
{
    if (n <= m_records.size())
        return m_records.at(n - 1).split(u'|');
    const int i = n - int(m_records.size()) - 1;
    return {terminalID(), QStringLiteral("C%1").arg(i % m_generatedCards, 4, 10, QLatin1Char('0')), QStringLiteral("01"),
            number(m_generatedStart + double(i) / 86400.0)};
}

QString TTestTerminalAPI::getParamsEditorLibName() { return QStringLiteral("TestDriver_PE.so"); }

QString TTestTerminalAPI::getSupportedCommTypes(const QString &typeCode)
{
    // Lets a test choose the answer through the type code itself: "ECHO:abc" answers "abc".
    if (typeCode.startsWith(QLatin1String("ECHO:")))
        return typeCode.mid(5);
    return TAbstractTerminalAPI::getSupportedCommTypes(typeCode);
}

// Journals the call as name(argument|argument), for example sendOperation(01|Arrival|1|0), and
// only then looks whether it is to fail, so a failing call is in the journal too. Callers run it
// before their own work, so a simulated failure leaves their state as it was.
void TTestTerminalAPI::enter(const char *operation, const QStringList &arguments)
{
    const QString name = QString::fromLatin1(operation);
    const QString call = name + u'(' + arguments.join(u'|') + u')';
    m_journal << call;
    if (!m_journalFile.isEmpty()) {
        // Opened and closed for each call, so the file can be read up to the latest call while the
        // driver is still at work.
        QFile journal(m_journalFile);
        if (journal.open(QIODevice::Append))
            journal.write((call + u'\n').toUtf8());
    }
    if (m_failing.contains(name))
        throw TAbstractTerminalAPIException(QStringLiteral("Simulovaná chyba operace %1!").arg(name));
}

void TTestTerminalAPI::beginCommunication(int reason, const QString &connectionString)
{
    enter("beginCommunication", {QString::number(reason), connectionString});
    // Plays a terminal that answers late or not at all: the file's appearance lets the call go on,
    // while the deadline or a stop request ends it with an exception.
    if (!m_waitForFile.isEmpty()) {
        // Patient enough for a window thread that gets the processor seldom
        // on a busy machine; one that never runs still fails the wait.
        QDeadlineTimer deadline(30000);
        while (!QFile::exists(m_waitForFile)) {
            if (deadline.hasExpired())
                throw TAbstractTerminalAPIException(QStringLiteral("Terminál neodpovídá."));
            if (stopRequested())
                throw TAbstractTerminalAPIException(QStringLiteral("Čekání na terminál přerušeno."));
            QThread::msleep(10);
        }
    }
    // Comes after the wait, so the base class does not begin a communication that the script makes
    // fail.
    TAbstractTerminalAPI::beginCommunication(reason, connectionString);
}

void TTestTerminalAPI::endCommunication()
{
    // reason() and connectionString() are read before the base class ends the communication they
    // belong to.
    enter("endCommunication", {QString::number(reason()), connectionString()});
    TAbstractTerminalAPI::endCommunication();
}

void TTestTerminalAPI::testOfConnection(QString &result)
{
    enter("testOfConnection");
    // "JOURNAL" answers with the calls journalled so far, this one included, since enter() has
    // already run. That gives a test the journal through the ordinary interface, without a file.
    if (m_connectionTest == QLatin1String("JOURNAL"))
        result = m_journal.join(u'\n');
    else if (!m_connectionTest.isNull())
        result = m_connectionTest;
    else
        TAbstractTerminalAPI::testOfConnection(result);
}

bool TTestTerminalAPI::infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2,
                                int &value3, int &value4)
{
    enter("infoTest");
    return TAbstractTerminalAPI::infoTest(text1, text2, text3, value1, value2, value3, value4);
}

void TTestTerminalAPI::readCurrentKeyID(int timeoutMS, bool showSplash, QString &keyID)
{
    enter("readCurrentKeyID", {QString::number(timeoutMS), flag(showSplash)});
    if (!m_keyIDs.isEmpty()) {
        // One key for each call, and the last one again once the list is used up: "A|B" gives A,
        // B, B.
        keyID = m_keyIDs.at(std::min(m_nextKeyID++, int(m_keyIDs.size()) - 1));
        return;
    }
    if (m_keyID.isNull())
        TAbstractTerminalAPI::readCurrentKeyID(timeoutMS, showSplash, keyID);
    keyID = m_keyID;
}

bool TTestTerminalAPI::readCurrentKeyIDSupported()
{
    enter("readCurrentKeyIDSupported");
    // Here a scripted key alone decides; the base class is not asked, unlike in most of the other
    // support questions.
    return !m_keyIDs.isEmpty() || !m_keyID.isNull();
}

void TTestTerminalAPI::readCurrentTemplate(void *templateBuffer, std::int32_t *templateSize)
{
    enter("readCurrentTemplate");
    TAbstractTerminalAPI::readCurrentTemplate(templateBuffer, templateSize);
}

// As in the other send methods, the journal entry is the whole effect; the base class is not
// called.
void TTestTerminalAPI::sendCurrentDateTime(TDateTime dateTime)
{
    enter("sendCurrentDateTime", {number(dateTime)});
}

void TTestTerminalAPI::sendTerminalSetting(const QString &name) { enter("sendTerminalSetting", {name}); }

bool TTestTerminalAPI::operationsAreSupported()
{
    enter("operationsAreSupported");
    // A name in the Supported parameter is enough for a yes; the base class is asked only when it
    // is absent.
    return supports("operations") || TAbstractTerminalAPI::operationsAreSupported();
}

void TTestTerminalAPI::beginOfOperationsSending(int count)
{
    enter("beginOfOperationsSending", {QString::number(count)});
}

void TTestTerminalAPI::sendOperation(const QString &operationID, const QString &operationName, int unlock, bool last)
{
    enter("sendOperation", {operationID, operationName, QString::number(unlock), flag(last)});
}

void TTestTerminalAPI::endOfOperationsSending() { enter("endOfOperationsSending"); }

bool TTestTerminalAPI::defaultOperationTimesAreSupported()
{
    enter("defaultOperationTimesAreSupported");
    return supports("defaultOperationTimes") || TAbstractTerminalAPI::defaultOperationTimesAreSupported();
}

void TTestTerminalAPI::beginOfDefaultOperationTimesSending(int count)
{
    enter("beginOfDefaultOperationTimesSending", {QString::number(count)});
}

void TTestTerminalAPI::sendDefaultOperationTime(const QString &operationID, TDateTime timeFrom, TDateTime timeTo,
                                                int relayMask, bool last)
{
    // The times are journalled as plain numbers of days, so 06:00 appears as 0.25.
    enter("sendDefaultOperationTime",
          {operationID, number(timeFrom), number(timeTo), QString::number(relayMask), flag(last)});
}

void TTestTerminalAPI::endOfDefaultOperationTimesSending() { enter("endOfDefaultOperationTimesSending"); }

bool TTestTerminalAPI::userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                    bool &templateRequired, bool &accessPlansRequired,
                                                    bool &addUsersFromSubterminals)
{
    enter("userInformaitonsAreSupported");
    // The script has to spell the name exactly as it stands here, or the question goes to the base
    // class.
    if (!supports("userInformaitons"))
        return TAbstractTerminalAPI::userInformaitonsAreSupported(onlyUsersWithAccAccordingToCurrTime, saldoRequired,
                                                                  templateRequired, accessPlansRequired,
                                                                  addUsersFromSubterminals);
    userListOptions(&onlyUsersWithAccAccordingToCurrTime, &saldoRequired, &templateRequired, &accessPlansRequired,
                    &addUsersFromSubterminals);
    return true;
}

bool TTestTerminalAPI::unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime,
                                                                 bool &saldoRequired, bool &templateRequired,
                                                                 bool &accessPlansRequired,
                                                                 bool &addUsersFromSubterminals)
{
    enter("unlockRestrictionInformaitonsAreSupported");
    if (!supports("unlockRestrictionInformaitons"))
        return TAbstractTerminalAPI::unlockRestrictionInformaitonsAreSupported(
            onlyUsersWithAccAccordingToCurrTime, saldoRequired, templateRequired, accessPlansRequired,
            addUsersFromSubterminals);
    userListOptions(&onlyUsersWithAccAccordingToCurrTime, &saldoRequired, &templateRequired, &accessPlansRequired,
                    &addUsersFromSubterminals);
    return true;
}

bool TTestTerminalAPI::saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                                        bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    enter("saldoIsSupported");
    if (!supports("saldo"))
        return TAbstractTerminalAPI::saldoIsSupported(onlyUsersWithAccAccordingToCurrTime, templateRequired,
                                                      accessPlansRequired, addUsersFromSubterminals);
    // This question has no saldoRequired to fill in, hence the null pointer.
    userListOptions(&onlyUsersWithAccAccordingToCurrTime, nullptr, &templateRequired, &accessPlansRequired,
                    &addUsersFromSubterminals);
    return true;
}

bool TTestTerminalAPI::templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                             bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    enter("templatesAreSupported");
    if (!supports("templates"))
        return TAbstractTerminalAPI::templatesAreSupported(onlyUsersWithAccAccordingToCurrTime, saldoRequired,
                                                           accessPlansRequired, addUsersFromSubterminals);
    userListOptions(&onlyUsersWithAccAccordingToCurrTime, &saldoRequired, nullptr, &accessPlansRequired,
                    &addUsersFromSubterminals);
    return true;
}

// Fills the answers of the four user list questions from the one UserListOptions parameter, so
// they cannot be scripted separately. Only saldoRequired and templateRequired may be null, for the
// question that lacks them; the other three pointers are written without a check.
void TTestTerminalAPI::userListOptions(bool *onlyUsersWithAccAccordingToCurrTime, bool *saldoRequired,
                                       bool *templateRequired, bool *accessPlansRequired,
                                       bool *addUsersFromSubterminals) const
{
    *onlyUsersWithAccAccordingToCurrTime = option("onlyUsersWithAccAccordingToCurrTime");
    if (saldoRequired)
        *saldoRequired = option("saldoRequired");
    if (templateRequired)
        *templateRequired = option("templateRequired");
    *accessPlansRequired = option("accessPlansRequired");
    *addUsersFromSubterminals = option("addUsersFromSubterminals");
}

void TTestTerminalAPI::beginOfUserInfoSending(int infoType, int count)
{
    enter("beginOfUserInfoSending", {QString::number(infoType), QString::number(count)});
}

void TTestTerminalAPI::sendUserInfo(const QString &keyID, const QString &privateNumber, const QString &lastName,
                                    const QString &firstName, const QString &pin, int relayAccessMask,
                                    int relayFullAccessMask, bool fullAccess, const QString &accessPlanList,
                                    double saldo, const QString &extendedSaldo, const void *templateBuffer,
                                    int templateSize, bool last)
{
    // The template is binary and the journal is text, so it goes in as hex digits: the bytes 01 AB
    // become "01ab". A null buffer or a size of 0 or less gives an empty field, which keeps the
    // number of fields the same.
    const QByteArray templ = templateBuffer && templateSize > 0
        ? QByteArray(static_cast<const char *>(templateBuffer), templateSize).toHex()
        : QByteArray();
    enter("sendUserInfo", {keyID, privateNumber, lastName, firstName, pin, QString::number(relayAccessMask),
                           QString::number(relayFullAccessMask), flag(fullAccess), accessPlanList, number(saldo),
                           extendedSaldo, QString::fromLatin1(templ), flag(last)});
}

void TTestTerminalAPI::endOfUserInfoSending() { enter("endOfUserInfoSending"); }

void TTestTerminalAPI::beginOfAccessPlansSending(int count)
{
    enter("beginOfAccessPlansSending", {QString::number(count)});
}

void TTestTerminalAPI::sendAccessPlan(int index, TDateTime timeFrom, TDateTime timeTo, int weekDayMask,
                                      int readerMask, bool last)
{
    enter("sendAccessPlan", {QString::number(index), number(timeFrom), number(timeTo), QString::number(weekDayMask),
                             QString::number(readerMask), flag(last)});
}

void TTestTerminalAPI::endOfAccessPlansSending() { enter("endOfAccessPlansSending"); }

bool TTestTerminalAPI::permanentRelayClosuresSupported()
{
    enter("permanentRelayClosuresSupported");
    return supports("permanentRelayClosures") || TAbstractTerminalAPI::permanentRelayClosuresSupported();
}

void TTestTerminalAPI::beginOfPermanentRelayClosureSending(int count)
{
    enter("beginOfPermanentRelayClosureSending", {QString::number(count)});
}

void TTestTerminalAPI::sendPermanentRelayClosure(int relayMask, TDateTime timeFrom, TDateTime timeTo,
                                                 int weekDayMask, bool last)
{
    enter("sendPermanentRelayClosure", {QString::number(relayMask), number(timeFrom), number(timeTo),
                                        QString::number(weekDayMask), flag(last)});
}

void TTestTerminalAPI::endOfPermanentRelayClosureSending() { enter("endOfPermanentRelayClosureSending"); }

bool TTestTerminalAPI::LOGMessagesSupported()
{
    enter("LOGMessagesSupported");
    // Having messages in the script is enough; Supported has no part in it.
    return !m_logMessages.isEmpty() || TAbstractTerminalAPI::LOGMessagesSupported();
}

int TTestTerminalAPI::beginLOGMessagesReceiving(bool &threadedWriting)
{
    enter("beginLOGMessagesReceiving");
    if (m_logMessages.isEmpty())
        return TAbstractTerminalAPI::beginLOGMessagesReceiving(threadedWriting);
    // Every transfer starts again at the first message: nothing is confirmed here, unlike with the
    // history records.
    m_nextLog = 0;
    threadedWriting = m_threadedWriting;
    return static_cast<int>(m_logMessages.size());
}

// Hands out one message a call and returns true with the last: of two messages the first call
// returns false, the second true. Calls beyond that go to the base class.
bool TTestTerminalAPI::receiveLOGMessage(QString &inTerminalID, QString &description, QString &category,
                                         QString &comment)
{
    enter("receiveLOGMessage");
    if (m_nextLog >= m_logMessages.size())
        return TAbstractTerminalAPI::receiveLOGMessage(inTerminalID, description, category, comment);
    // The parts are terminal, description, category and comment; value() gives an empty string for
    // a part that is missing.
    const QStringList fields = m_logMessages.at(m_nextLog++).split(u'|');
    inTerminalID = fields.value(0);
    description = fields.value(1);
    category = fields.value(2);
    comment = fields.value(3);
    return m_nextLog >= m_logMessages.size();
}

void TTestTerminalAPI::endLOGMessagesReceiving() { enter("endLOGMessagesReceiving"); }

bool TTestTerminalAPI::historyReceivingSupported()
{
    enter("historyReceivingSupported");
    // A confirm file alone also makes the history supported, even when the script holds no record.
    return recordCount() > 0 || !m_confirmFile.isEmpty() || TAbstractTerminalAPI::historyReceivingSupported();
}

int TTestTerminalAPI::beginHistoryReceiving(bool &threadedWriting)
{
    enter("beginHistoryReceiving");
    if (recordCount() == 0)
        return TAbstractTerminalAPI::beginHistoryReceiving(threadedWriting);
    // With 5 records and a confirmed count of 2, the transfer announces 3 and begins with record
    // 3. The smaller of the two is taken so that a count beyond the records announces 0 and not a
    // negative number.
    m_firstServed = std::min(confirmedRecords(), recordCount());
    m_nextRecord = m_firstServed;
    threadedWriting = m_threadedWriting;
    return recordCount() - m_firstServed;
}

// Returns true with the last record. m_nextRecord moves on before a simulated record error is
// thrown, so a host that continues after the error gets the following record and not the same one
// again.
bool TTestTerminalAPI::receiveOfHistoryRecord(QString &inTerminalID, QString &keyID, QString &operationID,
                                              TDateTime *timeStamp, bool &afterErrorCanContinue)
{
    enter("receiveOfHistoryRecord");
    // m_nextRecord + 1 is the record about to be taken: with FailRecordsFrom at 3, records 1 and 2
    // arrive and each later call throws. The test stands before the one for the end of the
    // records, so calls past the last record fail the same way.
    if (m_failRecordsFrom > 0 && m_nextRecord + 1 >= m_failRecordsFrom) {
        const int n = ++m_nextRecord;
        afterErrorCanContinue = m_continueAfterError;
        throw TAbstractTerminalAPIException(QStringLiteral("Simulovaná chyba záznamu %1!").arg(n));
    }
    if (m_nextRecord >= recordCount())
        return TAbstractTerminalAPI::receiveOfHistoryRecord(inTerminalID, keyID, operationID, timeStamp,
                                                            afterErrorCanContinue);
    // Asking for a record confirms those before it. If the transfer starts after record 2, the
    // first call hands out 3 and confirms nothing; the second writes 3 to the confirm file and
    // hands out 4.
    if (m_forgetOnNext && m_nextRecord > m_firstServed)
        confirm(m_nextRecord);
    const int n = ++m_nextRecord;
    // Holds up this one record until the test creates the file. When the time runs out the record
    // goes out all the same, without an error.
    if (n == m_recordWaiting) {
        QDeadlineTimer deadline(qint64(m_recordWaitSeconds) * 1000);
        while (!QFile::exists(m_recordWaitsFor) && !deadline.hasExpired())
            QThread::msleep(1);
    }
    // Unlike FailRecordsFrom this hits a single record; whether the host may go on is for the
    // ContinueAfterError parameter to say.
    if (n == m_failRecord) {
        afterErrorCanContinue = m_continueAfterError;
        throw TAbstractTerminalAPIException(QStringLiteral("Simulovaná chyba záznamu %1!").arg(n));
    }
    // The parts are terminal, key, operation and time; a missing text part is empty, and a time
    // that is no number becomes 0.
    const QStringList fields = recordFields(n);
    inTerminalID = fields.value(0);
    keyID = fields.value(1);
    operationID = fields.value(2);
    *timeStamp = fields.value(3).toDouble();
    afterErrorCanContinue = true;
    return n >= recordCount();
}

// Confirms all records taken, those that failed included, as they were counted too. When enter()
// throws, the confirm file keeps its former count, and the next transfer starts from there.
void TTestTerminalAPI::endHistoryReceiving()
{
    enter("endHistoryReceiving");
    confirm(m_nextRecord);
}

driver::THistoryRedelivery TTestTerminalAPI::historyRedelivery()
{
    // Not in the journal: a host asks it beside the calls the tests count.
    return m_forgetOnNext ? driver::THistoryRedelivery::LastTaken : driver::THistoryRedelivery::WholeTransfer;
}

// Replaces the file's content with the count from the very first record on, not that of this
// transfer, which is the form confirmedRecords() reads. Without a file name nothing is kept, and
// each transfer begins at record 1.
void TTestTerminalAPI::confirm(int records)
{
    if (m_confirmFile.isEmpty())
        return;
    QFile file(m_confirmFile);
    // Thrown so that the host learns of the failure instead of taking the records for confirmed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(QByteArray::number(records)) < 0)
        throw TAbstractTerminalAPIException(QStringLiteral("Potvrzení záznamů nelze zapsat: %1").arg(m_confirmFile));
}

} // namespace kvorix::testkit

// Stands outside the namespaces, so the class is named in full.
KVORIX_DRIVER_TERMINAL_CLASS(kvorix::testkit::TTestTerminalAPI)
