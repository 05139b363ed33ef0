#pragma once
// A terminal as the terminal form found it: its row of Terminal and the rows
// of the lists its pages edit (permitted operations and their default times,
// groups and persons with their access times, passage operations of groups,
// relay closures). The form stores the row and the lists as the user moves
// between pages; a Storno puts back what the snapshot holds, and a terminal
// that was new when the form made it is removed with every row stored for it
// since. Each is one transaction, every value bound.

#include "TLoggedSQL.h"

#include <vector>

class TTerminalRowsSnapshot {
public:
    TTerminalRowsSnapshot() = default;
    // Reads the rows of the terminal of that code.
    static TTerminalRowsSnapshot take(const TLoggedSQL &sql, const QString &code);

    QString code() const { return m_code; }
    bool isEmpty() const { return m_code.isEmpty(); }
    // Whether the rows are the same (the values as read back).
    bool sameRows(const TTerminalRowsSnapshot &other) const;

    // Puts the rows back as they were taken: the terminal's row found by the
    // code it has now (the form may have stored a new one), its lists by the
    // code of the snapshot and that code.
    void restore(TLoggedSQL &sql, const QString &codeNow) const;
    // Removes the terminal with its lists and the rows that a connection test
    // or a task left of it.
    static void remove(TLoggedSQL &sql, const QString &code);

private:
    struct TTable {
        QString name;
        QStringList columns;
        QList<QVariantList> rows;
    };
    QString m_code;
    QList<QVariant> m_terminalRow; // empty: no such terminal
    QStringList m_terminalColumns;
    std::vector<TTable> m_lists;
};
