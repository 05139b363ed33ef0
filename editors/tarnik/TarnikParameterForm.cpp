/*
 * Converts between a parameter list and the form's texts and flags, driven by one table that gives
 * each key its kind, default, error text and number range. Loading walks the table and takes
 * values over without refusing them. Storing walks it in the same order, checks the range first,
 * then writes by kind, and stops at the first bad value with an error naming its key. The table's
 * order is therefore the order of the written text, and a key without a row is lost on the way
 * through.
 */
#include "TarnikParameterForm.h"

#include "TTerminalInfo.h"
#include "TarnikDateTimeText.h"

namespace kvorix::editors::tarnik {

namespace K = TarnikKey;

namespace {

// Each kind pairs a reading rule in load with a writing rule in store. Kinds without a case of
// their own in load keep the text as it was read, so blanks and mistakes in them are judged only
// when storing.
enum class Kind {
    Address,    // blank: nothing; else an integer, written in decimal
    Delay,      // trimmed; blank: the default
    Trimmed,    // trimmed; blank: nothing
    AsTyped,    // as it stands
    Flag,       // checked for TRUE, ANO, YES
    NoDelays,   // unchecked only for FALSE, NE, NOT, NO
    Time,       // a time of day, written hh:nn
    Days,       // seven boxes, written as their mask, always
    DateTime,   // a date and time, written trimmed as typed
    ReadTrimmed // read and written trimmed
};

// name refers to the constant in TarnikKey instead of copying it. defaultValue counts only for the
// Delay kind. error is a whole sentence for addresses, times and dates, but the bare field name
// for rows with a range, because checkRange puts it into delayError.
struct Key {
    const QString &name;
    Kind kind;
    const char *defaultValue;
    const char *error;
    // A number field: the values it takes (none when min > max).
    int min = 1;
    // The defaults 1 and 0 form an empty range, so a row without limits skips checkRange.
    int max = 0;
};

// Serves every row with a range, the relay mask and the template quality as well as the delays.
constexpr const char *delayError = "Chybně zadán parametr: \"%1\"!";

// In the order the dialog writes them.
const Key keys[] = {
    {K::Address, Kind::Address, "", "Chybně zadaná adresa terminálu!"},
    {K::FingerHeadAddress, Kind::Address, "", "Chybně zadaná adresa čtecí hlavy terminálu!"},
    {K::SendRecordDelay, Kind::Delay, "100", "Prodleva mezi odesíláním záznamů do term.", 0, 9999},
    {K::SendToFingerRecordDelay, Kind::Delay, "100", "Prodleva mezi odesíláním záznamů pro unifinger", 0, 9999},
    {K::ResetTcpConverter, Kind::Flag, "", ""},
    {K::ResetOnlyBeforeGenerating, Kind::Flag, "", ""},
    {K::SwitchToReceivingDelay, Kind::Delay, "0", "Prodleva před přepnutím na příjem", 0, 9999},
    {K::NoCommandDelays, Kind::NoDelays, "", ""},
    {K::DelayAfterConverterReset, Kind::Trimmed, "", "Prodleva po resetování převodníku", 0, 999999},
    {K::EventCodes, Kind::Trimmed, "", ""},
    {K::UnlockTimeFrom, Kind::Time, "", "Chybně zadaný: 'čas od' pro celkové časové okno spínání!"},
    {K::UnlockTimeTo, Kind::Time, "", "Chybně zadaný: 'čas do' pro celkové časové okno spínání!"},
    {K::DaysOfWeek, Kind::Days, "", ""},
    {K::PermanentlyClosedRelays, Kind::AsTyped, "", "Trvale sepnutá relé (bit. maska)", 0, 255},
    {K::SummerTimeChange, Kind::DateTime, "",
     "Chybně zadán parametr: \"Datum a čas přechodu na letní čas\"!"},
    {K::WinterTimeChange, Kind::DateTime, "", "Chybně zadán parametr: \"Datum a čas přechodu na zimní čas\"!"},
    {K::ThreadedHistoryWriting, Kind::Flag, "", ""},
    {K::SuppressPins, Kind::Flag, "", ""},
    {K::LogFile, Kind::AsTyped, "", ""},
    {K::IdMediumIsSubstring, Kind::Flag, "", ""},
    {K::IdMediumFirstCharacter, Kind::Trimmed, "", "Index počátku ID média v kódu", 1, 99},
    {K::IdMediumLength, Kind::Trimmed, "", "Počet znaků ID média v kódu", 1, 99},
    {K::IdMediumPrefix, Kind::ReadTrimmed, "", ""},
    {K::MinimalTemplateQuality, Kind::AsTyped, "", "Minimální požadovaná kvalita šablony", 0, 100},
    {K::TemplateCoreDetection, Kind::Flag, "", ""},
    {K::ShowFingerPrintImage, Kind::Flag, "", ""},
};

// Converts the field's text; a failure names the field and its cause.
template <class Convert>
auto converted(const Key &key, Convert &&convert) -> decltype(convert())
{
    // The parser knows only the text, not the field, so its exception is rethrown with the key and
    // the row's sentence in front of the cause.
    try {
        return convert();
    } catch (const std::exception &e) {
        throw ParameterFieldError(key.name, withCause(QString::fromUtf8(key.error), e));
    }
}

// A number field that is not blank must hold a number it takes.
void checkRange(const Key &key, const QString &value)
{
    // Blank passes here because its meaning depends on the kind: store turns a blank record delay
    // into 100, for instance.
    if (key.min <= key.max && !value.trimmed().isEmpty())
        checkedInteger(key.name, value, key.min, key.max, QString::fromUtf8(delayError).arg(QString::fromUtf8(key.error)));
}

} // namespace

// Gives names such as "Days of week#0", used only for flags inside the form; store folds the seven
// back into one mask under the plain key.
QString TarnikParameterForm::dayKey(int day) { return K::DaysOfWeek + u'#' + QString::number(day); }

// Sets every key of the table, a missing one from an empty value, so a second load leaves nothing
// behind from the first.
void TarnikParameterForm::load(const ParameterList &params)
{
    for (const Key &key : keys) {
        const QString value = params.value(key.name);
        switch (key.kind) {
        case Kind::Flag: setFlag(key.name, isYesWord(value)); break;
        // Tests for the negative words, so a missing key reads as on, the opposite of Flag.
        case Kind::NoDelays: setFlag(key.name, !isOneOfWords(value, {"FALSE", "NE", "NOT", "NO"})); break;
        case Kind::Days: {
            // Text that is no number gives 0, no day at all. Bits above the sixth are never looked
            // at, so 255 ticks seven boxes and is stored again as 127.
            const int mask = integerOr(value, 0);
            for (int day = 0; day < 7; ++day)
                setFlag(dayKey(day), (mask >> day) & 1);
            break;
        }
        case Kind::ReadTrimmed: setText(key.name, value.trimmed()); break;
        default: setText(key.name, value); break;
        }
    }
}

// Builds a local list and leaves the form untouched, so a failure halfway gives the caller no
// partial result.
ParameterList TarnikParameterForm::store() const
{
    ParameterList params;
    for (const Key &key : keys) {
        const QString value = text(key.name);
        const QString trimmed = value.trimmed();
        // Must come before the switch: the Delay, Trimmed and AsTyped branches write their text
        // without parsing it.
        checkRange(key, value);
        switch (key.kind) {
        case Kind::Address:
            // The finger head address shares this kind but is not bound to the line's range, hence
            // the comparison with the key.
            if (key.name == K::Address && m_addressRequired) {
                const QString sentence = QString::fromUtf8(key.error) + u'\r'
                    + QStringLiteral("Adresa terminálu na lince je číslo od %1 do %2.")
                          .arg(kvorix::tarnik::TTerminalInfo::kMinAddress)
                          .arg(kvorix::tarnik::TTerminalInfo::kMaxAddress);
                if (trimmed.isEmpty())
                    throw ParameterFieldError(key.name, sentence);
                // Writes the parsed number, not the text, so " 099" is stored as 99.
                params.add(key.name, QString::number(checkedInteger(key.name, trimmed,
                                                                    kvorix::tarnik::TTerminalInfo::kMinAddress,
                                                                    kvorix::tarnik::TTerminalInfo::kMaxAddress, sentence)));
            } else if (!trimmed.isEmpty()) {
                params.add(key.name, QString::number(converted(key, [&] { return parseInteger(trimmed); })));
            }
            break;
        case Kind::Delay: params.add(key.name, trimmed.isEmpty() ? QString::fromLatin1(key.defaultValue) : trimmed); break;
        case Kind::Trimmed:
        case Kind::ReadTrimmed: params.add(key.name, trimmed); break;
        case Kind::AsTyped: params.add(key.name, value); break;
        case Kind::Flag:
        case Kind::NoDelays: params.addFlag(key.name, flag(key.name)); break;
        case Kind::Time:
            // A field of blanks is no time: only an empty one is left out.
            if (!value.isEmpty()) {
                // Blanks reach the parser as an empty text and are refused there. Seconds are
                // accepted but not written: 18:30:15 becomes 18:30.
                const TDateTime time = converted(key, [&] { return kvorix::tarnik::parseTerminalTime(trimmed); });
                params.add(key.name, fixedTimeText(time));
            }
            break;
        case Kind::Days: {
            int mask = 0;
            // Monday is bit 0 and Sunday bit 6, so these two alone give 1 + 64 = 65.
            for (int day = 0; day < 7; ++day)
                if (flag(dayKey(day)))
                    mask |= 1 << day;
            params.add(key.name, QString::number(mask));
            break;
        }
        case Kind::DateTime:
            // Checked as the driver reads it, written as typed.
            if (!trimmed.isEmpty()) {
                // Called only for its exception; the result is dropped, so 28.10.12 3:0 keeps its
                // two-digit year.
                converted(key, [&] { return kvorix::tarnik::parseTerminalDateTime(trimmed); });
                params.add(key.name, trimmed);
            }
            break;
        }
    }
    return params;
}

} // namespace kvorix::editors::tarnik
