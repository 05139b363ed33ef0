/*
 * Keeps the values of one table's row as they were read and lets a later save through only while
 * the stored row still equals them. The constructor takes the values from a data set's current
 * record; store() and update() compare them by check(), write through the data set's post, then
 * take the row anew, so one object can serve several saves in turn. store() relies on its caller
 * to position the data set, while update() finds the row by key conditions. The functions that
 * build conditions append values in the order of their marks, and binding must follow that order.
 */
#include "RowAsRead.h"

#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"

#include <QSqlDriver>

#include <algorithm>
#include <cmath>

namespace {

// The view points into the text given, which must outlive it. Only spaces are cut: a tab or line
// break at the end still counts as a difference.
QStringView withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return QStringView(text).left(n);
}

QString quoted(TConnection &connection, const QString &name)
{
    return connection.database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

} // namespace

bool sameStoredValue(TFieldType type, const QVariant &read, const QVariant &now)
{
    // A null equals only another null. The conversions below would turn it into 0 or an empty text
    // and hide a change from null to 0.
    if (read.isNull() || now.isNull())
        return read.isNull() == now.isNull();
    if (isDateTimeType(type)) {
        const QDateTime a = read.toDateTime(), b = now.toDateTime();
        if (type == TFieldType::Date)
            return a.date() == b.date();
        if (type == TFieldType::Time)
            return a.time() == b.time();
        // Day and time are compared apart, so a differing time zone mark on the two values does
        // not count.
        return a.date() == b.date() && a.time() == b.time();
    }
    switch (type) {
    case TFieldType::Float: case TFieldType::Currency: case TFieldType::BCD: {
        // Within the last digits a number read through text may differ in.
        const double a = read.toDouble(), b = now.toDouble();
        // The allowance grows with the number: 1e-14 up to 1, about 1e-11 at 1000. The plain
        // equality comes first because two equal infinities differ by NaN, which would fail the
        // second test.
        return a == b || std::abs(a - b) <= std::max(1.0, std::abs(a)) * 1e-14;
    }
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::LargeInt: case TFieldType::Word:
        return read.toLongLong() == now.toLongLong();
    case TFieldType::Boolean:
        return read.toBool() == now.toBool();
    case TFieldType::String: case TFieldType::FixedChar: case TFieldType::WideString:
        // A fixed-length text comes padded with blanks from some databases.
        return withoutTrailingBlanks(read.toString()) == withoutTrailingBlanks(now.toString());
    case TFieldType::Memo: case TFieldType::WideMemo: case TFieldType::Blob:
        // Values of different types, such as a string and a byte array, are compared by their
        // bytes, a string giving its UTF-8.
        if (read.typeId() == now.typeId())
            return read == now;
        return read.toByteArray() == now.toByteArray();
    default:
        return read == now;
    }
}

QString sameInstantCondition(const TConnection &connection, const QString &column, TFieldType type,
                             const QDateTime &value, QVariantList &values, const QString &parameterName)
{
    int marks = 0;
    const auto mark = [&] {
        return parameterName.isEmpty() ? QStringLiteral("?")
                                       : QStringLiteral(":%1_%2").arg(parameterName).arg(++marks);
    };
    if (connection.isSQLite()) {
        // Every text of the instant begins with its day, or the day beside it
        // when it holds a time zone; a number is a Julian day or a unix time
        // (sqliteDateTimeOfNumber). The ranges of the days around it in each
        // form keep to the column's index (numbers sort before texts), the
        // date function reads every form as the data set reads it.
        const QDate first = value.date().addDays(-1), last = value.date().addDays(2);
        // For 2024-03-10 the days run from 03-09 up to, but not including, 03-12. A Julian day
        // number counts from noon, so 0.5 is taken off to reach midnight: 03-09 starts at
        // 2460378.5.
        const auto unixTime = [](QDate day) { return QDateTime(day, QTime(0, 0), Qt::UTC).toSecsSinceEpoch(); };
        values << first.toString(QStringLiteral("yyyy-MM-dd")) << last.toString(QStringLiteral("yyyy-MM-dd"))
               << double(first.toJulianDay()) - 0.5 << double(last.toJulianDay()) - 0.5 << unixTime(first)
               << unixTime(last) << connection.toDbValue(value);
        QStringList ranges;
        for (int i = 0; i < 3; ++i) {
            // Two declarators are evaluated in turn, so the lower bound takes the earlier mark, as
            // its value stands earlier in the list.
            const QString from = mark(), to = mark();
            ranges << QStringLiteral("(%1>=%2 and %1<%3)").arg(column, from, to);
        }
        // The ranges only narrow the search; this equality decides, and its mark takes the seventh
        // and last value.
        return QStringLiteral("((%1) and julianday(%2,'auto')=julianday(%3))")
            .arg(ranges.join(QStringLiteral(" or ")), column, mark());
    }
    if (connection.isFirebird() && type != TFieldType::Date) {
        // The value read is cut to whole milliseconds.
        values << connection.toDbValue(value);
        // A value read as 10:00:00.123 finds a stored 10:00:00.1237 by the range from .123 up to,
        // but not including, .124.
        const QString from = mark();
        // One millisecond more would wrap the time of day to 00:00 and the range would hold
        // nothing, so the last millisecond has a lower bound only.
        if (type == TFieldType::Time && value.time() == QTime(23, 59, 59, 999))
            return QStringLiteral("%1>=%2").arg(column, from);
        values << connection.toDbValue(value.addMSecs(1));
        return QStringLiteral("(%1>=%2 and %1<%3)").arg(column, from, mark());
    }
    values << connection.toDbValue(value);
    return QStringLiteral("%1=%2").arg(column, mark());
}

