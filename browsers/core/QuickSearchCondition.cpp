/*
 * Turns the text typed into a list's quick search into an SQL condition on one field or on the
 * text columns of a grid. The field's type picks the branch: LIKE for text, equality for numbers
 * and dates, a day's range for a date and time typed without a time. The all-columns builder calls
 * the single-field one for each text field and joins the results with OR. Empty text gives an
 * empty condition, and unreadable numbers or dates leave by an exception.
 */
#include "QuickSearchCondition.h"

#include "FilterConditions.h"
#include "FormatRoutines.h"
#include "GStrUtil.h"
#include "TDataSet.h"
#include "TField.h"

#include <cmath>

namespace {

// Decides both which fields get LIKE and which fields the all-columns search takes, so a type
// added here changes both.
bool isQuickTextType(TFieldType t)
{
    return t == TFieldType::String || t == TFieldType::Memo || t == TFieldType::FixedChar || t == TFieldType::WideString;
}

QString columnOf(const TField &field)
{
    const QString origin = field.origin();
    // The name goes into the SQL as it stands, not as a literal, so a quote in it is refused
    // before any condition is built.
    if (origin.contains(u'"'))
        throw TGException(
            QStringLiteral("Pole se jménem: \"%1\" v DateSetu : \"%2\" má chybně nastavenou vlastnost origin, Hodnota "
                           "této vlastnosti nesmí obsahovat uvozovky!")
                .arg(field.fieldName(), field.dataSet() ? field.dataSet()->objectName() : QString()));
    return origin.isEmpty() ? field.fieldName() : origin;
}

// A number as the user types it: in the program's form ("1,25"), or with a
// decimal point, which the search has always taken as well.
double searchedNumber(const QString &text)
{
    const TScriptFormatSettings &program = TScriptFormatSettings::defaults();
    TScriptFormatSettings point = program;
    point.decimalSeparator = u'.';
    double d = 0;
    // The program's own format is tried first and the decimal point only when that fails, so
    // "1,25" and "1.25" can both give 1.25. A result that is not finite is refused like unreadable
    // text.
    if ((kvorix::script::tryStrToFloat(text, d, program) || kvorix::script::tryStrToFloat(text, d, point))
        && std::isfinite(d))
        return d;
    throw EQuickSearchError(QStringLiteral("Špatně zadané číslo!"));
}

} // namespace

QString buildQuickSearchCondition(const TField &field, const QString &text, bool substring,
                                  const TDBConnectionInfo &dialect)
{
    if (text.isEmpty())
        return {};
    const QString column = columnOf(field);
    const TFieldType type = field.dataType();
    if (isQuickTextType(type)) {
        const QString lower = czechLower(text);
        // Only the first letter is raised: "nOVÁk" gives the variants "nOVÁk", "NOVÁK", "novák"
        // and "Novák". Variants that coincide are repeated in the OR, which does not change the
        // result.
        const QString capital = czechUpper(lower.left(1)) + lower.mid(1);
        QStringList tests;
        for (const QString &variant : {text, czechUpper(text), lower, capital})
            tests.append(u'(' + sqlLikeCondition(dialect, column, variant, substring, true) + u')');
        return u'(' + tests.join(QStringLiteral(" OR ")) + u')';
    }
    if (isIntegerType(type)) {
        qint64 n = 0;
        // Whole numbers are read as 64-bit integers first, so large ones keep all their digits
        // instead of passing through a double. Other text falls to searchedNumber: "1,5" is
        // compared as 1.5, and letters raise EQuickSearchError.
        if (kvorix::script::tryStrToInt64(text, n))
            return u'(' + column + QStringLiteral(" = ") + QString::number(n) + u')';
        return u'(' + column + QStringLiteral(" = ") + DB_VariantToSQLConst(dialect, searchedNumber(text)) + u')';
    }
    if (type == TFieldType::Float || type == TFieldType::Currency)
        return u'(' + column + QStringLiteral(" = ") + DB_VariantToSQLConst(dialect, searchedNumber(text)) + u')';
    if (type == TFieldType::Date) {
        TDateTime d = 0;
        if (!kvorix::script::tryStrToDate(text, d, TScriptFormatSettings::defaults()))
            throw EAbort(QString());
        return u'(' + column + QStringLiteral(" = ") + DB_DateTimeToSQLConst(dialect, false, d) + u')';
    }
    if (type == TFieldType::DateTime || type == TFieldType::TimeStamp) {
        TDateTime d = 0;
        // A value below 1 has no day part, as when only a time was typed, and is treated like an
        // unreadable date.
        if (!kvorix::script::tryStrToDateTime(text, d, TScriptFormatSettings::defaults()) || d < 1)
            throw EAbort(QString());
        // The fraction of the value is the time of day. 45000.5 is compared for equality as noon
        // of that day, while 45000 becomes the range from 45000 up to but not including 45001.
        // Midnight typed out has no fraction either, so it also searches the whole day.
        if (d != std::trunc(d))
            return u'(' + column + QStringLiteral(" = ") + DB_DateTimeToSQLConst(dialect, false, d) + u')';
        return QStringLiteral("((%1 >= %2) and (%1 < %3))")
            .arg(column, DB_DateTimeToSQLConst(dialect, false, d), DB_DateTimeToSQLConst(dialect, false, d + 1));
    }
    // Field types not handled above are compared with the typed text as a constant.
    return u'(' + column + QStringLiteral(" = ") + DB_VariantToSQLConst(dialect, text, false) + u')';
}

QString buildAllStringColumnsCondition(const QList<const TField *> &fields, const QString &text, bool substring,
                                       const TDBConnectionInfo &dialect)
{
    QStringList parts;
    for (const TField *f : fields) {
        // Fields that are not data fields are left out of the condition along with those of other
        // types.
        if (!f->isDataField() || !isQuickTextType(f->dataType()))
            continue;
        const QString c = buildQuickSearchCondition(*f, text, substring, dialect);
        // An empty text gives no part for any field, so the whole result is then empty rather than
        // a pair of bare parentheses.
        if (!c.isEmpty())
            parts.append(u'(' + c + u')');
    }
    return parts.isEmpty() ? QString() : u'(' + parts.join(QStringLiteral(" OR ")) + u')';
}
