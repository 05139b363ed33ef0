/*
 * Gives each terminal operation its fallback behaviour and turns driver-parameter text into typed
 * values. By default an operation does nothing or answers that it is unsupported, except that the
 * connection test answers a text and the reads of a card number and of a template throw.
 * beginCommunication stores the reason and connection string for the family to read until
 * endCommunication resets them. The typed readers work on lines as splitParams cuts them, look a
 * name up through paramValue and convert the text; the integer and date readers report a failure
 * as an exception that names the parameter.
 */
#include "TAbstractTerminalAPI.h"

#include "ConvertErrorText.h"


namespace kvorix::driver {

TAbstractTerminalAPI::TAbstractTerminalAPI(const QString &terminalID, TGConfigurationContainer &settings)
    : m_terminalID(terminalID), m_settings(std::make_unique<TTerminalSettings>(settings))
{
}

TAbstractTerminalAPI::~TAbstractTerminalAPI() = default;

QString TAbstractTerminalAPI::getDeafutParams() { return {}; }
QString TAbstractTerminalAPI::getSupportedTypeCodeList() { return {}; }
TTerminalWays TAbstractTerminalAPI::terminalWays(const QString &, const QString &) { return {}; }
// Type 0 matches no branch of getSupportedCommParams, so a family that overrides neither offers no
// connection fields.
QString TAbstractTerminalAPI::getSupportedCommTypes(const QString &) { return QStringLiteral("0"); }

QString TAbstractTerminalAPI::getSupportedCommParams(const QString &, int commType)
{
    // Field codes: 0 host, 1 port, 2 COM port, 3 parity, 4 baud rate.
    if (commType == 1)
        return QStringLiteral("0;1");
    // Both types share the serial-line fields: COM port, parity and baud rate.
    if (commType == 2 || commType == 3)
        return QStringLiteral("2;3;4");
    // Type 0 and unknown types have no fields; that is an empty answer, not an error.
    return {};
}

// The two fields are private and set only here, so an override must call this one, or reason() and
// connectionString() keep their earlier values.
void TAbstractTerminalAPI::beginCommunication(int reason, const QString &connectionString)
{
    m_reason = reason;
    m_connectionString = connectionString;
}

// Returns both fields to their state in a new object. A stop request is not cleared here, so it
// outlives the communication.
void TAbstractTerminalAPI::endCommunication()
{
    m_reason = 0;
    m_connectionString.clear();
}

// The refusal arrives as an ordinary result text, not as an exception, so a caller cannot tell it
// from a real test by the control flow.
void TAbstractTerminalAPI::testOfConnection(QString &result)
{
    result = QStringLiteral("Terminál nepodporuje test spojení!");
}

// Answers true with every output emptied, so nothing the caller left in its variables can pass for
// an answer of the terminal.
bool TAbstractTerminalAPI::infoTest(QString &text1, QString &text2, QString &text3, int &value1, int &value2,
                                    int &value3, int &value4)
{
    text1.clear();
    text2.clear();
    text3.clear();
    value1 = value2 = value3 = value4 = 0;
    return true;
}

// The output is cleared before the throw, so a caller that catches the exception does not go on
// with an old card number. readCurrentKeyIDSupported lets it ask beforehand.
void TAbstractTerminalAPI::readCurrentKeyID(int, bool, QString &keyID)
{
    keyID.clear();
    throw TAbstractTerminalAPIException(
        QStringLiteral("Funkce čtení čísla naposledy načteného ID média není terminálem podporována!"));
}

bool TAbstractTerminalAPI::readCurrentKeyIDSupported() { return false; }

THistoryRedelivery TAbstractTerminalAPI::historyRedelivery() { return THistoryRedelivery::WholeTransfer; }
bool TAbstractTerminalAPI::historyRecordKept() { return false; }
void TAbstractTerminalAPI::historyRecordOrigin(QString &mail, int &copy)
{
    mail.clear();
    copy = 0;
}

// Buffer and size stay untouched; the exception is the whole answer.
void TAbstractTerminalAPI::readCurrentTemplate(void *, std::int32_t *)
{
    throw TAbstractTerminalAPIException(
        QStringLiteral("Funkce čtení aktuální biometrické šablony není terminálem podporována!"));
}

void TAbstractTerminalAPI::sendCurrentDateTime(TDateTime) {}
void TAbstractTerminalAPI::sendTerminalSetting(const QString &) {}
bool TAbstractTerminalAPI::operationsAreSupported() { return false; }
void TAbstractTerminalAPI::beginOfOperationsSending(int) {}
void TAbstractTerminalAPI::sendOperation(const QString &, const QString &, int, bool) {}
void TAbstractTerminalAPI::endOfOperationsSending() {}
bool TAbstractTerminalAPI::defaultOperationTimesAreSupported() { return false; }
void TAbstractTerminalAPI::beginOfDefaultOperationTimesSending(int) {}
void TAbstractTerminalAPI::sendDefaultOperationTime(const QString &, TDateTime, TDateTime, int, bool) {}
void TAbstractTerminalAPI::endOfDefaultOperationTimesSending() {}

// The flags are set even though the answer is no, so a caller that reads them regardless finds no
// demands. The saldo and template queries below do the same, each without the flag for the very
// data it asks about.
bool TAbstractTerminalAPI::userInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime,
                                                        bool &saldoRequired, bool &templateRequired,
                                                        bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = saldoRequired = templateRequired = accessPlansRequired =
        addUsersFromSubterminals = false;
    return false;
}

