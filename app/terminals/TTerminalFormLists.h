#pragma once
// The add and remove commands of the terminal form's two-list pages: permitted
// operations, default operation times, permitted groups and persons, and the
// operations a group records as passages. One bound statement per row, each
// logged; a failing row is logged, reported with the page's message and the
// database's, and the walk goes on with the next row (rows done stay done).
// The terminal is the form's current row.

#include "TLoggedSQL.h"

#include <QDate>
#include <QDateTime>
#include <functional>

struct TPermittedOperationRow {
    QString operace;
    int poradoveCislo = 0;
};

struct TDefaultTimeRow {
    QString operace;
    int poradoveCislo = 0;
    QDateTime cas; // the stored time of day
};

struct TGroupRow {
    int typRozdeleni = 0; // the group's kind (KodTypuRozdeleni)
    QString kod;
};

struct TGroupPermissionRow {
    int typRozdeleni = 0;
    QString rozdeleni;
    QDateTime platnostOd;
};

struct TEmploymentRow {
    QString rc;
    QString osobniCislo;
    QDateTime datumNastupu;
};

struct TPersonPermissionRow {
    QString rc;
    QString osobniCislo;
    QDateTime datumNastupu;
    QDateTime platnostOd;
};

// The condition that keeps a list of employments to those the user may see:
// the row of a table alias (its RC, OsobniCislo and DatumNastupu name the
// employment) passes when its person and employment rows lie inside the user's
// row restrictions of Osoba and PracovniPomer (conditions on "Osoba.column" and
// "PracovniPomer.column"). Empty when neither restricts anything.
QString visibleEmploymentCondition(const QString &alias, const QString &personRestriction,
                                   const QString &employmentRestriction);

class TTerminalFormLists {
public:
    // The reporter shows a failed row's text (the window's error box).
    using TReporter = std::function<void(const QString &)>;

    TTerminalFormLists(TLoggedSQL &sql, QString terminal, TReporter reporter)
        : m_sql(sql), m_terminal(std::move(terminal)), m_report(std::move(reporter)) {}

    // Each operation gets the next order number (largest of the terminal + 1).
    void addOperations(const QStringList &operations);
    void removeOperations(const QList<TPermittedOperationRow> &rows);
    // The permitted operation set by default at six o'clock.
    void addDefaultTime(const TPermittedOperationRow &row);
    void removeDefaultTimes(const QList<TDefaultTimeRow> &rows);
    // New permissions are valid from today and switch the terminal's relays
    // (none when its mask is 0).
    void addGroups(const QList<TGroupRow> &rows, const QDate &today);
    void removeGroups(const QList<TGroupPermissionRow> &rows);
    void addPersons(const QList<TEmploymentRow> &rows, const QDate &today);
    void removePersons(const QList<TPersonPermissionRow> &rows);
    void addPassageOperations(const TGroupRow &group, const QStringList &operations);
    void removePassageOperations(const TGroupRow &group, const QStringList &operations);

private:
    // Runs one row's statement; a failure is reported as the prefix and the error.
    void runRow(const QString &prefix, const QString &sql, const QVariantList &values);
    QVariant relayMask() const;

    TLoggedSQL &m_sql;
    QString m_terminal;
    TReporter m_report;
};
