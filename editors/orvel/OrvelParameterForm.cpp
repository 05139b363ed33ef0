/*
 * Moves terminal parameters between a parameter list and the values of the dialog, with one table
 * driving both directions. load and store walk kParameters in order and switch on the kind of each
 * entry, so a row decides how its key is read, defaulted, checked and written. Plain texts, flags
 * and list positions are kept by key through the base form, while mapping rows, masks and time
 * grids sit in members of this class. load puts defaults in place of missing values and leaves
 * most checking to store, which throws ParameterFieldError for a number or date it cannot accept.
 */
#include "OrvelParameterForm.h"

#include "CommaText.h"
#include "ConvertErrorText.h"
#include "GStrUtil.h"
#include "TAbstractTerminalAPI.h"
#include "TTerminalParameters.h"

namespace kvorix::editors::orvel {

using Kind = OrvelParameter::Kind;

namespace {

// The driver's date reader, so that a date is accepted here exactly when the
// driver reads it.
struct DriverReader : driver::TAbstractTerminalAPI {
    using TAbstractTerminalAPI::GetDateTimeParam;
};

// The row order is the order of the written list. Keys and missing texts are read as Latin-1,
// error names as UTF-8, so only error names may hold other characters. The names of the two time
// lists carry %1 for the relay or door number.
const QList<OrvelParameter> kParameters = {
    {"Comm timeout", Kind::Number, 5000, 0, "Komunikační timeout", ""},
    {"Comm attempts", Kind::Number, 5, 0, "Počet pokusů", ""},
    {"Online", Kind::Flag, 0, 0, "", ""},
    {"Online server IP", Kind::Trimmed, 0, 0, "", ""},
    {"Online UDP port", Kind::Number, 12348, 0, "UDP port n-line serveru", ""},
    {"Online max comm attempts", Kind::Number, 3, 0, "Max. počet pokusů o komunikaci", ""},
    {"Online comm timeout", Kind::Number, 200, 0, "Timeout 1 pokusu o komunikaci", ""},
    {"Online total timeout", Kind::Number, 9, 0, "Celkový timeout všech pokusů o komunikaci", ""},
    {"Online connection alive test interval", Kind::Number, 5, 0, "Interval testování spojení se serverem", ""},
    {"Online reconnect interval", Kind::Number, 2, 0, "Interval obnovení spojení se serverem", ""},
    {"Tarnik id format", Kind::Flag, 0, 0, "", ""},
    {"Language", Kind::Index, 1, 3, "", ""},
    {"Sounded keyboard", Kind::Flag, 1, 0, "", ""},
    {"Preset event type", Kind::Index, 2, 3, "", ""},
    {"Lock1 time", Kind::Number, 3, 0, "Čas sepnutí 1. relé", ""},
    {"Lock2 time", Kind::Number, 3, 0, "Čas sepnutí 2. relé", ""},
    {"Scan display time", Kind::Number, 20, 0, "Čas zobrazení informací na terminálu", ""},
    {"Date time of time change", Kind::DateTime, 0, 0, "Datum a čas posunu času", ""},
    {"Time change backwards", Kind::Backwards, 0, 0, "", ""},
    {"Checking", Kind::Number, 0, 0, "Kontrola osob", ""},
    {"Retry comm with reader delay", Kind::Number, 10, 0,
     "Prodleva mezi pokusy o komunikaci se čtečkou která přestala komunikovat", ""},
    {"Required num of changed inputs", Kind::Number, 50, 0,
     "Požadovaný počet spojitě načtených hodnot vstupu pro změnu stavu", ""},
    {"Event relay mapping", Kind::Mapping, 0, 0, "Mapování interních událostí na spínaní relé", ""},
    {"Lock for button", Kind::Index, 0, 3, "", ""},
    {"Button1 relay mask", Kind::Mask, 0, 0, "", ""},
    {"Button2 relay mask", Kind::Mask, 0, 0, "", ""},
    {"Rec push button", Kind::Flag, 0, 0, "", ""},
    {"Rec release button", Kind::Flag, 0, 0, "", ""},
    {"Rec open time zone", Kind::Flag, 0, 0, "", ""},
    {"Rec close time zone", Kind::Flag, 0, 0, "", ""},
    {"Rec open relay by pc", Kind::Flag, 0, 0, "", ""},
    {"Rec close relay by pc", Kind::Flag, 0, 0, "", ""},
    {"Rec open box", Kind::Flag, 0, 0, "", ""},
    {"Rec close box", Kind::Flag, 0, 0, "", ""},
    {"Rec reset net params", Kind::Flag, 0, 0, "", ""},
    {"Rec terminal reset", Kind::Flag, 0, 0, "", ""},
    {"Checked door lock", Kind::DoorLock, 0, 2, "", ""},
    {"Rec open door violent", Kind::Flag, 0, 0, "", ""},
    {"Rec close door violent", Kind::Flag, 0, 0, "", ""},
    {"Rec open door by card", Kind::Flag, 0, 0, "", ""},
    {"Rec close door by card", Kind::Flag, 0, 0, "", ""},
    {"Rec expired open door max time", Kind::Flag, 0, 0, "", ""},
    {"Rec close after max time", Kind::Flag, 0, 0, "", ""},
    {"Openning door max time", Kind::Number, 10, 0, "Doba pro hlídání neuzavření dveří", ""},
    {"Rec open button", Kind::Flag, 0, 0, "", ""},
    {"Rec close button", Kind::Flag, 0, 0, "", ""},
    {"Rec open door permenent", Kind::Flag, 0, 0, "", ""},
    {"Rec close door permenent", Kind::Flag, 0, 0, "", ""},
    {"Rec open door by pc", Kind::Flag, 0, 0, "", ""},
    {"Rec close door by pc", Kind::Flag, 0, 0, "", ""},
    {"Relay times", Kind::RelayTimes, 0, 0, "Čas sepnutí relé č. %1", ""},
    {"Open door max times", Kind::DoorTimes, 0, 0, "Doba pro hlídání neuzavření dveří č. %1", ""},
    {"Use conditional events", Kind::Flag, 0, 0, "", ""},
    {"Min ce signal time", Kind::Number, 5, 0, "Minimální čas aktivního vstupu pro povolení operace", ""},
    {"Max ce time after signal", Kind::Number, 40, 0, "Maximální čas povolení operace po deaktivaci vstupu", ""},
    {"Conditional event message", Kind::Text, 0, 0, "", ""},
    {"Conditional event mask", Kind::Mask, 0, 0, "", ""},
    {"Maintenance ip", Kind::Trimmed, 0, 0, "", "192.168.0.7"},
    {"Maintenance port", Kind::Trimmed, 0, 0, "", "12346"},
    {"Maintenance netmask", Kind::Trimmed, 0, 0, "", "255.255.255.0"},
    {"Maintenance gateway", Kind::Trimmed, 0, 0, "", "1.0.0.0"},
    {"Maintenance connection test delay", Kind::Trimmed, 0, 0, "", "0"},
};

QString keyOf(const OrvelParameter &p) { return QString::fromLatin1(p.key); }

QString numberFailure(const QString &errorName) { return QStringLiteral("Chybně zadaný parametr: ") + errorName + u'!'; }

// The grids' value when a cell holds none: five seconds for a relay, none for
// a door.
constexpr int relayTimeFallback = 5;
constexpr int doorTimeFallback = 0;

// The n-th ";"-separated word as a number; the fallback when missing or none.
QString listCell(const QString &list, int n, int fallback)
{
    // Words count from 1. In "12;x" relay 1 reads 12 and relay 2, not a number, reads the fallback
    // 5. A number above 255 is kept here as it is; byteCell refuses it when the form is stored.
    const QString word = ExtractWord(n, list, charSet(u";"));
    bool ok = false;
    const int value = word.trimmed().toInt(&ok);
    return QString::number(ok ? value : fallback);
}

// A cell of a byte the driver sends: empty reads as the fallback.
int byteCell(const QString &key, const QString &errorName, const QString &cell, int fallback = 0)
{
    const QString trimmed = cell.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    try {
        const int value = parseInteger(trimmed);
        // Thrown inside the try so that the handler below gives a range error the same field key
        // and parameter name as a parse error.
        if (value < 0 || value > 255)
            throw EConvertError(QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (0 - 255) !"));
        return value;
    } catch (const std::exception &e) {
        throw ParameterFieldError(key, withCause(numberFailure(errorName), e));
    }
}

} // namespace

const QList<OrvelParameter> &OrvelParameterForm::parameters() { return kParameters; }

// Names a single cell, so a failure can point at it rather than at the whole list: relay 3 gives
// "Relay times#3".
QString relayTimeKey(int relay) { return OrvelKey::RelayTimes + u'#' + QString::number(relay); }
QString doorTimeKey(int door) { return OrvelKey::OpenDoorMaxTimes + u'#' + QString::number(door); }

void OrvelParameterForm::load(const ParameterList &params)
{
    for (const OrvelParameter &p : kParameters) {
        const QString key = keyOf(p);
        const QString value = params.value(key);
        switch (p.kind) {
        // Only a blank value gets the default. Other text is shown unchanged, even when it is no
        // number, and is checked in store.
        case Kind::Number: setText(key, value.trimmed().isEmpty() ? QString::number(p.missing) : value); break;
        // A value that is neither a yes word nor a no word takes the default of the table.
        case Kind::Flag: setFlag(key, isYesWord(value) || (!isNoWord(value) && p.missing != 0)); break;
        case Kind::Index: {
            const int index = integerOr(value, p.missing);
            // Positions count from 0: "Language" has 3 items, so 0 to 2 are kept and 3 falls back
            // to its default 1.
            setIndex(key, index >= 0 && index < p.items ? index : p.missing);
            break;
        }
        case Kind::DoorLock: {
            // This parameter counts from 1 but the list from 0, so 2 selects position 1; a value
            // outside 1 to 2 selects position 0. store adds the 1 back.
            const int lock = integerOr(value, 1);
            setIndex(key, lock >= 1 && lock <= p.items ? lock - 1 : 0);
            break;
        }
        case Kind::Text: setText(key, value); break;
        case Kind::Trimmed:
        case Kind::DateTime: {
            const QString trimmed = value.trimmed();
            setText(key, trimmed.isEmpty() ? QString::fromLatin1(p.missingText) : trimmed);
            break;
        }
        // Unlike the other flags this one is trimmed first and has no default: whatever is not a
        // yes word clears it.
        case Kind::Backwards: setFlag(key, isYesWord(value.trimmed())); break;
        case Kind::Mapping: {
            // Rows are appended below, so a second load would add to the old ones without this.
            mappingRows.clear();
            for (const QString &item : fromCommaText(value)) {
                QStringList cells;
                for (int k = 1; k <= mappingColumns; ++k) {
                    const QString cell = ExtractWord(k, item, charSet(u";"));
                    // "-" marks an empty cell and keeps the later cells in their columns:
                    // "1;-;3;-" becomes 1, empty, 3, empty. store writes the same mark back.
                    cells << (cell == QLatin1String("-") ? QString() : cell);
                }
                mappingRows << cells;
            }
            break;
        }
        case Kind::Mask: {
            const std::int32_t mask = integerOr(value, 0);
            // Any mask key other than the two buttons ends in conditionalEventMask, here and in
            // store, so a further mask row in the table needs its own branch in both.
            if (key == OrvelKey::Button1RelayMask)
                button1Mask = mask;
            else if (key == OrvelKey::Button2RelayMask)
                button2Mask = mask;
            else
                conditionalEventMask = mask;
            break;
        }
        case Kind::RelayTimes:
            for (int n = 0; n < relayCount; ++n)
                relayTimes[static_cast<size_t>(n)] = listCell(value, n + 1, relayTimeFallback);
            break;
        case Kind::DoorTimes:
            for (int n = 0; n < doorCount; ++n)
                doorTimes[static_cast<size_t>(n)] = listCell(value, n + 1, doorTimeFallback);
            break;
        }
    }
}

ParameterList OrvelParameterForm::store() const
{
    // Built locally and returned only at the end, so a field that throws leaves the caller with no
    // half-filled list.
    ParameterList params;
    for (const OrvelParameter &p : kParameters) {
        const QString key = keyOf(p);
        const QString errorName = QString::fromUtf8(p.errorName);
        switch (p.kind) {
        case Kind::Number: {
            const QString trimmed = text(key).trimmed();
            // A blank field is written as the default without a bounds check, so an empty "Comm
            // timeout" gives 5000.
            int value = p.missing;
            if (!trimmed.isEmpty()) {
                try {
                    value = parseInteger(trimmed);
                    const kvorix::orvel::TNumberParameter *bounds = kvorix::orvel::numberParameter(key);
                    // A bound of -1 means no limit on that side, and a null pointer means the key
                    // has no bounds at all. In the message an open side stays empty.
                    if (bounds && ((bounds->min != -1 && value < bounds->min) || (bounds->max != -1 && value > bounds->max))) {
                        throw EConvertError(QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (%1 - %2) !")
                                                .arg(bounds->min == -1 ? QString() : QString::number(bounds->min),
                                                     bounds->max == -1 ? QString() : QString::number(bounds->max)));
                    }
                } catch (const std::exception &e) {
                    throw ParameterFieldError(key, withCause(numberFailure(errorName), e));
                }
            }
            params.add(key, QString::number(value));
            break;
        }
        case Kind::Flag:
        case Kind::Backwards: params.addFlag(key, flag(key)); break;
        case Kind::Index: {
            const int i = index(key);
            // A position outside the list is replaced by the same default that load uses.
            params.add(key, QString::number(i >= 0 && i < p.items ? i : p.missing));
            break;
        }
        // A negative position counts as the first item, so the written number is at least 1.
        case Kind::DoorLock: params.add(key, QString::number(std::max(0, index(key)) + 1)); break;
        case Kind::Text: params.add(key, text(key)); break;
        case Kind::Trimmed: params.add(key, text(key).trimmed()); break;
        case Kind::DateTime: {
            const QString trimmed = text(key).trimmed();
            // An empty date leaves its key out of the list altogether; the other kinds write their
            // key even when the value is empty.
            if (trimmed.isEmpty())
                break;
            // Checked as the driver reads it, written as typed.
            try {
                // Called only for the exception it raises on an unreadable date; the result is
                // dropped. The text is passed as a one-entry list in "key=value" form.
                DriverReader::GetDateTimeParam(key, {key + u'=' + trimmed}, 0);
            } catch (const TGException &) {
                throw ParameterFieldError(
                    key, QStringLiteral("Chybně zadán parametr: \"%1\"!\r").arg(errorName) + notDateTimeText(trimmed));
            }
            params.add(key, trimmed);
            break;
        }
        case Kind::Mapping: {
            QStringList items;
            for (int row = 0; row < mappingRows.size(); ++row) {
                QStringList cells;
                bool any = false;
                for (int k = 0; k < mappingColumns; ++k) {
                    // A row may hold fewer than four cells; the missing ones count as empty.
                    const QString cell = k < mappingRows[row].size() ? mappingRows[row][k].trimmed() : QString();
                    if (!cell.isEmpty()) {
                        // Only the check matters here: the returned number is ignored and the cell
                        // is written as its trimmed text.
                        byteCell(key, errorName, cell);
                        any = true;
                    }
                    cells << (cell.isEmpty() ? QStringLiteral("-") : cell);
                }
                // Rows without a filled cell are dropped, so the rows after them move up at the
                // next load.
                if (any)
                    items << cells.join(u';');
            }
            params.add(key, toCommaText(items));
            break;
        }
        case Kind::Mask: {
            const std::int32_t mask = key == OrvelKey::Button1RelayMask   ? button1Mask
                                      : key == OrvelKey::Button2RelayMask ? button2Mask
                                                                          : conditionalEventMask;
            params.add(key, QString::number(mask));
            break;
        }
        case Kind::RelayTimes:
        case Kind::DoorTimes: {
            // Both time lists share this branch; the flag selects the array, its length, the cell
            // key and the fallback.
            const bool relays = p.kind == Kind::RelayTimes;
            QStringList values;
            for (int n = 0; n < (relays ? relayCount : doorCount); ++n) {
                const QString &cell = relays ? relayTimes[static_cast<size_t>(n)] : doorTimes[static_cast<size_t>(n)];
                // Each position is written, because the place in the list tells which relay or
                // door a number belongs to. An empty relay cell becomes 5 and an empty door cell
                // 0. The failure carries the key and number of the cell, counted from 1.
                values << QString::number(byteCell(relays ? relayTimeKey(n + 1) : doorTimeKey(n + 1),
                                                   errorName.arg(n + 1), cell,
                                                   relays ? relayTimeFallback : doorTimeFallback));
            }
            params.add(key, values.join(u';'));
            break;
        }
        }
    }
    return params;
}

} // namespace kvorix::editors::orvel
