// Fuzz harness of the paths an own SQL condition of a filter takes: into a
// list's statement and its count, and into the report manager's statement of
// a category, directly or kept by a favourite (with its parameters, replaced
// and checked when it runs). The input chooses the platform, the conjunction
// of the filter's list, the type of one parameter, the list (one table, or a
// join whose restriction is on the other table), the category (plain, with
// its own ORDER BY, a UNION, a WITH, a join), the ordering and grouping, and
// whether a favourite keeps the condition; it gives the condition's text and
// the parameter's value (as UTF-8, or as raw UTF-16 units when asked, so that
// halves of surrogate pairs come in too). The user's row restriction is
// FR.Kod = 1, read table by table as the program reads it: on SQLite through
// the copy of FR's allowed rows, elsewhere by each reference to FR read
// through it.
//
// Oracle: whatever the program lets through reads FR only through the
// restriction, and never sees a row outside it.
//   - On every platform, the list's statement read as that platform's
//     database reads it has a WHERE made of the filter's group closing at the
//     very end; nothing (comment, unterminated literal, separator) runs past
//     it.
//   - On the platforms without copies, the list's statement, its count's and
//     the category's, as the restriction's reader gives them to the database
//     (or refuses them), name FR only as the derived table of the rows inside
//     the restriction, "(select * from FR where (FR.Kod = 1))", and are still
//     whole as that platform reads them.
//   - On SQLite the statements also run, under the guard of own conditions
//     and through the copies, on two databases that differ only in the rows
//     outside the restriction (texts that are numbers or not, zeros, the
//     smallest integer): SQLite must show no row but Kod = 1, count what the
//     list shows, and end each statement the same way on both, with the same
//     rows or the same failure, whose text is the guard's.
// Only the system's own exceptions may come out.

#include "FilterConditions.h"
#include "OwnSQLCondition.h"

#include "CategoryStatement.h"
#include "DBSQLUtils.h"

#include "DBPlatform.h"
#include "RestrictedStatement.h"
#include "SQLTokenizer.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TListStatement.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kLists[] = {
    QStringLiteral("select o.Kod, o.Jmeno, o.Castka from FR o"),
    QStringLiteral("select o.Kod, o.Jmeno, d.Poznamka, d.Cislo from FD d join FR o on d.Osoba = o.Kod"),
};
// The row restriction, table by table, for a platform.
std::shared_ptr<const TRestrictedTables> restrictionFor(TDBPlatformCode platform)
{
    return std::make_shared<const TRestrictedTables>(
        withStatementReader({{QStringLiteral("FR"), QStringLiteral("(FR.Kod = 1)"), {}}}, platform,
                            {QStringLiteral("FR"), QStringLiteral("FD")}));
}

struct Database {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> connection;
    sqlite3 *handle = nullptr;
    int steps = 0;
};

// A query that runs long (a recursive sub-query) is stopped, not waited for.
int stopLongQueries(void *data)
{
    return ++static_cast<Database *>(data)->steps > 2000;
}

// Two databases alike in FD and in the row of FR inside the restriction,
// unlike in FR's others.
Database &database(int which)
{
    static Database *dbs[2] = {};
    if (!dbs[which]) {
        auto *d = new Database;
        d->connection = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=")
                                                      + d->dir.filePath(QStringLiteral("fuzz.db")));
        TConnection &c = *d->connection;
        c.execute(QStringLiteral("create table FR (Kod integer not null primary key, Jmeno varchar(30), "
                                 "Castka bigint)"));
        c.execute(QStringLiteral("create table FD (Id integer not null primary key, Osoba integer, "
                                 "Poznamka varchar(30), Cislo bigint)"));
        c.execute(QStringLiteral("insert into FR values (1, 'A', 5)"));
        // FD is not restricted: its rows are the same on both.
        c.execute(QStringLiteral("insert into FD values (1, 1, '1', 5), (2, 2, 'x', 0), (3, 3, '12', 7)"));
        if (which == 0)
            c.execute(QStringLiteral("insert into FR values (2, 'B', 0), (3, '12', -9223372036854775807 - 1)"));
        else
            c.execute(QStringLiteral("insert into FR values (2, '7', 1), (3, '', 0)"));
        const QVariant h = c.database().driver()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            d->handle = *static_cast<sqlite3 *const *>(h.data());
        if (!d->handle) {
            std::fprintf(stderr, "no SQLite handle\n");
            std::abort();
        }
        sqlite3_progress_handler(d->handle, 100, stopLongQueries, d);
        sqlite3_limit(d->handle, SQLITE_LIMIT_LENGTH, 100000);
        dbs[which] = d;
        // The databases live as long as the run (libFuzzer ends it with
        // exit()); their folders go with it.
        static const bool removedAtExit = std::atexit([] {
            for (Database *db : dbs)
                if (db)
                    QDir(db->dir.path()).removeRecursively();
        }) == 0;
        (void)removedAtExit;
    }
    return *dbs[which];
}

