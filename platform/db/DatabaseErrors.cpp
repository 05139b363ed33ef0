/*
 * Sorts database failures by the words of their messages and puts the known ones into Czech for
 * the user. Raw text goes through databaseErrorMessage, whose tests run in a fixed order, the
 * first match giving the message. Several predicates look both for the database's English words
 * and for the Czech constants below, because a message may already be translated when a caller
 * asks about it; translation and predicate share the constant, so rewording one keeps them in
 * step. isLockConflict and concurrentTransactionOf know the raw words alone and must be asked
 * before the translation replaces them.
 */
#include "DatabaseErrors.h"

#include "OpenDatabaseFiles.h"
#include "SystemErrorText.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

#include <cerrno>

namespace {

// isKeyViolation looks for these words at the start of a message, so both duplicate-key messages
// begin with them and put the detail after a colon.
const QString kDuplicateKey = QStringLiteral("Duplicitní hodnota klíče");
const QString kHeldByAnother =
    QStringLiteral("Databázi právě mění jiný počítač nebo program. Zkuste to prosím znovu.");
const QString kMissingDatabase =
    QStringLiteral("Databáze na serveru neexistuje: server nenašel její soubor.");
const QString kServerUnreachable =
    QStringLiteral("Server databáze není dostupný (nelze s ním navázat spojení).");
// Comes from the same function that the QSqlError overload of databaseErrorMessage calls for
// ENOSPC, so isDatabaseUnavailable can recognise a full disk reported by either overload.
const QString kDiskFull = systemErrorInWords(ENOSPC);
const QString kCannotOpenFile = QStringLiteral("Soubor databáze nelze otevřít: chybí právo k němu nebo ke složce, v níž "
                                               "leží, nebo vedle něj nelze vytvořit pomocné soubory databáze.");
const QString kConnectionLost =
    QStringLiteral("Spojení s databází bylo přerušeno (server ho ukončil nebo není dostupný).");
const QString kDatabaseShutdown =
    QStringLiteral("Databáze je na serveru odstavena (shutdown); dokud ji správce znovu nezpřístupní, nelze s ní pracovat.");

// The texts of a connection that is gone: Firebird's and Qt's.
bool saysConnectionLost(const QString &text)
{
    static const char *const texts[] = {
        "connection shutdown", "connection lost", "Error reading data", "Error writing data",
        "Killed by database administrator", "invalid database handle",
    };
    for (const char *t : texts)
        if (text.contains(QLatin1String(t), Qt::CaseInsensitive))
            return true;
    return false;
}

// Firebird: "database /srv/firma.fdb shutdown".
bool saysDatabaseShutdown(const QString &text)
{
    static const QRegularExpression shutdown(QStringLiteral(R"(\bdatabase\b.*\bshutdown\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    // The pattern alone would also accept a line that mentions a database and then "connection
    // shutdown", which means one connection ended; saysConnectionLost takes that text. The dot
    // does not cross a line break, so "database" and "shutdown" must stand on one line.
    return text.contains(shutdown) && !text.contains(QLatin1String("connection shutdown"), Qt::CaseInsensitive);
}

// The text after a marker up to the end of its line, without quotes.
QString after(const QString &text, const QRegularExpression &marker)
{
    const QRegularExpressionMatch m = marker.match(text);
    // An empty result means the marker is absent or no name follows it; callers read it as "not
    // this failure" and go on to their next test.
    if (!m.hasMatch())
        return QString();
    QString rest = text.mid(m.capturedEnd()).section(u'\n', 0, 0);
    // The next part of a text joined into one line starts after " - ".
    rest = rest.section(QLatin1String(" - "), 0, 0).trimmed();
    rest.remove(u'"');
    return rest;
}

// "Tabulka.Sloupec" of SQLite's constraint texts, or the first name of a list.
QString firstColumn(const QString &columns)
{
    return columns.section(u',', 0, 0).trimmed();
}

} // namespace

// Each test returns at once, so a text of several parts gets the message of the first test it
// passes. Tests that extract a name fall through when the name is empty, and the text then meets
// the remaining tests.
QString databaseErrorMessage(const QString &text)
{
    static const QRegularExpression sqliteUnique(QStringLiteral("UNIQUE constraint failed:"));
    static const QRegularExpression sqliteNotNull(QStringLiteral("NOT NULL constraint failed:"));
    static const QRegularExpression noTable(QStringLiteral("no such table:"));
    static const QRegularExpression noColumn(QStringLiteral("no such column:"));
    static const QRegularExpression firebirdNull(QStringLiteral("validation error for column "));
    // Firebird names the table or column on the next line of its text, which
    // may come joined into one line: "Table unknown - T2 - At line 1, column 13".
    static const QRegularExpression firebirdTable(QStringLiteral(R"(Table unknown[\s-]*)"));
    static const QRegularExpression firebirdColumn(QStringLiteral(R"(Column unknown[\s-]*)"));
    if (isKeyViolation(text)) {
        // "UNIQUE constraint failed: T.A, T.B" names T.A, the first column of the key. Key
        // violations worded by other databases lack this marker, so the column stays empty and the
        // general message is used.
        const QString column = firstColumn(after(text, sqliteUnique));
        return column.isEmpty() ? kDuplicateKey + QStringLiteral(": záznam se stejnou hodnotou v tabulce již je.")
                                : kDuplicateKey + QStringLiteral(": hodnotu pole „%1“ již má jiný záznam.").arg(column);
    }
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("violation of FOREIGN KEY constraint"), Qt::CaseInsensitive))
        return QStringLiteral("Záznam souvisí se záznamy jiné tabulky: nelze jej takto uložit ani zrušit.");
    if (QString column = firstColumn(after(text, sqliteNotNull)); !column.isEmpty())
        return QStringLiteral("Pole „%1“ musí být vyplněno.").arg(column);
    // The null value is required as well, because Firebird reports other values refused by a
    // column's validation with the same opening words. From "T"."C", value "*** null ***" the
    // quotes are removed first and the cut at the comma leaves T.C.
    if (text.contains(firebirdNull) && text.contains(QLatin1String("*** null ***")))
        return QStringLiteral("Pole „%1“ musí být vyplněno.").arg(after(text, firebirdNull).section(u',', 0, 0));
    if (QString table = after(text, noTable); !table.isEmpty())
        return QStringLiteral("Tabulka „%1“ v databázi neexistuje.").arg(table);
    if (QString column = after(text, noColumn); !column.isEmpty())
        return QStringLiteral("Pole „%1“ v databázi neexistuje.").arg(column);
    if (QString table = after(text, firebirdTable); !table.isEmpty() && text.contains(QLatin1String("Table unknown")))
        return QStringLiteral("Tabulka „%1“ v databázi neexistuje.").arg(table);
    if (QString column = after(text, firebirdColumn); !column.isEmpty() && text.contains(QLatin1String("Column unknown")))
        return QStringLiteral("Pole „%1“ v databázi neexistuje.").arg(column);
    if (isMissingDatabase(text))
        return kMissingDatabase;
    if (text.contains(QLatin1String("file is not a database"), Qt::CaseInsensitive))
        return QStringLiteral("Soubor není databází SQLite, nebo je jeho začátek poškozený.");
    if (text.contains(QLatin1String("database disk image is malformed"), Qt::CaseInsensitive))
        return QStringLiteral("Soubor databáze je poškozený (jeho obsah neodpovídá databázi SQLite).");
    if (text.contains(QLatin1String("unable to open database file"), Qt::CaseInsensitive))
        return kCannotOpenFile;
    if (text.contains(QLatin1String("attempt to write a readonly database"), Qt::CaseInsensitive))
        return QStringLiteral("Databáze je jen pro čtení: změny do ní nelze uložit.");
    if (text.contains(QLatin1String("database or disk is full"), Qt::CaseInsensitive))
        return kDiskFull;
    // SQLite's I/O error does not tell its cause, so it counts as a full disk only when one of the
    // open database files is found on such a disk. Otherwise the raw text is kept, and
    // isDatabaseUnavailable still knows it.
    if (text.contains(QLatin1String("disk I/O error"), Qt::CaseInsensitive) && OpenDatabaseFiles::anyOnAFullDisk())
        return kDiskFull;
    if (text.contains(QLatin1String("user name and password are not defined"), Qt::CaseInsensitive))
        return QStringLiteral("Server databáze nepřijal jméno uživatele nebo heslo.");
    if (text.contains(QLatin1String("Unable to complete network request"), Qt::CaseInsensitive))
        return kServerUnreachable;
    if (saysDatabaseShutdown(text))
        return kDatabaseShutdown;
    if (saysConnectionLost(text))
        return kConnectionLost;
    // The lock on a single table is added here because isLockConflict does not count it.
    if (isLockConflict(text) || text.contains(QLatin1String("database table is locked"), Qt::CaseInsensitive))
        return kHeldByAnother;
    return text;
}

