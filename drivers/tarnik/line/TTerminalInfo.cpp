/*
 * Turns a terminal's parameter text into typed settings and rejects those that cannot work. load
 * settles the terminal type first, then reads each key through small converters that supply a
 * default for a blank value and wrap a failure in a message naming the key. The address check
 * closes each successful path, because it depends on both the type and the address. defaultParams
 * supplies the text that a new terminal starts from.
 */
#include "TTerminalInfo.h"

#include "ContainerValueText.h"
#include "TAbstractTerminalAPI.h"
#include "TarnikDateTimeText.h"
#include "TarnikTerminalType.h"

#include <functional>

namespace kvorix::tarnik {

namespace {

using driver::TAbstractTerminalAPI;

// The framework's parameter readers, for a record that is no terminal object.
struct ParamReader : TAbstractTerminalAPI {
    using TAbstractTerminalAPI::GetIntParam;
};

// Compares the whole value without regard to case and trims nothing itself.
bool isWord(const QString &value, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (value.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Text outside this list, such as "1" or a misspelt word, counts as no and raises no error.
bool yesWord(const QString &value) { return isWord(value, {"YES", "TRUE", "ANO"}); }

QString messageOf(const std::exception &e)
{
    // A TGException carries its text as a QString, which is taken directly; other exceptions offer
    // only what(), read in the local code page.
    if (auto *g = dynamic_cast<const TGException *>(&e))
        return g->message();
    return QString::fromLocal8Bit(e.what());
}

} // namespace

// Throws at the first bad value, and the fields read up to then keep their new values, so an
// object whose load failed should not be used. An empty type name leaves typeIndex as it was.
void TTerminalInfo::load(const QString &params, const QString &terminalType, const QString &controllingTerminalCode,
                         const QString &terminalID)
{
    if (!terminalType.isEmpty()) {
        const int index = typeIndexOfName(terminalType);
        if (index < 0) {
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chybně zadán parametr: 'Terminal type' pro terminál: '%1'!").arg(terminalID));
        }
        typeIndex = index;
    }
    master = controllingTerminalCode.isEmpty();

    const QStringList lines = TAbstractTerminalAPI::splitParams(params);
    // Without parameters the other fields keep their present values, yet the address must still be
    // valid unless the type is a reader head.
    if (lines.isEmpty()) {
        checkAddress(terminalID);
        return;
    }
    auto value = [&](const char *key) { return TAbstractTerminalAPI::paramValue(QLatin1String(key), lines); };

    // Conversions whose failure names the key and the terminal.
    auto terminalKey = [&](const char *key, const std::function<void(const QString &)> &read) {
        try {
            read(value(key));
        } catch (const std::exception &e) {
            // The three texts are put in by one arg call, so a percent sign in a key's error
            // message is not taken for a placeholder.
            throw TTarnikTerminalAPIException(QStringLiteral("Chybně zadán parametr: '%1' pro terminál: '%2'!\r%3")
                                                  .arg(QLatin1String(key), terminalID, messageOf(e)));
        }
    };
    // Conversions whose failure names the key alone.
    auto plainKey = [&](const char *key, const std::function<void(const QString &)> &read) {
        try {
            read(value(key));
        } catch (const std::exception &e) {
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chybně zadán parametr: \"%1\"!\r%2").arg(QLatin1String(key), messageOf(e)));
        }
    };
    // Builds a reader bound to one field. It holds a reference to that field and is run at once by
    // terminalKey or plainKey. Blank gives the default; other text must pass parseInteger.
    auto integer = [](int &field, int defaultValue) {
        return [&field, defaultValue](const QString &v) { field = v.isEmpty() ? defaultValue : parseInteger(v); };
    };
    auto timeOfDay = [](TDateTime &field) {
        return [&field](const QString &v) { field = v.isEmpty() ? 0 : parseTerminalTime(v); };
    };
    // Trimmed before the test, so a value of spaces alone also means 0, no time change set.
    auto dateTime = [](TDateTime &field) {
        return [&field](const QString &v) { field = v.trimmed().isEmpty() ? 0 : parseTerminalDateTime(v.trimmed()); };
    };