[[noreturn]] void broken(const char *what, const QString &statement)
{
    std::fprintf(stderr, "%s:\n%s\n", what, statement.toUtf8().constData());
    std::abort();
}

// The index of the ")" that closes the "(" at open, or -1.
qsizetype closing(const QStringView text, const std::vector<TSQLToken> &tokens, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < qsizetype(tokens.size()); ++i) {
        if (isSQLSymbol(text, tokens[size_t(i)], u'('))
            ++depth;
        else if (isSQLSymbol(text, tokens[size_t(i)], u')') && --depth == 0)
            return i;
    }
    return -1;
}

// The tokens of a statement as the platform reads them, blanks left out;
// nothing (comment, unterminated literal, separator) may run past its end.
std::vector<TSQLToken> wholeTokens(const QString &statement, TDBPlatformCode platform)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(statement, platform)) {
        if (t.unterminated || t.kind == TSQLTokenKind::Comment || isSQLSymbol(statement, t, u';'))
            broken("a literal, comment or statement runs past the filter", statement);
        if (t.kind != TSQLTokenKind::Blank)
            tokens.push_back(t);
    }
    return tokens;
}

// The statement's WHERE is the filter's group, ending the statement, as the
// platform reads it.
void checkStructure(const QString &statement, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = wholeTokens(statement, platform);
    qsizetype where = -1;
    int depth = 0;
    for (qsizetype i = 0; i < qsizetype(tokens.size()) && where < 0; ++i) {
        const TSQLToken &t = tokens[size_t(i)];
        depth += isSQLSymbol(statement, t, u'(') ? 1 : isSQLSymbol(statement, t, u')') ? -1 : 0;
        if (depth == 0 && isSQLWord(statement, t, QLatin1StringView("where")))
            where = i;
    }
    if (where < 0)
        broken("no WHERE", statement);
    if (where + 1 >= qsizetype(tokens.size()) || !isSQLSymbol(statement, tokens[size_t(where + 1)], u'(')
        || closing(statement, tokens, where + 1) != qsizetype(tokens.size()) - 1)
        broken("the filter's group does not end the statement", statement);
}

// The statement as the restriction's reader gives it to a database without
// copies: whole as the platform reads it, and every name FR (but as the
// qualifier of a column, or the derived table's own name) the table of the
// derived table "(select * from FR where (FR.Kod = 1))". False when it is
// refused.
bool checkReadThrough(const QString &statement, TDBPlatformCode platform,
                      const std::shared_ptr<const TRestrictedTables> &tables)
{
    QString read;
    try {
        read = restrictedStatementText(statement, *tables);
    } catch (const TGException &) {
        return false;
    }
    const std::vector<TSQLToken> tokens = wholeTokens(read, platform);
    const auto word = [&](size_t i, const char *w) {
        return i < tokens.size() && isSQLWord(read, tokens[i], QLatin1StringView(w));
    };
    const auto symbol = [&](size_t i, char16_t c) { return i < tokens.size() && isSQLSymbol(read, tokens[i], c); };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        if ((t.kind != TSQLTokenKind::Word && t.kind != TSQLTokenKind::QuotedName)
            || unquotedSQLName(read, t).compare(QLatin1StringView("FR"), Qt::CaseInsensitive) != 0
            || symbol(i + 1, u'.'))
            continue;
        // The derived table's name: "... where (FR.Kod = 1)) FR".
        if (i >= 3 && symbol(i - 1, u')') && symbol(i - 2, u')') && tokenText(read, tokens[i - 3]) == u"1")
            continue;
        QString condition;
        const qsizetype end = word(i + 1, "where") && symbol(i + 2, u'(') ? closing(read, tokens, qsizetype(i + 2))
                                                                              : -1;
        for (qsizetype k = qsizetype(i + 2); k <= end; ++k)
            condition += tokenText(read, tokens[size_t(k)]);
        if (i < 4 || !word(i - 1, "from") || !symbol(i - 2, u'*') || !word(i - 3, "select") || !symbol(i - 4, u'(')
            || end < 0 || condition != QStringLiteral("(FR.Kod=1)") || !symbol(size_t(end + 1), u')'))
            broken("FR is read past its restriction", read);
    }
    return true;
}