bool TAbstractTerminalAPI::unlockRestrictionInformaitonsAreSupported(bool &onlyUsersWithAccAccordingToCurrTime,
                                                                     bool &saldoRequired, bool &templateRequired,
                                                                     bool &accessPlansRequired,
                                                                     bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = saldoRequired = templateRequired = accessPlansRequired =
        addUsersFromSubterminals = false;
    return false;
}

bool TAbstractTerminalAPI::saldoIsSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &templateRequired,
                                            bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = templateRequired = accessPlansRequired = addUsersFromSubterminals = false;
    return false;
}

bool TAbstractTerminalAPI::templatesAreSupported(bool &onlyUsersWithAccAccordingToCurrTime, bool &saldoRequired,
                                                 bool &accessPlansRequired, bool &addUsersFromSubterminals)
{
    onlyUsersWithAccAccordingToCurrTime = saldoRequired = accessPlansRequired = addUsersFromSubterminals = false;
    return false;
}

void TAbstractTerminalAPI::beginOfUserInfoSending(int, int) {}
void TAbstractTerminalAPI::sendUserInfo(const QString &, const QString &, const QString &, const QString &,
                                        const QString &, int, int, bool, const QString &, double, const QString &,
                                        const void *, int, bool)
{
}
void TAbstractTerminalAPI::endOfUserInfoSending() {}
// The count is left as the caller passed it, so it has a meaning only after an answer of true.
bool TAbstractTerminalAPI::userListKept(int &) { return false; }
void TAbstractTerminalAPI::beginOfAccessPlansSending(int) {}
void TAbstractTerminalAPI::sendAccessPlan(int, TDateTime, TDateTime, int, int, bool) {}
void TAbstractTerminalAPI::endOfAccessPlansSending() {}
bool TAbstractTerminalAPI::permanentRelayClosuresSupported() { return false; }
void TAbstractTerminalAPI::beginOfPermanentRelayClosureSending(int) {}
void TAbstractTerminalAPI::sendPermanentRelayClosure(int, TDateTime, TDateTime, int, bool) {}
void TAbstractTerminalAPI::endOfPermanentRelayClosureSending() {}
bool TAbstractTerminalAPI::LOGMessagesSupported() { return false; }

// Announces no messages and sets the flag, so the caller never reads an uninitialised value.
int TAbstractTerminalAPI::beginLOGMessagesReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    return 0;
}

// True means the last message, so a loop that reads until the last one stops after a single call;
// false would keep it running. The texts are not written.
bool TAbstractTerminalAPI::receiveLOGMessage(QString &, QString &, QString &, QString &) { return true; }
void TAbstractTerminalAPI::endLOGMessagesReceiving() {}
bool TAbstractTerminalAPI::historyReceivingSupported() { return false; }

int TAbstractTerminalAPI::beginHistoryReceiving(bool &threadedWriting)
{
    threadedWriting = false;
    return 0;
}

// As with the messages, true ends a reading loop at once. Neither the time stamp nor
// afterErrorCanContinue is written, so they hold what the caller put there.
bool TAbstractTerminalAPI::receiveOfHistoryRecord(QString &, QString &, QString &, TDateTime *, bool &)
{
    return true;
}

void TAbstractTerminalAPI::endHistoryReceiving() {}

// ---- driver-parameter text -------------------------------------------------