    resetConverter = yesWord(value("Reset tcp converter"));
    resetOnlyBeforeGenerating = yesWord(value("Reset only before generating"));
    terminalKey("Delay after converter reset", integer(converterResetDelay, 0));
    terminalKey("Address", [&](const QString &v) {
        if (!v.isEmpty()) {
            address = parseInteger(v);
            return;
        }
        // A blank address is the identifier's number; an identifier that is
        // none leaves the terminal without an address.
        bool ok = false;
        // Identifier "12" gives address 12 and "007" gives 7, while "T7" is no number and gives
        // -1. checkAddress then refuses -1 unless the terminal is a reader head.
        const int own = terminalID.toInt(&ok);
        address = ok ? own : -1;
    });
    terminalKey("Finger head address", integer(fingerHeadAddress, 1));
    terminalKey("Send record delay", integer(recordDelay, 100));
    terminalKey("Switch to receiving delay", integer(switchToReceivingDelay, 0));
    fingerRecordDelay = ParamReader::GetIntParam(QStringLiteral("Send to finger record delay"), lines, 100, 0, -1);
    suppressPins = yesWord(value("Suppress pins"));
    eventCodes = value("Event codes");
    terminalKey("Unlock time from", timeOfDay(unlockTimeFrom));
    terminalKey("Permanently closed relays", integer(permanentlyClosedRelays, 0));
    terminalKey("Summer time change date time", dateTime(summerTimeChange));
    terminalKey("Winter time change date time", dateTime(winterTimeChange));
    terminalKey("Unlock time to", timeOfDay(unlockTimeTo));
    terminalKey("Days of week", integer(daysOfWeek, 0));
    threadedHistoryWriting = yesWord(value("Threaded history writing"));
    // A reversed test: only one of the listed words keeps the command pauses. A blank value or "0"
    // turns them off.
    noCommandDelays = !isWord(value("No command delays"), {"NO", "NOT", "FALSE", "NE"});
    logFileName = value("Log file");
    keyIsSubstring = isWord(value("ID medium is substring of key"), {"ANO", "TRUE"});
    plainKey("First charecter index of ID medium", integer(keyFirstCharacter, 1));
    plainKey("Number of characters of ID medium", integer(keyLength, 20));
    keyPrefix = value("Add prefix to ID medium").trimmed();
    plainKey("Minimal template quality", integer(minimalTemplateQuality, 50));
    templateCoreDetection = yesWord(value("Template core detection"));
    showFingerprintImage = yesWord(value("Show finger print image"));
    // Has to come after the "Address" key, since the default taken from the identifier is checked
    // as well.
    checkAddress(terminalID);
}

void TTerminalInfo::checkAddress(const QString &terminalID) const
{
    // A reader head is never selected on its line.
    if (isReaderHead(typeIndex) || (address >= kMinAddress && address <= kMaxAddress))
        return;
    throw TTarnikTerminalAPIException(
        QStringLiteral("Chybně zadán parametr: 'Address' pro terminál: '%1'!\r").arg(terminalID)
        + (address == -1 ? QStringLiteral("Adresa terminálu není zadána. ") : QString())
        + QStringLiteral("Adresa terminálu na lince je číslo od %1 do %2.").arg(kMinAddress).arg(kMaxAddress));
}

// The blank "Address=" makes load take the address from the terminal's identifier. Keys that load
// reads but this list omits, such as "Suppress pins", are not offered here. Keep the numbers equal
// to the defaults in load, for example 100 for the record delay and 50 for the template quality.
QString TTerminalInfo::defaultParams()
{
    static const char *const lines[] = {
        "Reset tcp converter=false", "Reset only before generating=false", "Delay after converter reset=0",
        "Address=", "Send record delay=100", "Switch to receiving delay=0", "Event codes=", "Unlock time from=",
        "Unlock time to=", "Days of week=0", "Permanently closed relays=0", "Summer time change date time=",
        "Winter time change date time=", "Minimal template quality=50", "Template core detection=false",
        "Threaded history writing=false", "No command delays=0",
    };
    QStringList text;
    for (const char *line : lines)
        text << QLatin1String(line);
    return text.join(u'\r');
}

} // namespace kvorix::tarnik