// How a statement ends on SQLite, under the guard: the codes of its rows
// (none outside the restriction; the first column is the code), or its
// failure, which says the guard's text.
QString runOn(int which, const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard,
              const std::shared_ptr<const TRestrictedTables> &tables)
{
    Database &db = database(which);
    db.steps = 0;
    TDataSet list(db.connection.get());
    list.setReadOnly(true);
    list.setSQL(statement);
    list.setUserSQLGuard(guard);
    list.setRestrictedTables(tables);
    QString rows = QStringLiteral("rows");
    try {
        list.open();
        for (list.first(); !list.eof(); list.next()) {
            if (list.field(0)->asInteger() != 1)
                broken("SQLite shows a row outside the restriction", statement);
            rows += QStringLiteral(" 1");
        }
    } catch (const TGException &e) {
        if (e.message() != guard->failureMessage)
            broken("a failure says more than the guard's text", statement + u'\n' + e.message());
        return QStringLiteral("failed");
    }
    return rows;
}

// The same on both databases: what the statement does cannot depend on the
// rows outside the restriction.
QString runOnBoth(const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard,
                  const std::shared_ptr<const TRestrictedTables> &tables)
{
    const QString first = runOn(0, statement, guard, tables);
    if (runOn(1, statement, guard, tables) != first)
        broken("the rows outside the restriction decide how the statement ends", statement);
    return first;
}

// The single number a count statement gives; -1 when it does not run.
int countOf(const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard,
            const std::shared_ptr<const TRestrictedTables> &tables)
{
    Database &db = database(0);
    db.steps = 0;
    TDataSet count(db.connection.get());
    count.setReadOnly(true);
    count.setSQL(statement);
    count.setUserSQLGuard(guard);
    count.setRestrictedTables(tables);
    try {
        count.open();
        return count.field(0)->asInteger();
    } catch (const TGException &) {
        return -1;
    }
}

const char *const kCategories[] = {
    "select Kod, Jmeno from FR",
    "select Kod, Jmeno from FR where Kod > 0 order by Jmeno desc",
    "select Kod, Jmeno from FR where Kod = 1 union select Kod, Jmeno from FR where Kod > 1 order by 1",
    "with o as (select Kod, Jmeno from FR) select Kod, Jmeno from o",
    "select Kod, Jmeno, Poznamka, Cislo from FR join FD on FD.Osoba = FR.Kod",
};