QString keyColumnCondition(const TConnection &connection, const QString &column, TFieldType type,
                           const QVariant &value, QVariantList &values, const QString &parameterName)
{
    // In SQL "= null" is never true. This form adds neither mark nor value, so the two stay in
    // step.
    if (value.isNull())
        return column + QStringLiteral(" is null");
    if (isDateTimeType(type))
        return sameInstantCondition(connection, column, type, value.toDateTime(), values, parameterName);
    values << connection.toDbValue(value);
    return column + u'='
        + (parameterName.isEmpty() ? QStringLiteral("?") : QStringLiteral(":%1_1").arg(parameterName));
}

TRowAsRead::TRowAsRead(const TDataSet &dataSet, const QString &table)
    : m_table(table.isEmpty() ? dataSet.updateTableName() : table)
{
    // A new record was read from nowhere.
    if (!dataSet.active() || dataSet.state() == TDataSetState::Insert)
        return;
    // An empty row alone does not tell "looked for and not found" from "nothing read"; the flag
    // does.
    if (dataSet.isEmpty() || dataSet.eof()) {
        m_absent = true;
        return;
    }
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        // Computed columns and those joined from other tables are left out. If no column belongs
        // to the table, the row counts as empty.
        if (!f->isDataField() || f->baseColumnName().isEmpty()
            || f->baseTableName().compare(m_table, Qt::CaseInsensitive) != 0)
            continue;
        m_columns.push_back({f->baseColumnName(), f->dataType(), f->oldValue(), f->isKeyField()});
    }
}

QVariant TRowAsRead::value(const QString &column) const
{
    for (const TColumn &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return c.value;
    // A column that was not read gives the same null answer as one that was read as null.
    return {};
}

void TRowAsRead::setValue(const QString &column, const QVariant &value)
{
    // A name that was not read is passed over without an error. For a key column the new value is
    // also what update() will search by.
    for (TColumn &c : m_columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            c.value = value;
}

void TRowAsRead::check(const TDataSet &now) const
{
    if (!now.active() || now.isEmpty() || now.eof())
        throw EDatabaseError(rowNotLocatedMessage());
    for (const TColumn &c : m_columns) {
        const TField *f = nullptr;
        for (int i = 0; i < now.fieldCount() && !f; ++i)
            if (now.field(i)->isDataField() && now.field(i)->baseColumnName().compare(c.name, Qt::CaseInsensitive) == 0
                && now.field(i)->baseTableName().compare(m_table, Qt::CaseInsensitive) == 0)
                f = now.field(i);
        // The field's current value is compared, so the check must run before an edit changes it,
        // as store() and update() do.
        if (f && !sameStoredValue(c.type, c.value, f->value()))
            throw EDatabaseError(rowNotLocatedMessage());
    }
}

void TRowAsRead::store(TDataSet &now, const std::function<void(TDataSet &row, bool made)> &fill)
{
    const bool found = now.active() && !now.isEmpty() && !now.eof();
    // A row made meanwhile by another is not written over.
    if (isEmpty() && found)
        throw EDatabaseError(rowNotLocatedMessage());
    // A row that was read but is gone raises here, so the append below is reached only when
    // nothing was read and nothing is found.
    if (!isEmpty())
        check(now);
    try {
        if (found)
            now.edit();
        else
            now.append();
        fill(now, !found);
        now.post();
    } catch (...) {
        // The error may come from the fill or from the post, so the data set is asked whether an
        // edit is still open before it is cancelled.
        if (now.isEditing())
            now.cancel();
        throw;
    }
    *this = TRowAsRead(now, m_table);
}

void TRowAsRead::update(TConnection &connection, const QList<QPair<QString, QVariant>> &changes)
{
    QStringList where;
    QVariantList values;
    // Each key column has its own prefix, so marks never clash: two integer keys give ":k0_1" and
    // ":k1_1".
    for (const TColumn &c : m_columns)
        if (c.key)
            where << keyColumnCondition(connection, quoted(connection, c.name), c.type, c.value, values,
                                        QStringLiteral("k%1").arg(where.size()));
    // Without a key condition the select would have no row to aim at. Columns without a key among
    // them are reported differently from a row never read.
    if (where.isEmpty())
        throw EDatabaseError(isEmpty() ? rowNotLocatedMessage() : insufficientKeyMessage());
    TDataSet now(&connection);
    now.setSQL(QStringLiteral("select * from %1 where %2")
                   .arg(quoted(connection, m_table), where.join(QStringLiteral(" and "))));
    for (int i = 0; i < values.size(); ++i)
        now.parameters()[i].setValue(values.at(i));
    now.open();
    // A row not found by its key raises here too, before any edit is open that would need
    // cancelling.
    check(now);
    now.edit();
    // The values kept are replaced only after the post succeeds, so a failed save leaves them as
    // they were read.
    try {
        for (const auto &[column, value] : changes)
            now.fieldByName(column).setValue(value);
        now.post();
    } catch (...) {
        now.cancel();
        throw;
    }
    *this = TRowAsRead(now, m_table);
}
