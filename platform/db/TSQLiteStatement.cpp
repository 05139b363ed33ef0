#include "TSQLiteStatement.h"

#include "TConnection.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>

#include <sqlite3.h>

#include <algorithm>

sqlite3_stmt *sqliteStatementOf(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    const QVariant h = result ? result->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(h.constData());
}

sqlite3 *sqliteConnectionOf(const QSqlDatabase &database)
{
    const QVariant h = database.driver() ? database.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

TSQLiteStatement::TSQLiteStatement(std::shared_ptr<QSqlQuery> query)
    : m_query(std::move(query)), m_stmt(sqliteStatementOf(*m_query))
{
    if (m_stmt)
        resize(size_t(sqlite3_bind_parameter_count(m_stmt)));
}

void TSQLiteStatement::resize(size_t parameters)
{
    m_values.resize(parameters);
    m_ascii.resize(parameters);
}

void TSQLiteStatement::bindValue(int i, QVariant value)
{
    if (size_t(i) >= m_values.size())
        resize(size_t(i) + 1);
    m_values[size_t(i)] = std::move(value);
    m_ascii[size_t(i)].size = -1;
}

void TSQLiteStatement::bindAscii(int i, const char *text, int size)
{
    if (size < 0 || size_t(size) > sizeof(Ascii::text)) {
        bindValue(i, QString::fromLatin1(text, size));
        return;
    }
    if (size_t(i) >= m_values.size())
        resize(size_t(i) + 1);
    m_values[size_t(i)] = QVariant();
    Ascii &a = m_ascii[size_t(i)];
    std::copy_n(text, size, a.text);
    a.size = size;
}

// A short text of ASCII characters copied into the buffer as UTF-8 (the same
// bytes); null for a longer text or one with another character.
static char *asciiCopy(const QString &text, char (&buffer)[32])
{
    if (size_t(text.size()) > sizeof(buffer))
        return nullptr;
    const char16_t *from = reinterpret_cast<const char16_t *>(text.unicode());
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (from[k] >= 0x80)
            return nullptr;
        buffer[k] = char(from[k]);
    }
    return buffer;
}

bool TSQLiteStatement::bindAll()
{
    // As Qt's SQLite driver binds: texts and bytes without a copy (the values
    // stay here until the run is over), a null text or byte array as NULL.
    for (size_t i = 0; i < m_values.size(); ++i) {
        const QVariant &v = m_values[i];
        const int at = int(i) + 1;
        int rc = SQLITE_OK;
        if (m_ascii[i].size >= 0) {
            // ASCII is the same text in UTF-8: SQLite stores it as it would
            // the QString, without converting it first.
            rc = sqlite3_bind_text(m_stmt, at, m_ascii[i].text, m_ascii[i].size, SQLITE_STATIC);
        } else if (v.isNull()) {
            rc = sqlite3_bind_null(m_stmt, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QString: {
                const QString *s = static_cast<const QString *>(v.constData());
                if (s->isNull())
                    rc = sqlite3_bind_null(m_stmt, at);
                else if (char *text = asciiCopy(*s, m_ascii[i].text))
                    // The same text as UTF-8, which SQLite would otherwise make
                    // of the UTF-16 in a buffer of its own at every run.
                    rc = sqlite3_bind_text(m_stmt, at, text, int(s->size()), SQLITE_STATIC);
                else
                    rc = sqlite3_bind_text16(m_stmt, at, s->unicode(), int(s->size() * sizeof(QChar)), SQLITE_STATIC);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray *b = static_cast<const QByteArray *>(v.constData());
                rc = b->isNull() ? sqlite3_bind_null(m_stmt, at)
                                 : sqlite3_bind_blob(m_stmt, at, b->constData(), int(b->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int: case QMetaType::Bool: rc = sqlite3_bind_int(m_stmt, at, v.toInt()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(m_stmt, at, v.toDouble()); break;
            case QMetaType::UInt: case QMetaType::LongLong: rc = sqlite3_bind_int64(m_stmt, at, v.toLongLong()); break;
            default: return false;
            }
        }
        // Qt's own run reports (and handles) a value SQLite refuses.
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant TSQLiteStatement::exec()
{
    if (!m_stmt || size_t(sqlite3_bind_parameter_count(m_stmt)) != m_values.size() || !bindAll())
        return execThroughQuery();
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        sqlite3_reset(m_stmt);
        const qint64 id = sqlite3_last_insert_rowid(sqlite3_db_handle(m_stmt));
        return id ? QVariant(id) : QVariant();
    }
    // The words of QSqlQuery's failed run (a statement prepared as Qt does
    // holds its own message once its step fails).
    const QSqlError error(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                          QString(reinterpret_cast<const QChar *>(sqlite3_errmsg16(sqlite3_db_handle(m_stmt)))),
                          QSqlError::ConnectionError, QString::number(rc));
    sqlite3_reset(m_stmt);
    TConnection::raise(error);
}

int TSQLiteStatement::changes() const
{
    if (m_stmt)
        return sqlite3_changes(sqlite3_db_handle(m_stmt));
    return m_query->numRowsAffected();
}

QVariant TSQLiteStatement::execThroughQuery()
{
    for (size_t i = 0; i < m_values.size(); ++i)
        m_query->bindValue(int(i), m_ascii[i].size >= 0 ? QVariant(QString::fromLatin1(m_ascii[i].text, m_ascii[i].size))
                                                         : m_values[i]);
    const bool ok = m_query->exec();
    // A failed run may have finalised the statement.
    m_stmt = sqliteStatementOf(*m_query);
    if (!ok) {
        const QSqlError error = m_query->lastError();
        m_query->finish();
        TConnection::raise(error);
    }
    QVariant id = m_query->lastInsertId();
    m_query->finish();
    return id;
}
