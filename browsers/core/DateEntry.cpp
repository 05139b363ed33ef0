/*
 * Lets users type dates and times in short form and shows times without needless seconds.
 * installDateEntry picks the handlers by the field's kind; a handler first offers the typed text
 * to the ordinary parser and falls back to the shorthand when that refuses it. The shorthand
 * splits the text into words, or cuts a single word by its length, and has the parts parsed again,
 * so impossible values are still refused. The replaceable source of today's date is the one piece
 * of shared state, and it supplies the missing month and year.
 */
#include "DateEntry.h"

#include "ConvertErrorText.h"
#include "FormatRoutines.h"
#include "GDatutil.h"
#include "GStrUtil.h"
#include "TDataSet.h"
#include "TField.h"

#include <cmath>

namespace {

using SetText = void (*)(TField &, const QString &);
using GetText = QString (*)(const TField &, bool);

// An empty function here means the machine's date, so passing an empty one to setDateEntryToday
// restores it.
std::function<TDateTime()> &todaySource()
{
    static std::function<TDateTime()> source;
    return source;
}

TDateTime today()
{
    // The source may return a time of day as well; trunc drops it, so 45463.75 counts as 45463 and
    // "+" enters a pure date.
    return todaySource() ? std::trunc(todaySource()()) : Date();
}

const TCharSet &separators()
{
    static const TCharSet set = charSet(u" ,./:;");
    return set;
}

QStringList wordsOf(const QString &text)
{
    QStringList words;
    const int n = WordCount(text, separators());
    // ExtractWord numbers the words from 1, hence the inclusive upper bound.
    for (int i = 1; i <= n; ++i)
        words.append(ExtractWord(i, text, separators()));
    return words;
}

// target yields a pointer only when the hook holds a plain function of exactly this type. An empty
// hook or a lambda gives nullptr, which lets removeDateEntry tell its own handlers from foreign
// ones.
SetText setTextOf(const TField &field)
{
    const SetText *p = field.onSetText.target<SetText>();
    return p ? *p : nullptr;
}

GetText getTextOf(const TField &field)
{
    const GetText *p = field.onGetText.target<GetText>();
    return p ? *p : nullptr;
}

[[noreturn]] void rethrowPrefixed(const TField &field, const QString &prefix, const TGException &e)
{
    throw EConvertError(prefix.arg(field.displayName()) + u'\r' + e.message());
}

// The day of the month typed alone, refused in the system's words.
int dayNumberOf(const QString &text)
{
    qint64 value = 0;
    // The range is checked before the narrowing to int. It does not depend on the month: 31 passes
    // here in June too, and it is left to EncodeDate to judge the whole date.
    if (!kvorix::script::tryStrToInt64(text, value) || value < 1 || value > 31)
        throw EConvertError(notDateText(text));
    return int(value);
}

TDateTime timeOfText(const QString &text)
{
    TDateTime value = 0;
    if (!kvorix::script::tryStrToTime(text, value, TScriptFormatSettings::defaults()))
        throw EConvertError(notTimeText(text));
    return value;
}

// Joins the parts with the separator of the same settings the parser gets. With a full stop, 0503
// typed in 2024 arrives as 05, 03 and 2024 and is parsed as "05.03.2024".
TDateTime dateOfParts(const QString &day, const QString &month, const QString &year)
{
    const QChar sep = TScriptFormatSettings::defaults().dateSeparator;
    const QString text = day + sep + month + sep + year;
    TDateTime value = 0;
    if (!kvorix::script::tryStrToDate(text, value, TScriptFormatSettings::defaults()))
        throw EConvertError(notDateText(text));
    return value;
}

} // namespace

void setDateEntryToday(std::function<TDateTime()> source)
{
    todaySource() = std::move(source);
}

TDateEntryKind dateEntryKindOf(const TField &field)
{
    switch (field.dataType()) {
    case TFieldType::Time:
        return TDateEntryKind::Time;
    case TFieldType::Date:
        return TDateEntryKind::Date;
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: {
        const QString format = field.displayFormat();
        // The order of the two tests matters: "hh:nn" is a time, while "d.m.yyyy hh:nn" contains
        // an h further on and gets no handler, because the shorthand would lose one half of the
        // value. A format without h, even an empty one, counts as a date.
        if (format.trimmed().startsWith(u'h'))
            return TDateEntryKind::Time;
        return format.contains(u'h') ? TDateEntryKind::None : TDateEntryKind::Date;
    }
    default:
        return TDateEntryKind::None;
    }
}

