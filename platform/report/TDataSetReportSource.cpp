/*
 * Hands the rows of a TDataSet to a report as script values and printed texts. A field index from
 * fieldIndex() leads to value() for the typed value, and to fieldText() or fieldForm() for numbers
 * with a format of their own; all three ask readable() first, so a field the user may not read
 * gives null and no form. With Range::CurrentRow the data set is not moved, and m_done alone plays
 * the part of the cursor.
 */
#include "FormatRoutines.h"
#include "TDataSet.h"
#include "TReportDataSource.h"

TDataSetReportSource::TDataSetReportSource(TDataSet &dataSet, const QString &name, Range range)
    : m_dataSet(dataSet), m_name(name), m_range(range)
{
}

void TDataSetReportSource::setReadRight(const TFieldReadRight &readable)
{
    // The flags are kept by field index, so this must run on the open data set, and again when its
    // fields change. Without a right the list stays empty and readable() lets the fields through.
    m_unreadable.clear();
    if (!readable)
        return;
    for (int i = 0; i < m_dataSet.fieldCount(); ++i)
        m_unreadable.push_back(!readable(*m_dataSet.field(i)));
}

bool TDataSetReportSource::readable(int field) const
{
    return field < 0 || size_t(field) >= m_unreadable.size() || !m_unreadable[size_t(field)];
}

QStringList TDataSetReportSource::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_dataSet.fieldCount(); ++i)
        names << m_dataSet.field(i)->fieldName();
    return names;
}

int TDataSetReportSource::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_dataSet.fieldCount(); ++i)
        if (m_dataSet.field(i)->fieldName().compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The order of the tests decides: integers and Currency are taken out before the general numeric
// test, so they keep their own kind of value. A Blob becomes Base64 text, the form emitObject() in
// the engine decodes for pictures.
TScriptValue TDataSetReportSource::valueOf(const TField &field)
{
    if (field.isNull())
        return TScriptValue::null();
    const TFieldType type = field.dataType();
    if (type == TFieldType::Boolean)
        return TScriptValue(field.asBoolean());
    if (isIntegerType(type))
        return TScriptValue(field.asLargeInt());
    if (type == TFieldType::Currency)
        return TScriptValue::currency(field.asFloat());
    if (isNumericType(type))
        return TScriptValue(field.asFloat());
    if (isDateTimeType(type))
        return TScriptValue::dateTime(field.asDateTime());
    if (type == TFieldType::Blob)
        return TScriptValue(QString::fromLatin1(field.asBytes().toBase64()));
    return TScriptValue(field.asString());
}

TScriptValue TDataSetReportSource::value(int field) const
{
    return readable(field) ? valueOf(*m_dataSet.field(field)) : TScriptValue::null();
}

namespace {

bool hasOwnForm(const TField &field)
{
    // Integers are left out even with a display format. NUMERIC(12,2) counts through its scale of
    // 2; a float with neither format nor scale prints as its value.
    const TFieldType type = field.dataType();
    return isNumericType(type) && !isIntegerType(type) && (!field.displayFormat().isEmpty() || field.scale() > 0);
}

// A number in the field's form: by its display format, else with its decimal places.
QString numberInFormOf(const TField &field, double value, const TScriptFormatSettings &fs)
{
    if (!field.displayFormat().isEmpty())
        return kvorix::script::formatFloat(field.displayFormat(), value, fs);
    return kvorix::script::floatToStrF(value, kvorix::script::FloatFormat::Fixed, 18, field.scale(), fs);
}

} // namespace

QString TDataSetReportSource::textOf(const TField &field, const TScriptFormatSettings &fs)
{
    if (!hasOwnForm(field))
        return reportValueText(valueOf(field), fs);
    if (field.isNull())
        return QString();
    return numberInFormOf(field, field.asFloat(), fs);
}

TValueForm TDataSetReportSource::fieldForm(int field) const
{
    if (!readable(field) || !hasOwnForm(*m_dataSet.field(field)))
        return {};
    // The lambda keeps the data set and the index, not the field, and looks the field up at each
    // call; the data set must outlive it.
    TDataSet *dataSet = &m_dataSet;
    return [dataSet, field](const TScriptValue &value, const TScriptFormatSettings &fs) {
        // A total that is no number (MIN of texts) prints as its value.
        const TScriptValueType type = value.type();
        if (type != TScriptValueType::Integer && type != TScriptValueType::Float && type != TScriptValueType::Currency)
            return reportValueText(value, fs);
        return numberInFormOf(*dataSet->field(field), value.toDouble(&fs), fs);
    };
}

TTextGetter TDataSetReportSource::fieldText(int field) const
{
    if (!readable(field) || !hasOwnForm(*m_dataSet.field(field)))
        return {};
    TDataSet *dataSet = &m_dataSet;
    return [dataSet, field](const TScriptFormatSettings &fs) { return textOf(*dataSet->field(field), fs); };
}

void TDataSetReportSource::first()
{
    m_done = false;
    if (m_range == Range::AllRows)
        m_dataSet.first();
}

void TDataSetReportSource::next()
{
    if (m_range == Range::AllRows)
        m_dataSet.next();
    else
        m_done = true;
}

void TDataSetReportSource::prior()
{
    // For the single row this undoes next(): eof() turns false again, so a group footer can print
    // from that row.
    if (m_range == Range::AllRows)
        m_dataSet.prior();
    else
        m_done = false;
}

bool TDataSetReportSource::eof() const
{
    // An empty data set has no current row, so the single-row walk ends before it starts.
    if (m_range == Range::CurrentRow)
        return m_done || m_dataSet.isEmpty();
    return m_dataSet.eof();
}
