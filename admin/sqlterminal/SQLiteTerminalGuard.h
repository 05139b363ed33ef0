#pragma once
// The SQL terminal on a SQLite connection: an authorizer on the connection
// for as long as the guard lives, refusing what would let a statement reach
// beyond the database or corrupt it (ATTACH, DETACH, load_extension, the
// writable_schema pragma), the split of a text into its statements by
// SQLite's own parser, and the stop of a statement that runs too long.

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

struct sqlite3;

class TSQLiteTerminalGuard {
public:
    // Raises ESQLTerminalError when the connection is not a SQLite one.
    explicit TSQLiteTerminalGuard(const QSqlDatabase &database);
    ~TSQLiteTerminalGuard();
    TSQLiteTerminalGuard(const TSQLiteTerminalGuard &) = delete;
    TSQLiteTerminalGuard &operator=(const TSQLiteTerminalGuard &) = delete;

    struct TStatement {
        QString text;
        int columns = 0;
    };
    // Prepares each statement of the text in turn (comments and blanks alone
    // make none). Raises ESQLTerminalError naming what the authorizer refused,
    // or with SQLite's message for a statement that does not prepare.
    QList<TStatement> split(const QString &text);

    // The statements of the text in order, cut where SQLite would end each
    // one (a trigger's body stays whole), none of them prepared: a statement
    // may use what an earlier one of the text creates. Comments and blanks
    // alone make none.
    static QStringList statementTexts(const QString &text);

    // What the authorizer refused last; empty when nothing.
    const QString &refused() const { return m_refused; }
    // Raises the refusal when there was one.
    void checkRefused();

    // Asked about every twentieth of a second while a statement runs, in the
    // thread that runs it; true stops the statement (SQLite interrupts it and
    // undoes what it did).
    void setStopAsked(std::function<bool()> stopAsked);
    // Whether a statement was stopped so.
    bool stopped() const { return m_stopped; }

private:
    static int authorize(void *self, int action, const char *first, const char *second, const char *, const char *);
    static int progress(void *self);
    sqlite3 *m_db = nullptr;
    QString m_refused;
    std::function<bool()> m_stopAsked;
    QElapsedTimer m_sinceAsked;
    bool m_stopped = false;
};