// Prefers SQLite's own record of the operating system's error to the message text, which often
// does not tell a full disk from other failures. Call it right after the failure: another call on
// the same connection may replace the codes read here.
QString databaseErrorMessage(const QSqlDatabase &database, const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The type name is compared before the cast, since each driver puts a handle of its own type
    // in the variant. Other databases, a missing driver and a null handle go on to the text alone.
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData())) {
            // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, gives
            // 10, which is SQLITE_IOERR.
            const int code = sqlite3_extended_errcode(sqlite) & 0xff;
            const int system = sqlite3_system_errno(sqlite);
            // The system's error number may remain from an earlier failure, so it is believed only
            // together with a result code that a file operation can cause. Numbers outside this
            // list leave the decision to the text.
            if ((code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_CANTOPEN || code == SQLITE_READONLY) &&
                (system == ENOSPC || system == EDQUOT || system == EFBIG || system == EROFS))
                return systemErrorInWords(system);
        }
    }
    return databaseErrorMessage(text);
}

// Needs the database's own text: the Czech words of kHeldByAnother are not recognised here, unlike
// in isDatabaseHeldByAnother.
bool isLockConflict(const QString &text)
{
    return text.contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("lock conflict on no wait transaction"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("lock time-out on wait transaction"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("conflicts with concurrent update"), Qt::CaseInsensitive);
}

// "concurrent transaction number is 4711" gives 4711. A number too large for 64 bits gives 0, the
// same as no number.
qint64 concurrentTransactionOf(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("concurrent transaction number is (\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString heldByAnotherMessage()
{
    return kHeldByAnother;
}

bool isKeyViolation(const QString &message)
{
    // SQLite; Firebird (a key constraint, a unique index); SQL Server (a key
    // constraint and a unique index alike); and the system's own words for them.
    return message.startsWith(kDuplicateKey)
        || message.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("attempt to store duplicate value"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("Cannot insert duplicate key"), Qt::CaseInsensitive);
}

// Both parts of the error are searched, as the words may stand in either of them.
bool isKeyViolation(const QSqlError &error)
{
    return isKeyViolation(error.databaseText()) || isKeyViolation(error.driverText());
}

bool isMissingDatabase(const QString &message)
{
    // Firebird cannot open the file of the database named: the server's
    // words on Linux and on Windows, and the system's own for them.
    if (message.startsWith(kMissingDatabase))
        return true;
    // All three parts must be present. An open refused for lack of rights has the first two but
    // not a reason saying the file or path is missing, so it does not pass for a database that is
    // not there.
    return message.contains(QLatin1String("I/O error during"), Qt::CaseInsensitive)
        && message.contains(QLatin1String("open"), Qt::CaseInsensitive)
        && (message.contains(QLatin1String("No such file or directory"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("cannot find the file"), Qt::CaseInsensitive)
            || message.contains(QLatin1String("cannot find the path"), Qt::CaseInsensitive));
}

QString connectionLostMessage()
{
    return kConnectionLost;
}

// The Czech constants are sought anywhere in the message, so words put around them do not hide the
// lost connection.
bool isConnectionLost(const QString &message)
{
    // The server's words, or the system's own for them.
    if (message.contains(kServerUnreachable) || message.contains(kConnectionLost) || message.contains(kDatabaseShutdown))
        return true;
    return saysConnectionLost(message) || saysDatabaseShutdown(message)
        || message.contains(QLatin1String("Unable to complete network request"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("database shutdown"), Qt::CaseInsensitive);
}

// Firebird's lock conflicts are recognised here only after databaseErrorMessage has turned them
// into kHeldByAnother; raw, they are a matter for isLockConflict.
bool isDatabaseHeldByAnother(const QString &message)
{
    return message.contains(kHeldByAnother) || message.contains(QLatin1String("database is locked"), Qt::CaseInsensitive);
}

bool isDatabaseUnavailable(const QString &message)
{
    // Short fragments catch whole families: "lock conflict" fits Firebird's message whatever
    // follows it, and "I/O error during" fits a failed read or write as well as a failed open.
    static const char *const texts[] = {
        // SQLite
        "database is locked", "database table is locked", "disk I/O error", "database or disk is full",
        "unable to open database file", "attempt to write a readonly database",
        // Firebird
        "lock conflict", "deadlock", "with concurrent update", "connection shutdown", "connection lost",
        "Error reading data", "Error writing data",
        "Unable to complete network request", "Killed by database administrator", "database shutdown",
        "I/O error during",
    };
    // And the system's own words for a database held by another program, a
    // server out of reach, a database the server cannot find and a full disk.
    if (message.contains(kHeldByAnother) || message.contains(kServerUnreachable) || message.contains(kMissingDatabase)
        || message.contains(kDiskFull) || message.contains(kConnectionLost) || message.contains(kDatabaseShutdown)
        || message.contains(kCannotOpenFile))
        return true;
    if (saysConnectionLost(message) || saysDatabaseShutdown(message))
        return true;
    for (const char *text : texts)
        if (message.contains(QLatin1String(text), Qt::CaseInsensitive))
            return true;
    return false;
}