QStringList TAbstractTerminalAPI::splitParams(const QString &params)
{
    // By hand: a regular expression gives up on text that is no valid UTF-16
    // (a lone surrogate) and would leave it all one line.
    QStringList lines;
    // Index of the first character of the line being gathered.
    qsizetype start = 0;
    const qsizetype size = params.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = params.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        // The break itself is left out, and an empty line between two breaks is kept as an empty
        // entry.
        lines << params.mid(start, i - start);
        // CR LF counts as one break. In "A=1\r\nB=2" the CR at 3 ends "A=1", the LF at 4 is
        // skipped and the next line starts at 5; without the skip an empty line would come between
        // them.
        if (c == u'\r' && i + 1 < size && params.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // The rest after the last break, which is the whole text when there was none.
    lines << params.mid(start);
    // Drops the empty rest that a closing break or an empty text leaves. Only one entry goes:
    // "A\n\n" still gives "A" and an empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A null answer means the name is missing, an empty one that it stands there without a value.
// Names are compared untrimmed, so "Port =1" does not match "Port".
QString TAbstractTerminalAPI::paramValue(const QString &name, const QStringList &lines)
{
    for (const QString &line : lines) {
        // The first equals sign divides name from value, so "Key=a=b" gives "a=b". Lines without
        // one are passed over.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            QString value = line.mid(eq + 1);
            // Keeps a line such as "Name=" distinct from a missing name, which answers null.
            if (value.isNull())
                value = QLatin1String("");
            return value;
        }
    }
    return {};
}

namespace {

QString badParameter(const QString &name)
{
    return QStringLiteral("Chybně zadán parametr: \"%1\"!").arg(name);
}

// Strictly decimal: empty text, "0x10" and a number too large for an int all throw.
int toInteger(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw EConvertError(notIntegerText(text));
    return value;
}

// Expects day.month.year, so "5.3.2024" is 5 March 2024. Parts after the third are ignored.
TDateTime parseDate(const QString &text)
{
    const QStringList parts = text.split(u'.');
    // A missing part becomes an empty text, which toInteger refuses; "5.3" therefore fails at the
    // year instead of reading past the list.
    auto part = [&](int i) { return toInteger(i < parts.size() ? parts.at(i) : QString()); };
    const int day = part(0), month = part(1), year = part(2);
    return EncodeDate(year, month, day);
}

// Expects hours:minutes. Later parts are not read, so "7:30:45" gives 7:30, while "7" alone fails
// for want of minutes.
TDateTime parseTime(const QString &text)
{
    const QStringList parts = text.split(u':');
    auto part = [&](int i) { return toInteger(i < parts.size() ? parts.at(i) : QString()); };
    const int hours = part(0), minutes = part(1);
    return EncodeTime(hours, minutes, 0, 0);
}

// A TGException hands over its QString message directly; other exceptions only have the bytes of
// what(), taken as text in the local encoding.
QString messageOf(const std::exception &e)
{
    if (auto *g = dynamic_cast<const TGException *>(&e))
        return g->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Since -1 stands for no bound, it cannot serve as a real limit: with min -1 a value of -5 passes.
int TAbstractTerminalAPI::GetIntParam(const QString &name, const QStringList &lines, int defaultValue, int min,
                                      int max)
{
    try {
        const QString text = paramValue(name, lines);
        // The default goes through the range check as well: a default of 0 with min 1 throws when
        // the parameter is missing or empty.
        const int value = text.isEmpty() ? defaultValue : toInteger(text);
        if ((min != -1 && value < min) || (max != -1 && value > max)) {
            // Thrown inside the try, so that the handler below puts the parameter's name before
            // it. An open bound shows as a blank, as in "(1 - )".
            throw TAbstractTerminalAPIException(
                QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (%1 - %2) !")
                    .arg(min == -1 ? QString() : QString::number(min), max == -1 ? QString() : QString::number(max)));
        }
        return value;
    } catch (const std::exception &e) {
        throw TAbstractTerminalAPIException(badParameter(name) + u'\r' + messageOf(e));
    }
}

// The default applies only to a missing or empty value. Any other text outside the accepted words
// is false, so "NO" gives false even when the default is true.
bool TAbstractTerminalAPI::GetBoolParam(const QString &name, const QStringList &lines, bool defaultValue)
{
    const QString text = paramValue(name, lines);
    if (text.isEmpty())
        return defaultValue;
    return text.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1String("ANO"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
}

TDateTime TAbstractTerminalAPI::GetDateTimeParam(const QString &name, const QStringList &lines,
                                                 TDateTime defaultValue)
{
    try {
        // Trimming makes a value of blanks count as empty, and so as the default.
        const QString text = paramValue(name, lines).trimmed();
        if (text.isEmpty())
            return defaultValue;
        // Several blanks between date and time do not matter. The text is not empty here, so at
        // least one part exists.
        const QStringList parts = text.split(u' ', Qt::SkipEmptyParts);
        // A date and a time are converted apart and added, as for "5.3.2024 7:30". Words after the
        // second are ignored.
        if (parts.size() >= 2)
            return parseDate(parts.at(0)) + parseTime(parts.at(1));
        // With a single part the colon decides: "7:30" is a time, "5.3.2024" a date.
        if (!parts.at(0).contains(u':'))
            return parseDate(parts.at(0));
        return parseTime(parts.at(0));
    } catch (const std::exception &e) {
        throw TAbstractTerminalAPIException(badParameter(name) + messageOf(e));
    }
}

} // namespace kvorix::driver
