/*
 * Turns the parameter text of a terminal into typed fields. load() splits the text once and looks
 * up each value by its name: numbers take their default and bounds from kNumberParameters, flags
 * take their default from the call, and texts are stored without a range check. The same table is
 * handed out through numberParameters() and numberParameter(), so other code can apply the same
 * limits. defaultText() is a list of its own, and its values are not always the defaults that
 * load() uses for a missing parameter.
 */
#include "TTerminalParameters.h"

#include "GStrUtil.h"
#include "OrvelCoding.h"
#include "TAbstractTerminalAPI.h"

#include <QStringList>

namespace kvorix::orvel {

namespace {

// The framework's parameter readers, so that the texts of a bad value are the
// same in every family.
struct ParamReader : driver::TAbstractTerminalAPI {
    using TAbstractTerminalAPI::GetBoolParam;
    using TAbstractTerminalAPI::GetDateTimeParam;
    using TAbstractTerminalAPI::GetIntParam;
};

// Since -1 is the mark for no bound, a real bound of -1 cannot be written in the table. The three
// masks carry it on both sides, which leaves them without a range.
constexpr int noBound = -1;

// Each number parameter: its default and its bounds, as load() reads it.
constexpr TNumberParameter kNumberParameters[] = {
    {"Comm timeout", 5000, 1, noBound},
    {"Comm attempts", 5, 1, noBound},
    {"Online UDP port", 12348, 1, noBound},
    {"Online max comm attempts", 3, 1, 250},
    {"Online comm timeout", 200, 0, 65535},
    {"Online total timeout", 9, 0, 255},
    {"Online connection alive test interval", 5, 1, 65535},
    {"Online reconnect interval", 2, 1, 65535},
    {"Language", 1, 0, 2},
    {"Preset event type", 2, 0, 2},
    {"Lock1 time", 3, 0, 255},
    {"Lock2 time", 3, 0, 255},
    {"Scan display time", 20, 1, 130},
    {"Checking", 0, 0, 255},
    {"Min ce signal time", 5, 0, 255},
    {"Max ce time after signal", 40, 0, 255},
    {"Conditional event mask", 0, noBound, noBound},
    {"Lock for button", 0, 0, 2},
    {"Button1 relay mask", 0, noBound, noBound},
    {"Button2 relay mask", 0, noBound, noBound},
    {"Checked door lock", 1, 1, 2},
    {"Openning door max time", 10, 1, 255},
    {"Required num of changed inputs", 50, 1, 255},
    {"Retry comm with reader delay", 10, 1, 255},
};

// Fills each of the N slots: listNumber counts items from 1, hence the + 1, and gives 0 past the
// end of the list. Items beyond N are ignored. Empty items are dropped by listItems, so "5;;7"
// gives 5, 7, 0 and so on; a slot that is to stay zero needs a written 0 to keep the later ones in
// place.
template <size_t N>
void readNumberList(const QString &text, std::array<int, N> &values)
{
    const QStringList items = listItems(text);
    for (size_t n = 0; n < N; ++n)
        values[n] = listNumber(items, static_cast<int>(n) + 1);
}

} // namespace

// The span views a constant table that lives as long as the program, so callers may keep it.
std::span<const TNumberParameter> numberParameters() { return kNumberParameters; }

// A linear search that ignores case, so "language" finds "Language". The pointer leads into the
// constant table and must not be freed.
const TNumberParameter *numberParameter(const QString &name)
{
    for (const TNumberParameter &p : kNumberParameters)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// These values differ from the table in places: "Comm attempts" is 3 here but 5 when the line is
// missing, and "Lock for button" is 1 here but 0 when missing. Some parameters that load() reads,
// such as "Checking" and the conditional event ones, are not listed, so a terminal that starts
// from this text gets their defaults from load().
QString TTerminalParameters::defaultText()
{
    static const char *const lines[] = {
        "IP address=",
        "UDP port=12346",
        "Comm timeout=5000",
        "Comm attempts=3",
        "Online=false",
        "Online server IP=",
        "Online UDP port=12348",
        "Online max comm attempts=3",
        "Online comm timeout=200",
        "Online total timeout=9",
        "Online connection alive test interval=5",
        "Online reconnect interval=2",
        "Language=1",
        "Sounded keyboard=true",
        "Preset event type=2",
        "Lock1 time=3",
        "Lock2 time=3",
        "Scan display time=20",
        "Date time of time change=",
        "Time change backwards=false",
        "Lock for button=1",
        "Rec open button=false",
        "Rec close button=false",
        "Rec open box=false",
        "Rec close box=false",
        "Checked door lock=1",
        "Rec open door violent=false",
        "Rec close door violent=false",
        "Rec open door by card=false",
        "Rec close door by card=false",
        "Rec expired open door max time=false",
        "Rec close after max time=false",
        "Openning door max time=10",
        "Rec open door permenent=false",
        "Rec close door permenent=false",
        "Rec open door by pc=false",
        "Rec close door by pc=false",
        "Rec push button=false",
        "Rec release button=false",
        "Rec open time zone=false",
        "Rec close time zone=false",
        "Rec open relay by pc=false",
        "Rec close relay by pc=false",
        "Rec reset net params=false",
        "Rec terminal reset=false",
        "Required num of changed inputs=50",
        "Relay times=",
        "Open door max times=",
    };
    QStringList text;
    for (const char *line : lines)
        text << QString::fromLatin1(line);
    // CR stands between the lines only; there is none after the last.
    return text.join(u'\r');
}

// The fields are assigned one after another, so when a bad value throws, those before it already
// hold the new values and those after it still hold the old ones. An object whose load() failed
// should not be used as a whole set.
void TTerminalParameters::load(const QString &text)
{
    using R = ParamReader;
    const QStringList lines = driver::TAbstractTerminalAPI::splitParams(text);
    // The name must have a row in kNumberParameters, as the result of the lookup is dereferenced
    // at once: a new number parameter needs its row before it is read here. For "Language" the row
    // gives 1 when missing and the bounds 0 to 2, so 3 is refused.
    auto number = [&](const char *name) {
        const TNumberParameter &p = *numberParameter(QString::fromLatin1(name));
        return R::GetIntParam(QString::fromLatin1(name), lines, p.missing, p.min, p.max);
    };
    // The default stands in each call, not in a table; it should agree with the initial value of
    // the field in the header. "Sounded keyboard" is the only flag that is on when missing.
    auto flag = [&](const char *name, bool missing) {
        return R::GetBoolParam(QString::fromLatin1(name), lines, missing);
    };
    auto value = [&](const char *name) {
        const QString v = driver::TAbstractTerminalAPI::paramValue(QString::fromLatin1(name), lines);
        return v.isNull() ? QString() : v;
    };

    // `IP address` and `UDP port` are the editor's: the line is the settings' Host and Port.
    commTimeout = number("Comm timeout");
    commAttempts = number("Comm attempts");
    tarnikIdFormat = flag("Tarnik id format", false);
    online = flag("Online", false);
    // Only this text goes through DelStartEndSpaces; the event message and the relay mapping are
    // stored as they were read.
    onlineServerIP = DelStartEndSpaces(value("Online server IP"));
    onlineUDPPort = number("Online UDP port");
    onlineMaxCommAttempts = number("Online max comm attempts");
    onlineCommTimeout = number("Online comm timeout");
    onlineTotalTimeout = number("Online total timeout");
    onlineConnectionAliveTestInterval = number("Online connection alive test interval");
    onlineReconnectInterval = number("Online reconnect interval");
    language = number("Language");
    soundedKeyboard = flag("Sounded keyboard", true);
    presetEventType = number("Preset event type");
    lock1Time = number("Lock1 time");
    lock2Time = number("Lock2 time");
    scanDisplayTime = number("Scan display time");
    // The 0 passed here matches the value the field has before any load.
    dateTimeOfTimeChange = R::GetDateTimeParam(QStringLiteral("Date time of time change"), lines, 0);
    timeChangeBackwards = flag("Time change backwards", false);
    checking = number("Checking");
    useConditionalEvents = flag("Use conditional events", false);
    minCeSignalTime = number("Min ce signal time");
    maxCeTimeAfterSignal = number("Max ce time after signal");
    conditionalEventMessage = value("Conditional event message");
    conditionalEventMask = number("Conditional event mask");
    lockForButton = number("Lock for button");
    button1RelayMask = number("Button1 relay mask");
    button2RelayMask = number("Button2 relay mask");
    eventRelayMapping = value("Event relay mapping");
    // From here on the "Rec" flags are off when missing, so a text that leaves them out asks for
    // none of these events to be recorded.
    recOpenButton = flag("Rec open button", false);
    recCloseButton = flag("Rec close button", false);
    recOpenBox = flag("Rec open box", false);
    recCloseBox = flag("Rec close box", false);
    // The bounds are 1 to 2, so 0 is refused here, while "Lock for button" accepts 0.
    checkedDoorLock = number("Checked door lock");
    recOpenDoorViolent = flag("Rec open door violent", false);
    recCloseDoorViolent = flag("Rec close door violent", false);
    recOpenDoorByCard = flag("Rec open door by card", false);
    recCloseDoorByCard = flag("Rec close door by card", false);
    recExpiredOpenDoorMaxTime = flag("Rec expired open door max time", false);
    recCloseAfterMaxTime = flag("Rec close after max time", false);
    // The spelling of this name, and of "permenent" below, is part of the key. It must stay the
    // same here, in the table and in defaultText(), or values in texts already written would be
    // read as missing.
    openningDoorMaxTime = number("Openning door max time");
    recOpenDoorPermenent = flag("Rec open door permenent", false);
    recCloseDoorPermenent = flag("Rec close door permenent", false);
    recOpenDoorByPc = flag("Rec open door by pc", false);
    recCloseDoorByPc = flag("Rec close door by pc", false);
    recPushButton = flag("Rec push button", false);
    recReleaseButton = flag("Rec release button", false);
    recOpenTimeZone = flag("Rec open time zone", false);
    recCloseTimeZone = flag("Rec close time zone", false);
    recOpenRelayByPc = flag("Rec open relay by pc", false);
    recCloseRelayByPc = flag("Rec close relay by pc", false);
    recResetNetParams = flag("Rec reset net params", false);
    recTerminalReset = flag("Rec terminal reset", false);
    requiredNumOfChangedInputs = number("Required num of changed inputs");
    // The array sizes set how many items are read, 32 here and 8 below. "10;20" gives 10, 20 and
    // thirty zeros. The bounds table does not apply to list items.
    readNumberList(value("Relay times"), relayTimes);
    readNumberList(value("Open door max times"), openDoorMaxTimes);
    retryCommWithReaderDelay = number("Retry comm with reader delay");
}

} // namespace kvorix::orvel
