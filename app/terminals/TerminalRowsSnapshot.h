#pragma once
// A terminal's rows as read at one moment: its row of Terminal and the rows
// of the lists the terminal form's pages edit (permitted operations and their
// default times, groups and persons with their access times, passage
// operations of groups, relay closures). The form stores the row and the lists
// as the user moves between pages; its own writes are told apart from other
// users' by the rows read just before and just after each of them
// (TTerminalOwnWrites), and a Storno undoes only those.

#include "TLoggedSQL.h"

#include <vector>

class TTerminalRowsSnapshot {
public:
    TTerminalRowsSnapshot() = default;
    // Reads the rows of the terminal of that code.
    static TTerminalRowsSnapshot take(const TLoggedSQL &sql, const QString &code);

    QString code() const { return m_code; }
    bool isEmpty() const { return m_code.isEmpty(); }

    // The rows of one list.
    struct TTable {
        QString name;
        QStringList columns;
        QStringList key; // the columns of its primary key
        QList<QVariantList> rows;
    };

private:
    friend class TTerminalOwnWrites;
    // Deletes the terminal with its lists and the rows that a connection test
    // or a task left of it (in the caller's transaction).
    static void removeRows(TLoggedSQL &sql, const QString &code);
    QString m_code;
    QList<QVariant> m_terminalRow; // empty: no such terminal
    QStringList m_terminalColumns;
    std::vector<TTable> m_lists;
};

// What a terminal form wrote itself: the list rows it added and removed, and
// the terminal's row as it was before its first write and after its last.
class TTerminalOwnWrites {
public:
    bool isEmpty() const { return m_added.isEmpty() && m_removed.isEmpty() && m_terminalWritten.isEmpty(); }
    // One write of the form's: the terminal's rows just before and just after
    // it (before a terminal was made: an empty snapshot).
    void note(const TTerminalRowsSnapshot &before, const TTerminalRowsSnapshot &after);
    // Undoes, in one transaction, what is still as the form wrote it: a row it
    // added still as it added it is deleted, a row it removed is put back
    // while no row of its key is there, the terminal's row is put back while
    // it is as the form last wrote it. What another user changed since stays
    // as he left it; answers it, one line each, for the user.
    QStringList undo(TLoggedSQL &sql, const QString &codeNow) const;
    // A terminal the form made is removed with its lists and what a
    // connection test or a task left of it, in one transaction, unless
    // another user stored rows of its lists meanwhile: answers those, one
    // line each, and removes nothing then.
    QStringList removeMade(TLoggedSQL &sql, const QString &code) const;

private:
    struct TRow {
        QString table;
        QVariantList values;
        bool operator==(const TRow &other) const = default;
    };
    const TTerminalRowsSnapshot::TTable &tableOf(const TRow &row) const;
    // The row's key as a condition, its values appended.
    QString keyCondition(const TLoggedSQL &sql, const TRow &row, QVariantList &values) const;
    QString describe(const TRow &row) const;
    // The tables the rows are of (columns and key, no rows), in the order of the lists.
    std::vector<TTerminalRowsSnapshot::TTable> m_tables;
    QList<TRow> m_added, m_removed;
    QStringList m_terminalColumns;
    QVariantList m_terminalFound, m_terminalWritten;
};
