#pragma once
// One connection of SQLite's own interface, closed with its owner, and the
// statements run on it; failures raise ESQLiteFileError with SQLite's words.

#include "SQLiteDatabaseFile.h"

#include <QString>
#include <QVariant>

struct sqlite3;

class TSQLiteHandle {
public:
    // Create makes a missing file with the mode 0600.
    enum class TMode { ReadOnly, ReadWrite, Create };
    TSQLiteHandle(const QString &file, TMode mode, int busyTimeoutMs = 10000);
    ~TSQLiteHandle();
    TSQLiteHandle(const TSQLiteHandle &) = delete;
    TSQLiteHandle &operator=(const TSQLiteHandle &) = delete;

    sqlite3 *get() const { return m_db; }
    const QString &file() const { return m_file; }
    // Runs statements without rows.
    void exec(const QString &sql);
    // The first column of the first row (an invalid value when there is none).
    QVariant scalar(const QString &sql);
    // The first column of every row.
    QVariantList column(const QString &sql);
    // Raises with the connection's last error, after the context.
    [[noreturn]] void fail(const QString &context) const;

private:
    sqlite3 *m_db = nullptr;
    QString m_file;
};
