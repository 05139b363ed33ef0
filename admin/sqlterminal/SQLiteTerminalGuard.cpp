/*
 * Watches a SQLite connection while the terminal works on it, and cuts typed text into statements.
 * SQLite calls authorize while it prepares a statement and progress while it runs one; both get
 * the guard through the pointer registered with them. A refusal is remembered in m_refused until
 * checkRefused raises and clears it, and a stop is remembered in m_stopped. Cutting comes in two
 * forms: statementTexts only reads the text, while split prepares each statement on the
 * connection.
 */
#include "SQLiteTerminalGuard.h"

#include "DBPlatform.h"
#include "DatabaseErrors.h"
#include "SQLTokenizer.h"
#include "TSQLTerminalRunner.h"

#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

#include <cstring>
#include <strings.h>

TSQLiteTerminalGuard::TSQLiteTerminalGuard(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw ESQLTerminalError(QStringLiteral("Spojení s databází není spojením SQLite!"));
    // The variant holds the sqlite3 pointer itself, so its data is a pointer to that pointer; the
    // type name was checked above to make this cast valid.
    m_db = *static_cast<sqlite3 *const *>(handle.data());
    if (!m_db)
        throw ESQLTerminalError(QStringLiteral("Spojení s databází není otevřeno!"));
    // SQLite keeps one authorizer per connection, so a second guard on the same connection would
    // replace this one and remove the authorizer when it goes. Guards must not overlap.
    sqlite3_set_authorizer(m_db, &TSQLiteTerminalGuard::authorize, this);
}

TSQLiteTerminalGuard::~TSQLiteTerminalGuard()
{
    if (!m_db)
        return;
    // Both callbacks hold a pointer to this object and have to be taken off before it is gone.
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (m_stopAsked)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

void TSQLiteTerminalGuard::setStopAsked(std::function<bool()> stopAsked)
{
    m_stopAsked = std::move(stopAsked);
    // Starting the clock here puts the first question at least 50 ms after this call. An empty
    // function takes the handler off instead.
    m_sinceAsked.start();
    // Every thousand steps of SQLite's machine: far below a millisecond apart.
    sqlite3_progress_handler(m_db, m_stopAsked ? 1000 : 0, m_stopAsked ? &TSQLiteTerminalGuard::progress : nullptr,
                             this);
}

int TSQLiteTerminalGuard::progress(void *self)
{
    auto *guard = static_cast<TSQLiteTerminalGuard *>(self);
    // SQLite calls this far more often than the question needs asking: at 30 ms it returns 0 at
    // once, from 50 ms on it asks and starts counting again. A nonzero return makes SQLite
    // interrupt the statement.
    if (guard->m_sinceAsked.elapsed() < 50)
        return 0;
    guard->m_sinceAsked.restart();
    if (!guard->m_stopAsked())
        return 0;
    guard->m_stopped = true;
    return 1;
}

int TSQLiteTerminalGuard::authorize(void *self, int action, const char *first, const char *second, const char *,
                                    const char *)
{
    auto *guard = static_cast<TSQLiteTerminalGuard *>(self);
    QString refused;
    switch (action) {
    case SQLITE_ATTACH:
        refused = QStringLiteral("ATTACH");
        break;
    case SQLITE_DETACH:
        refused = QStringLiteral("DETACH");
        break;
    case SQLITE_FUNCTION:
        if (second && strcasecmp(second, "load_extension") == 0)
            refused = QStringLiteral("load_extension");
        break;
    case SQLITE_PRAGMA:
        if (first && strcasecmp(first, "writable_schema") == 0)
            refused = QStringLiteral("PRAGMA writable_schema");
        break;
    default:
        break;
    }
    if (refused.isEmpty())
        return SQLITE_OK;
    // Kept because SQLite's own error for a denied action does not say it in the terminal's words.
    guard->m_refused = refused;
    return SQLITE_DENY;
}

void TSQLiteTerminalGuard::checkRefused()
{
    if (m_refused.isEmpty())
        return;
    // Copied and cleared before the throw, so one refusal is raised once and does not reappear for
    // a later statement.
    const QString what = m_refused;
    m_refused.clear();
    throw ESQLTerminalError(
        QStringLiteral("Příkaz \"%1\" není v SQL terminálu povolen, žádný příkaz nebyl proveden.").arg(what));
}

QStringList TSQLiteTerminalGuard::statementTexts(const QString &text)
{
    QStringList statements;
    // Keeps a piece only when it holds some token besides blanks and comments: "SELECT 1; ; SELECT
    // 2" gives two statements.
    const auto take = [&](qsizetype from, qsizetype to) {
        const QString piece = text.mid(from, to - from);
        for (const TSQLToken &token : tokenizeSQL(piece, dbpSQLite))
            if (token.kind != TSQLTokenKind::Blank && token.kind != TSQLTokenKind::Comment) {
                statements << piece.trimmed();
                return;
            }
    };
    qsizetype start = 0;
    for (const TSQLToken &token : tokenizeSQL(text, dbpSQLite)) {
        if (!isSQLSymbol(text, token, u';'))
            continue;
        const qsizetype end = token.pos + 1;
        // The text since the last cut is tested together with this semicolon. In "CREATE TRIGGER
        // ... BEGIN DELETE FROM a; END;" the first semicolon leaves it incomplete and the one
        // after END completes it.
        if (!sqlite3_complete(text.mid(start, end - start).toUtf8().constData()))
            continue; // inside a trigger's body
        take(start, token.pos);
        start = end;
    }
    // The last statement needs no closing semicolon.
    take(start, text.size());
    return statements;
}

QList<TSQLiteTerminalGuard::TStatement> TSQLiteTerminalGuard::split(const QString &text)
{
    QList<TStatement> statements;
    // Kept as UTF-8 bytes because SQLite reports the end of each statement as a pointer into this
    // buffer, which must live through the loop.
    const QByteArray utf8 = text.toUtf8();
    const char *rest = utf8.constData();
    const char *end = rest + utf8.size();
    while (rest < end) {
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        const int rc = sqlite3_prepare_v2(m_db, rest, int(end - rest), &statement, &tail);
        if (rc != SQLITE_OK) {
            // Read before the finalize, since a later call on the connection may replace the
            // message. A refusal takes precedence over it.
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            sqlite3_finalize(statement);
            checkRefused();
            throw ESQLTerminalError(databaseErrorMessage(message));
        }
        // SQLite succeeds without giving a statement when the piece is only blanks or a comment.
        if (statement) {
            TStatement found;
            found.text = QString::fromUtf8(rest, int(tail - rest)).trimmed();
            // The second trim removes a blank that stood before the semicolon: "SELECT 1 ;"
            // becomes "SELECT 1".
            if (found.text.endsWith(u';'))
                found.text.chop(1);
            found.text = found.text.trimmed();
            found.columns = sqlite3_column_count(statement);
            sqlite3_finalize(statement);
            statements << found;
        }
        // Without progress in the text the loop would never end.
        if (!tail || tail <= rest)
            break;
        rest = tail;
    }
    return statements;
}
