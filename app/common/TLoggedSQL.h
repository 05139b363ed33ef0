#pragma once
// Statements of the application's lists and forms run on the main connection
// with bound values, each logged in the change log under the window's source
// description; a failed one is logged as an SQL error and raised. Used inside
// one transaction (TLoggedTransaction), so that a failure leaves nothing half
// done.

#include "TConnection.h"

#include <QDate>
#include <QString>
#include <QVariantList>
#include <functional>

struct TSQLLogContext {
    QString applicationID;
    QString userName;
    QString sourceDescription;
};

class TLoggedSQL {
public:
    TLoggedSQL(TConnection &connection, TSQLLogContext context)
        : m_connection(connection), m_context(std::move(context)) {}

    TConnection &connection() const { return m_connection; }
    const TSQLLogContext &context() const { return m_context; }

    // Runs the statement (":name" parameters bound from values in order) and
    // logs it; raises EDatabaseError after logging the failure.
    int execute(const QString &sql, const QVariantList &values = {});
    // The rows of a look-up (not logged); CHAR values come without the
    // trailing blanks some databases pad them with.
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {}) const;
    // The first value of the first row, or an invalid value without rows.
    QVariant value(const QString &sql, const QVariantList &values = {}) const;
    // A date read back (a timestamp, or the stored text on SQLite); null gives an invalid date.
    static QDate toDate(const QVariant &value);

    // Runs the work in one transaction: committed when it returns, rolled back
    // when it raises (the exception goes on); run again from its start in a
    // new transaction after an update conflict (UpdateConflicts.h).
    void inTransaction(const std::function<void()> &work);

private:
    TConnection &m_connection;
    TSQLLogContext m_context;
};
