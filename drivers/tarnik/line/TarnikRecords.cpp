/*
 * Builds the records sent to a terminal and decodes the history records it returns. Each record
 * function appends fields to a RecordBuilder in wire order, choosing which fields appear and how
 * wide they are from the type index and firmware text. Nothing in a record names its fields, so
 * order and widths must match what the terminal expects. Values too large for a number field
 * throw, whereas text fields are cut. For history, historyLayout() gives the lengths of the parts
 * and decodeHistoryRecord() checks and converts them.
 */
#include "TarnikRecords.h"

#include "AnsiCodePage.h"
#include "TarnikTerminalType.h"

#include <QDate>
#include <cmath>

namespace kvorix::tarnik {

namespace {

[[noreturn]] void overflow(qint64 value, int width)
{
    throw TTarnikTerminalAPIException(
        QStringLiteral("Hodnota %1 se nevejde do pole záznamu o velikosti %2 znaků!").arg(value).arg(width));
}

bool between(int t, int low, int high) { return t >= low && t <= high; }

QString hourMinute(TDateTime value)
{
    quint16 h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(value, h, m, s, ms);
    return QStringLiteral("%1%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

// The plans of a person: "0" with full access, else their number and each one.
void addPlans(RecordBuilder &b, const UserRecord &r)
{
    // The count and each plan number have two usable digits, so more than 99 plans, or a plan
    // above 99, throws.
    if (r.fullAccess) {
        b.numberField(0, 3);
        return;
    }
    b.numberField(static_cast<int>(r.plans.size()), 3);
    for (int plan : r.plans)
        b.numberField(plan, 3);
}

} // namespace

// ---- builder ----------------------------------------------------------------------

RecordBuilder &RecordBuilder::plain(const QString &text)
{
    m_bytes += toAnsi(text);
    return *this;
}

RecordBuilder &RecordBuilder::field(const QString &text, int width)
{
    // Cutting after the conversion counts bytes, as the width does, and leaves room for at least
    // one closing NUL: "ABCDE" in width 4 becomes "ABC" and one NUL.
    QByteArray bytes = toAnsi(text).left(width - 1);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    m_bytes += bytes;
    return *this;
}

RecordBuilder &RecordBuilder::digits(int value, int digitCount)
{
    m_bytes += digitsText(value, digitCount).toLatin1();
    return *this;
}

RecordBuilder &RecordBuilder::numberField(int value, int width)
{
    const QString text = QString::number(value);
    // One place is kept for the NUL, so width 3 takes 0 to 99. The error message names the usable
    // digits, here 2.
    if (value < 0 || text.size() > width - 1)
        overflow(value, width - 1);
    return field(text, width);
}

RecordBuilder &RecordBuilder::numberField(const QString &number, int width)
{
    // The length is tested here because field() would silently cut a longer number into a
    // different one.
    if (number.size() > width - 1) {
        throw TTarnikTerminalAPIException(
            QStringLiteral("Hodnota %1 se nevejde do pole záznamu o velikosti %2 znaků!").arg(number).arg(width - 1));
    }
    return field(number, width);
}

RecordBuilder &RecordBuilder::hex8(int value)
{
    // The unsigned cast keeps a mask with bit 31 set at eight digits: -1 gives "FFFFFFFF", 5 gives
    // "00000005".
    m_bytes += QStringLiteral("%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0')).toUpper().toLatin1();
    return *this;
}

QString digitsText(int value, int digitCount)
{
    const QString text = QString::number(value);
    if (value < 0 || text.size() > digitCount)
        overflow(value, digitCount);
    return text.rightJustified(digitCount, u'0');
}

QString recordName(const QString &name)
{
    QString text = name;
    text.replace(u'+', u' ');
    text.replace(u'*', u' ');
    return text;
}

QString balanceText(double saldo)
{
    const bool negative = saldo < 0;
    kvorix::datetime::Split split;
    qint64 hours = 0, minutes = 0;
    if (kvorix::datetime::split(std::fabs(saldo), split)) {
        hours = split.days * 24 + split.msOfDay / 3600000;
        minutes = split.msOfDay / 60000 % 60;
    } else {
        // A balance that cannot be split counts as too large, so the limit below turns it into
        // "999.59" or "-99.59".
        hours = std::numeric_limits<qint64>::max();
    }
    // The field holds three digits of hours (two below zero): a larger balance
    // is shown as the largest the field holds, not cut to its first digits.
    const qint64 maxHours = negative ? 99 : 999;
    if (hours > maxHours) {
        hours = maxHours;
        minutes = 59;
    }
    const QString mm = QStringLiteral("%1").arg(minutes, 2, 10, QLatin1Char('0'));
    if (negative)
        return QStringLiteral("-%1.").arg(hours, 2, 10, QLatin1Char('0')) + mm;
    return QStringLiteral("%1.").arg(hours, 3, 10, QLatin1Char('0')) + mm;
}

// Example: 0x41 (bits 6 and 0) gives 0x80 | 0x02 | 0x01 = 0x83, or 131. Bit 7 keeps the result
// within 128 to 255, so it always fills the three digits of an access plan record.
int rotatedWeekDays(int weekDayMask)
{
    const int sunday = (weekDayMask >> 6) & 1;
    return 0x80 | (((weekDayMask & 0x3F) << 1) | sunday);
}

// ---- records to the terminal -----------------------------------------------------------

QByteArray userRecordBytes(const UserRecord &r, int t, const QString &fw)
{
    RecordBuilder b;
    // The key is added without padding or a length check; one of another length would shift every
    // field after it.
    b.plain(r.key);
    // Types 10 and 11 from firmware 02.30 get no number here; extendedRecordBytes() then
    // identifies the person by key instead. The two conditions must change together.
    if ((t == 0 || between(t, 3, 5) || between(t, 10, 14)) && !(hasSubTerminals(t) && firmwareAtLeast(fw, "02.30")))
        b.numberField(r.number, 9);
    if (t == 0 || between(t, 3, 5) || between(t, 12, 14)) {
        b.field(recordName(r.lastName), 16);
        b.field(recordName(r.firstName), 11);
    }
    if (between(t, 10, 11) || between(t, 13, 14))
        b.field(digitsText(r.pin, 4), 5);
    if (between(t, 13, 14)) {
        b.field(r.balance, 40);
        b.hex8(r.relayMask);
        addPlans(b, r);
    }
    if (t == 2 && !fw.isEmpty())
        b.plain(r.fullAccess ? QStringLiteral("00") : QStringLiteral("01"));
    return b.bytes();
}

QByteArray extendedRecordBytes(const UserRecord &r, int t, const QString &fw, int readerMask)
{
    RecordBuilder b;
    const bool known = !fw.isEmpty();
    const bool classic = t == 0 || between(t, 3, 5) || t == 12; // 0, 3 to 5, 12
    // Must agree with userRecordBytes(): where that record leaves out the number, this one starts
    // with the key.
    if (hasSubTerminals(t) && firmwareAtLeast(fw, "02.30"))
        b.plain(r.key);
    else
        b.numberField(r.number, 9);
    if (classic) {
        // Type 0 and terminals of unknown firmware take four bare digits; the others take the same
        // digits with a closing NUL.
        if (known && t != 0)
            b.field(digitsText(r.pin, 4), 5);
        else
            b.digits(r.pin, 4);
        if (t != 0 && firmwareAtLeast(fw, "01.24"))
            b.field(r.balance, 8);
        else
            b.plain(r.balance);
    }
    // Without a known firmware the record ends here in eight zeros, with no relay mask or plans.
    if (t == 0 || !known) {
        b.plain(QStringLiteral("00000000"));
        return b.bytes();
    }
    if (hasSubTerminals(t))
        b.numberField(readerMask, 3);
    // The newer form must be tested first: type 3 at 02.05 also passes the 01.40 test below and
    // would otherwise get the mask as a decimal field, which holds no more than 99. Older firmware
    // gets no mask.
    if (((t == 3 || t == 4) && firmwareAtLeast(fw, "02.05")) || (hasSubTerminals(t) && firmwareAtLeast(fw, "02.35")))
        b.hex8(r.relayMask);
    else if ((hasSubTerminals(t) && firmwareAtLeast(fw, "01.33")) || ((between(t, 3, 5) || t == 12) && firmwareAtLeast(fw, "01.40")))
        b.numberField(r.relayMask, 3);
    addPlans(b, r);
    return b.bytes();
}

QByteArray operationRecordBytes(int code, const QString &name, int unlock, int t, const QString &fw)
{
    RecordBuilder b;
    if (t == 0 || between(t, 3, 5) || between(t, 12, 14)) {
        b.digits(code, 2);
        b.field(recordName(name), t == 0 ? 9 : 16);
        if (t != 0) {
            // The eight-digit form carries a full 32-bit value; the single digit refuses anything
            // above 9.
            if (((t == 3 || t == 4) && firmwareAtLeast(fw, "02.05")) || t == 13 || t == 14)
                b.hex8(unlock);
            else
                b.digits(unlock, 1);
        }
    } else if (hasSubTerminals(t)) {
        b.numberField(code, 3);
        if (firmwareAtLeast(fw, "02.35"))
            b.hex8(unlock);
        else
            b.numberField(unlock, 3);
    }
    return b.bytes();
}

QByteArray defaultTimeRecordBytes(int code, TDateTime from, TDateTime to, int relayMask, int t, const QString &fw)
{
    RecordBuilder b;
    // Example: 08:00 to 16:30 with code 2 and no relay field gives "0800163002". With relay mask
    // 3, "3" and two NULs stand before the "02".
    b.plain(hourMinute(from) + hourMinute(to));
    if (((between(t, 3, 5) || t == 12) && firmwareAtLeast(fw, "01.27")) || t == 13 || t == 14)
        b.numberField(relayMask, 3);
    b.digits(code, 2);
    return b.bytes();
}

QByteArray accessPlanRecordBytes(int index, TDateTime from, TDateTime to, int weekDayMask, int readerMask, int t)
{
    RecordBuilder b;
    b.numberField(index, 3);
    if (hasSubTerminals(t))
        b.numberField(readerMask, 3);
    b.plain(hourMinute(from) + hourMinute(to));
    b.digits(rotatedWeekDays(weekDayMask), 3);
    return b.bytes();
}

// ---- history ------------------------------------------------------------------------------

HistoryLayout historyLayout(int t, const QString &fw)
{
    HistoryLayout layout;
    // Type 1 sends the bare key, 16 characters. The other types send 28, or 30 when the time has
    // seconds.
    if (t == 1) {
        layout.codeLength = layout.timeLength = layout.dateLength = 0;
        return layout;
    }
    layout.timeLength = historyTimeHasSeconds(t, fw) ? 6 : 4;
    return layout;
}

namespace {

bool twoDigits(const QString &text, int from, int &value)
{
    // mid() returns fewer characters near the end of the text, so the size test also catches a
    // value that is too short.
    const QString part = text.mid(from, 2);
    if (part.size() != 2 || !part[0].isDigit() || !part[1].isDigit())
        return false;
    value = part.toInt();
    return true;
}

} // namespace

HistoryRecord decodeHistoryRecord(const QString &key, const QString &code, const QString &time, const QString &date,
                                  int t, TDateTime today)
{
    HistoryRecord record;
    // Types with a fingerprint module use keys of five characters; the rest of the key part is
    // dropped.
    record.key = hasFingerModule(t) ? key.left(5) : key;
    if (t == 1)
        return record;

    bool ok = false;
    record.operation = code.trimmed().toInt(&ok);
    if (!ok)
        throw HistoryDecodeError{HistoryDecodeError::Operation};

    int h = 0, m = 0, s = 0;
    // A time of four characters leaves the seconds at 0; any length other than 4 or 6 is refused.
    if (!twoDigits(time, 0, h) || !twoDigits(time, 2, m) || (time.size() == 6 && !twoDigits(time, 4, s))
        || (time.size() != 4 && time.size() != 6) || h > 23 || m > 59 || s > 59)
        throw HistoryDecodeError{HistoryDecodeError::Time};
    const TDateTime timeOfDay = EncodeTime(h, m, s, 0);

    int day = 0, month = 0, year = 0;
    if (date.size() != 6 || !twoDigits(date, 0, day) || !twoDigits(date, 2, month) || !twoDigits(date, 4, year))
        throw HistoryDecodeError{HistoryDecodeError::Date};
    year += year < 50 ? 2000 : 1900;
    // Month "00" takes today's month, and today's year only if the year is "00" too. With today in
    // March 2024, "150000" is 15.03.2024 and "150023" is 15.03.2023, but "150300" stays in March
    // 2000.
    if (month == 0) {
        quint16 ty = 0, tm = 0, td = 0;
        DecodeDate(today, ty, tm, td);
        month = tm;
        if (date.mid(4, 2) == QLatin1String("00"))
            year = ty;
    }
    // Day 0 or 31 February passes the digit checks and is caught only here, then reported as a
    // date failure.
    try {
        record.timeStamp = EncodeDate(year, month, day) + timeOfDay;
    } catch (const EConvertError &) {
        throw HistoryDecodeError{HistoryDecodeError::Date};
    }
    return record;
}

} // namespace kvorix::tarnik
