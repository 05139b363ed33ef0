#include "DatabaseCollation.h"

#include "NameCollation.h"
#include "TConnection.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>

namespace {

constexpr char kName[] = "CZECH";
// Whether the collation of a Firebird connection's database can be used, kept
// on the connection's driver: it lives as long as that connection.
constexpr char kKnownProperty[] = "kvorixNameCollation";

int compareUtf8Names(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    // SQLite compares two texts only: values of other kinds never get here.
    return compareNames(QString::fromUtf8(static_cast<const char *>(a), lengthA),
                        QString::fromUtf8(static_cast<const char *>(b), lengthB));
}

} // namespace

void registerNameCollation(QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData()))
        sqlite3_create_collation(sqlite, kName, SQLITE_UTF8, nullptr, compareUtf8Names);
}

QString firebirdNameCollationStatement()
{
    return QStringLiteral("CREATE COLLATION %1 FOR UTF8 FROM UNICODE CASE INSENSITIVE 'LOCALE=cs_CZ'")
        .arg(QLatin1String(kName));
}

bool firebirdHasNameCollation(TConnection &connection)
{
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    return query.exec(QStringLiteral("select count(*) from rdb$collations where rdb$collation_name = '%1'")
                          .arg(QLatin1String(kName)))
           && query.next() && query.value(0).toInt() > 0;
}

QString nameCollationClause(TConnection &connection)
{
    const QString clause = QStringLiteral(" COLLATE ") + QLatin1String(kName);
    if (connection.isSQLite())
        return clause;
    if (!connection.isFirebird())
        return {};
    QSqlDatabase db = connection.database();
    QSqlDriver *driver = db.driver();
    if (!driver)
        return {};
    QVariant usable = driver->property(kKnownProperty);
    if (!usable.isValid()) {
        // Tried rather than looked up: a collation of ICU's rules that the
        // server cannot load (another ICU than the one it was made with) fails
        // every statement naming it, and the lists then order as before.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        usable = query.exec(QStringLiteral("select cast('a' as varchar(1) character set utf8) collate %1 "
                                           "from rdb$database")
                                .arg(QLatin1String(kName)))
                 && query.next();
        driver->setProperty(kKnownProperty, usable);
    }
    return usable.toBool() ? clause : QString();
}

void nameCollationMade(TConnection &connection)
{
    if (QSqlDriver *driver = connection.database().driver())
        driver->setProperty(kKnownProperty, QVariant());
}
