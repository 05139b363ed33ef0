/*
 * Runs SQL with bound values for one window: execute changes data and leaves a log entry for
 * success and failure alike, while rows reads without logging. value is built on rows, and toDate
 * turns one read field into a date. A failure leaves as an exception, which work given to
 * inTransaction must let through for the rollback to happen.
 */
#include "TLoggedSQL.h"

#include "DBLog.h"
#include "TDbTypes.h"
#include "TSQLiteRows.h"
#include "UpdateConflicts.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

int TLoggedSQL::execute(const QString &sql, const QVariantList &values)
{
    try {
        const int touched = m_connection.execute(sql, values);
        DBLog_SQLCommand(&m_connection, m_context.applicationID, m_context.userName, sql, m_context.sourceDescription);
        return touched;
    } catch (const EDatabaseError &e) {
        DBLog_SQLError(&m_connection, m_context.applicationID, m_context.userName, sql, e.message(),
                       m_context.sourceDescription);
        throw;
    }
}

QList<QVariantList> TLoggedSQL::rows(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(m_connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        TConnection::raise(q.lastError(), sql);
    // Values meet the placeholders by position, so the caller's list has to keep the order of the
    // parameters in the SQL text.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, m_connection.toDbValue(values.at(i)));
    if (!q.exec())
        TConnection::raise(q.lastError(), sql);
    QList<QVariantList> result;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.record().count(); ++i) {
            QVariant v = q.value(i);
            if (v.typeId() == QMetaType::QString) {
                QString text = v.toString();
                qsizetype end = text.size();
                // Only trailing blanks go: for "AB  " end falls from 4 to 2 and "AB" remains,
                // while a field of blanks alone becomes an empty string.
                while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
                    --end;
                if (end != text.size())
                    v = text.left(end);
            }
            row << v;
        }
        result << row;
    }
    return result;
}

QDate TLoggedSQL::toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    // Any form SQLite's date functions read, as the lists read it.
    return readSQLiteDateTime(value).date();
}

QVariant TLoggedSQL::value(const QString &sql, const QVariantList &values) const
{
    const QList<QVariantList> result = rows(sql, values);
    // No row gives an invalid QVariant, a database null gives the null field itself; isNull() is
    // true for both.
    return result.isEmpty() || result.first().isEmpty() ? QVariant() : result.first().first();
}

void TLoggedSQL::inTransaction(const std::function<void()> &work)
{
    ::inTransaction(m_connection, work);
}