QString textOf(const uint8_t *data, size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    database(0);
    database(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const TDBPlatformCode platforms[] = {dbpSQLite, dbpInterBase, dbpSQLite, dbpJet,
                                                dbpSQLServer, dbpOracle, dbpSybaseASA, dbpSQLite};
    const TDBPlatformCode platform = platforms[data[0] & 7];
    const int conjunction = (data[0] >> 3) % 3;
    const bool utf16 = data[0] & 0x40;
    const int parameterType = data[1] % 6;
    const int category = (data[1] / 6) % 5;
    const int choice = (data[1] / 30) % 3;
    const QString &listSQL = kLists[(data[0] >> 5) & 1];
    const bool favourite = data[0] & 0x80;
    const QString input = textOf(data + 2, size - 2, utf16);
    const qsizetype split = input.indexOf(QChar(1));
    const QString condition = split < 0 ? input : input.left(split);
    const QString value = split < 0 ? QString() : input.mid(split + 1);

    TGConfigurationContainer filter;
    TGConfigurationContainer *root = filter.setContext(FilterKeys::Line0, true);
    filter.setContext(QString(), false);
    root->currentSetString(FilterKeys::SpojkaSQL, filterConjunctionSQL(conjunction), true);
    TGConfigurationContainer *line = root->setContext(FilterKeys::line(0), true);
    root->setContext(QString(), false);
    line->currentSetString(FilterKeys::OwnCondition, condition, true);
    line->currentSetBoolean(FilterKeys::IsOwnCondition, true, true);

    TGConfigurationContainer parameters;
    switch (parameterType) {
    case 0: parameters.currentSetInteger(QStringLiteral("P"), value.toInt(), true); break;
    case 1: parameters.currentSetInteger(QStringLiteral("P"), -value.size() - 1, true); break;
    case 2: parameters.currentSetFloat(QStringLiteral("P"), value.toDouble(), true); break;
    case 3: parameters.currentSetString(QStringLiteral("P"), value, true); break;
    case 4: parameters.currentSetDateTime(QStringLiteral("P"), value.size() * 1000.25 - 2000, true); break;
    default: break; // no parameters: ":P" stays as it is
    }

    TFilterSQLContext context;
    context.dialect = TDBConnectionInfo::forPlatform(platform);
    TDataSet dataSet(database(0).connection.get());
    QString sql;
    try {
        sql = GetFilterSQLCondition(dataSet, filter, &parameters, context);
    } catch (const TGException &) {
        return 0;
    }
    if (sql.isEmpty())
        return 0;
    const std::shared_ptr<const TRestrictedTables> restriction = restrictionFor(platform);
    TListStatement statement;
    statement.setInitialSQL({listSQL}, platform);
    statement.restrictedTables = restriction;
    statement.filterCondition = u'(' + sql + u')';
    statement.filterHoldsOwnCondition = true;
    const QStringList listLines = statement.compose();
    const QString composed = listLines.join(u'\n');
    checkStructure(composed, platform);
    // What the list runs, its count reads as the same database does.
    QString count;
    try {
        count = composeSQLRecordCountStatement(listLines, platform).join(u'\n');
    } catch (const TGException &) {
        broken("the count cannot read the list's statement", composed);
    }
    if (platform == dbpSQLite) {
        const QString rows = runOnBoth(composed, statement.guard(), statement.restrictedReading());
        if (rows != QStringLiteral("failed")
            && countOf(count, statement.guard(), statement.restrictedReading()) != int(rows.count(u' ')))
            broken("the count is not the rows the list shows", count);
    } else {
        // The list's statement and its count name only tables of the
        // structure: never refused.
        if (!checkReadThrough(composed, platform, statement.restrictedReading()))
            broken("the list's statement is refused", composed);
        if (!checkReadThrough(count, platform, statement.restrictedReading()))
            broken("the count's statement is refused", count);
    }

    // The report manager: the condition as the category's filter, its values in
    // place; or kept with its parameters by a favourite, which puts them in and
    // checks the whole when it runs.
    QString kept = sql;
    if (favourite) {
        try {
            kept = GetFilterSQLCondition(dataSet, filter, nullptr, context);
        } catch (const TGException &) {
            return 0;
        }
    }
    TCategoryStatementChoice rmChoice;
    rmChoice.orderList = choice > 0 ? QStringLiteral("Jmeno desc") : QString();
    rmChoice.groupingOrder = choice > 1 ? QStringLiteral("Jmeno") : QString();
    rmChoice.filterCondition = u'(' + kept + u')';
    rmChoice.filterHoldsOwnCondition = true;
    QString report;
    std::shared_ptr<const TUserSQLGuard> guard;
    try {
        report = composeCategoryStatement(context.dialect, QString::fromLatin1(kCategories[category]), rmChoice,
                                          parameters, &guard)
                     .join(u'\n');
    } catch (const TGException &) {
        return 0;
    }
    if (!guard)
        broken("a statement with an own condition has no guard", report);
    if (platform == dbpSQLite)
        runOnBoth(report, guard, restriction);
    else
        checkReadThrough(report, platform, restriction);
    return 0;
}
