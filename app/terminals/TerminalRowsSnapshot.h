#pragma once
// A terminal as the terminal form found it: its row of Terminal and the rows
// of the lists its pages edit (permitted operations and their default times,
// groups and persons with their access times, passage operations of groups,
// relay closures). The form stores the row and the lists as the user moves
// between pages; a Storno puts back what the snapshot holds, and a terminal
// that was new when the form made it is removed with every row stored for it
// since. Each is one transaction, every value bound, and happens only while
// the rows are still as the form's own last write left them: a terminal
// another user changed meanwhile keeps that change, and the undo is refused
// whole with rowNotLocatedMessage().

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
    // code of the snapshot and that code; only while the rows are as `left`.
    void restore(TLoggedSQL &sql, const QString &codeNow, const TTerminalRowsSnapshot &left) const;
    // Removes the terminal with its lists and the rows that a connection test
    // or a task left of it; only while the rows are as `left` (when given).
    static void remove(TLoggedSQL &sql, const QString &code, const TTerminalRowsSnapshot &left = {});

private:
    // Raises rowNotLocatedMessage() unless the rows are as `left` now (in the
    // transaction that changes them).
    static void checkLeft(const TLoggedSQL &sql, const TTerminalRowsSnapshot &left);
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
