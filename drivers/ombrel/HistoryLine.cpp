/*
 * Turns one comma-separated line into a record: the line is cut at its first four commas, the
 * fields are trimmed and checked for control characters, and only then are the key, the date and
 * the time taken from them. The helpers work on views into the caller's line; the record gets its
 * own strings. A conversion error from the date or time leaves as the driver's exception with the
 * same message.
 */
#include "HistoryLine.h"

#include "ControlCharacters.h"
#include "ConvertErrorText.h"
#include "OmbrelParameters.h"

#include <algorithm>

namespace kvorix::driver::ombrel {

namespace {

// Blanks and control characters at both ends go, as the terminal system pads fields.
QStringView trimmed(QStringView text)
{
    // Control characters at the ends go here, before parseHistoryLine looks for them, so only
    // those inside a field refuse the line.
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

bool allDigits(QStringView text)
{
    // Stricter than toInt, which would also take a sign; an empty text is refused.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

TDateTime parseDate(QStringView field)
{
    // Cut by position: "20240315" gives 2024, 03 and 15. A field too short leaves an empty part,
    // which allDigits refuses.
    const QStringView year = field.mid(0, 4), month = field.mid(4, 2), day = field.mid(6, 2);
    if (!allDigits(year) || !allDigits(month) || !allDigits(day))
        throw EConvertError(notDateText(field.toString()));
    return EncodeDate(year.toInt(), month.toInt(), day.toInt());
}

TDateTime parseTime(QStringView field)
{
    const QList<QStringView> parts = field.split(u':');
    // "7:05" is taken with 0 seconds, "7:5" is refused. The count is tested first, so parts[0] and
    // begin() + 1 exist.
    const bool formed = (parts.size() == 2 || parts.size() == 3) && allDigits(parts[0]) && parts[0].size() <= 2
        && std::all_of(parts.begin() + 1, parts.end(), [](QStringView p) { return allDigits(p) && p.size() == 2; });
    if (!formed)
        throw EConvertError(notTimeText(field.toString()));
    return EncodeTime(parts[0].toInt(), parts[1].toInt(), parts.size() == 3 ? parts[2].toInt() : 0, 0);
}

} // namespace

HistoryRecord parseHistoryLine(QStringView line, const KeyPart &keyPart)
{
    QStringView fields[5];
    QStringView rest = line;
    for (int i = 0; i < 4; ++i) {
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0)
            throw TOmbrelTerminalAPIException(QStringLiteral("Chybný formát řádku!"));
        fields[i] = trimmed(rest.left(comma));
        rest = rest.mid(comma + 1);
    }
    fields[4] = trimmed(rest);
    // A NUL would cut the card short beyond the driver (another card's
    // holder would get the punch); no terminal writes a control character
    // inside a field.
    for (const QStringView field : fields)
        if (holdsControlCharacter(field))
            throw TOmbrelTerminalAPIException(QStringLiteral("Řádek obsahuje řídicí znak!"));

    HistoryRecord record;
    record.terminalID = fields[0].toString();
    record.keyID = fields[1].toString();
    if (keyPart.partOfCode) {
        // With start 3 and length 4, "0012345678" gives "1234". A start below 1 counts as 1, a
        // negative length as 0, and a start past the field gives an empty key.
        const qsizetype start = qMax(keyPart.start, 1) - 1;
        const qsizetype length = qMax(keyPart.length, 0);
        record.keyID = start < fields[1].size() ? fields[1].mid(start, length).toString() : QString();
    }
    record.operationID = fields[3].toString();
    try {
        record.timeStamp = ComposeDateTime(parseDate(fields[2]), parseTime(fields[4]));
    } catch (const TGException &e) {
        throw TOmbrelTerminalAPIException(e.message());
    }
    return record;
}

} // namespace kvorix::driver::ombrel