void DateFieldSetText(TField &field, const QString &text)
{
    if (text == QLatin1String("+") || text == QLatin1String("*")) {
        field.setAsDateTime(today());
        return;
    }
    TDateTime value = 0;
    // Text that already is a full date is taken as it stands and does not reach the shorthand
    // rules.
    if (kvorix::script::tryStrToDate(text, value, TScriptFormatSettings::defaults())) {
        field.setAsDateTime(value);
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        field.clear();
        return;
    }
    const QStringList words = wordsOf(trimmed);
    quint16 year, month, day;
    DecodeDate(today(), year, month, day);
    const QString thisYear = QString::number(year);
    try {
        switch (words.size()) {
        // Text made up of separators alone, such as "./", has no words and clears the field like
        // blank text.
        case 0:
            field.clear();
            return;
        case 1: {
            const QString &w = words.first();
            // The length decides where the digits are cut: 05032024 becomes 05, 03 and 2024.
            // Lengths 3, 5 and 7 could be cut in more than one way and are refused.
            switch (w.size()) {
            case 1:
            case 2:
                value = EncodeDate(year, month, dayNumberOf(w));
                break;
            case 4:
                value = dateOfParts(w.left(2), w.mid(2, 2), thisYear);
                break;
            case 6:
                value = dateOfParts(w.left(2), w.mid(2, 2), w.mid(4, 2));
                break;
            case 8:
                value = dateOfParts(w.left(2), w.mid(2, 2), w.mid(4, 4));
                break;
            default:
                throw EConvertError(QStringLiteral("Hodnotu \"%1\" nelze převést na datum!").arg(text));
            }
            break;
        }
        case 2:
            value = dateOfParts(words.at(0), words.at(1), thisYear);
            break;
        // Words after the third are ignored.
        default:
            value = dateOfParts(words.at(0), words.at(1), words.at(2));
            break;
        }
        // Reached only after a successful conversion, so bad text leaves the old value in place.
        // Inside the try block, so that a TGException from the field itself also gets the field's
        // name in front.
        field.setAsDateTime(value);
    } catch (const TGException &e) {
        rethrowPrefixed(field, QStringLiteral("Pole \"%1\" má chybně zadané datum!"), e);
    }
}

void TimeFieldSetText(TField &field, const QString &text)
{
    TDateTime value = 0;
    if (kvorix::script::tryStrToTime(text, value, TScriptFormatSettings::defaults())) {
        field.setAsDateTime(value);
        return;
    }
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        field.clear();
        return;
    }
    const QStringList words = wordsOf(trimmed);
    const QChar sep = TScriptFormatSettings::defaults().timeSeparator;
    QString composed;
    try {
        switch (words.size()) {
        case 0:
            field.clear();
            return;
        case 1: {
            const QString &w = words.first();
            // Three digits mean a one-digit hour, 730 giving 7:30, while four or more start with a
            // two-digit hour: 07301 becomes 07:30:1.
            switch (w.size()) {
            case 1:
            case 2:
                composed = w + sep + QStringLiteral("00");
                break;
            case 3:
                composed = w.left(1) + sep + w.mid(1, 2);
                break;
            case 4:
                composed = w.left(2) + sep + w.mid(2, 2);
                break;
            case 5:
            case 6:
                composed = w.left(2) + sep + w.mid(2, 2) + sep + w.mid(4);
                break;
            default:
                throw EConvertError(QStringLiteral("Hodnotu \"%1\" nelze převést na čas!").arg(text));
            }
            break;
        }
        case 2:
            // Minutes, and seconds below, are cut to two characters, so "7 305" is read as 7:30.
            composed = words.at(0) + sep + words.at(1).left(2);
            break;
        default:
            composed = words.at(0) + sep + words.at(1).left(2) + sep + words.at(2).left(2);
            break;
        }
        // The composed text may still be nonsense, such as 99:99; timeOfText refuses it before the
        // field is touched.
        field.setAsDateTime(timeOfText(composed));
    } catch (const TGException &e) {
        rethrowPrefixed(field, QStringLiteral("Pole \"%1\" má chybně zadaný čas!"), e);
    }
}

QString TimeFieldGetText(const TField &field, bool)
{
    if (field.isNull())
        return {};
    const TDateTime v = field.asDateTime();
    // Midnight on a real day is not 0 as a whole value, so 45463.0 shows as 0:00 while plain 0
    // stays empty.
    if (v == 0)
        return {};
    quint16 h, m, s, ms;
    DecodeTime(v, h, m, s, ms);
    const QChar sep = TScriptFormatSettings::defaults().timeSeparator;
    // The hour is not padded but the minutes are: 7:05. Seconds are added when they are not zero,
    // and milliseconds are dropped.
    QString text = QString::number(h) + sep + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    if (s != 0)
        text += sep + QStringLiteral("%1").arg(s, 2, 10, QLatin1Char('0'));
    return text;
}

void installDateEntry(TField &field)
{
    // The text-entry hook alone decides; a field that has one keeps its display hook as well.
    if (field.onSetText)
        return;
    switch (dateEntryKindOf(field)) {
    case TDateEntryKind::Date:
        field.onSetText = SetText(&DateFieldSetText);
        break;
    case TDateEntryKind::Time:
        field.onSetText = SetText(&TimeFieldSetText);
        field.onGetText = GetText(&TimeFieldGetText);
        break;
    case TDateEntryKind::None:
        break;
    }
}

void removeDateEntry(TField &field)
{
    // Each hook is compared on its own, so a foreign handler set on one of them after installing
    // survives the removal of the other.
    const SetText set = setTextOf(field);
    if (set == &DateFieldSetText || set == &TimeFieldSetText)
        field.onSetText = nullptr;
    if (getTextOf(field) == &TimeFieldGetText)
        field.onGetText = nullptr;
}

void installDateEntry(TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        installDateEntry(*dataSet.field(i));
}

void removeDateEntry(TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        removeDateEntry(*dataSet.field(i));
}
