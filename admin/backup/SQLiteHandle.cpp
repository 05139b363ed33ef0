/*
 * Keeps one SQLite connection open for the life of the object and turns failed calls into
 * exceptions. The constructor leaves an open connection or throws. Statements report through fail,
 * which reads the connection's last error and so must run before another call replaces it.
 */
#include "SQLiteHandle.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

TSQLiteHandle::TSQLiteHandle(const QString &file, TMode mode, int busyTimeoutMs) : m_file(file)
{
    // Without SQLite's own mutex, two threads must not use one connection at the same time.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
    case TMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    case TMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
    case TMode::Create: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
    }
    if (mode == TMode::Create) {
        // A new database holds what the live one holds: this user's eyes
        // only. SQLite gives its journal files the mode of the database.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite mostly hands back a handle even when opening fails. Its message is copied before
        // the close, which must happen here because no destructor runs after a throwing
        // constructor.
        const QString text = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw ESQLiteFileError(QStringLiteral("%1: %2").arg(file, text));
    }
    sqlite3_busy_timeout(m_db, busyTimeoutMs);
    // Result codes now carry detail above the low byte, so callers mask them: 517 & 0xff gives 5,
    // SQLITE_BUSY.
    sqlite3_extended_result_codes(m_db, 1);
}

TSQLiteHandle::~TSQLiteHandle()
{
    sqlite3_close_v2(m_db);
}

void TSQLiteHandle::fail(const QString &context) const
{
    throw ESQLiteFileError(QStringLiteral("%1: %2").arg(context, QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void TSQLiteHandle::exec(const QString &sql)
{
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(m_file);
}

QVariantList TSQLiteHandle::column(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        fail(m_file);
    QVariantList values;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
        case SQLITE_INTEGER: values << QVariant(qint64(sqlite3_column_int64(statement, 0))); break;
        case SQLITE_FLOAT: values << QVariant(sqlite3_column_double(statement, 0)); break;
        case SQLITE_NULL: values << QVariant(); break;
        // Text and blobs both come here and are read as UTF-8.
        default:
            values << QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                                 sqlite3_column_bytes(statement, 0)));
        }
    }
    // Finalized before the check, since fail throws and would leak the statement; the error
    // message survives this call.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        fail(m_file);
    return values;
}

QVariant TSQLiteHandle::scalar(const QString &sql)
{
    const QVariantList values = column(sql);
    // All rows have been read by now, so a failure in a later row raises too.
    return values.isEmpty() ? QVariant() : values.first();
}
