// Fuzz harness of the paths an own SQL condition of a filter takes: into a
// list's statement and its count, and into the report manager's statement of
// a category, directly or kept by a favourite (with its parameters, replaced
// and checked when it runs). The input chooses the platform, the conjunction
// of the filter's list, the type of one parameter, the list (one table, or a
// join whose restriction is on the other table), the category (plain, with
// its own ORDER BY, a UNION, a WITH, a join), the ordering and grouping, and
// whether a favourite keeps the condition; it gives the condition's text and
// the parameter's value (as UTF-8, or as raw UTF-16 units when asked, so that
// halves of surrogate pairs come in too). The list's statement joins the
// filter with the row restriction o.Kod = 1, the category's with Kod = 1.
//
// Oracle: whatever the program lets through still applies the restriction to
// every row, and never sees a row outside it.
//   - On every platform, the list's statement read as that platform's
//     database reads it has a WHERE made of the restriction's group, "and",
//     and the filter's group closing at the very end; nothing (comment,
//     unterminated literal, separator) runs past it.
//   - The count's statement and the category's statement, read the same way,
//     hold the restriction as a group that their outermost WHERE joins by
//     "and" alone.
//   - On SQLite the statements also run, under the guard of own conditions,
//     on two databases that differ only in the rows outside the restriction
//     (texts that are numbers or not, zeros, the smallest integer): SQLite
//     must show no row but Kod = 1, count what the list shows, and end each
//     statement the same way on both, with the same rows or the same failure,
//     whose text is the guard's.
// Only the system's own exceptions may come out.

#include "FilterConditions.h"
#include "OwnSQLCondition.h"

#include "CategoryStatement.h"
#include "DBSQLUtils.h"

#include "DBPlatform.h"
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
    QStringLiteral("select o.Kod, o.Jmeno from FR o"),
    QStringLiteral("select o.Kod, o.Jmeno, d.Poznamka, d.Cislo from FD d join FR o on d.Osoba = o.Kod"),
};
const QString kRestriction = QStringLiteral("(o.Kod = 1)");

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

// Two databases alike in the rows of Kod 1 and unlike in the others.
Database &database(int which)
{
    static Database *dbs[2] = {};
    if (!dbs[which]) {
        auto *d = new Database;
        d->connection = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=")
                                                      + d->dir.filePath(QStringLiteral("fuzz.db")));
        TConnection &c = *d->connection;
        c.execute(QStringLiteral("create table FR (Kod integer not null primary key, Jmeno varchar(30))"));
        c.execute(QStringLiteral("create table FD (Id integer not null primary key, Osoba integer, "
                                 "Poznamka varchar(30), Cislo bigint)"));
        c.execute(QStringLiteral("insert into FR values (1, 'A')"));
        c.execute(QStringLiteral("insert into FD values (1, 1, '1', 5)"));
        if (which == 0) {
            c.execute(QStringLiteral("insert into FR values (2, 'B'), (3, 'C')"));
            c.execute(QStringLiteral("insert into FD values (2, 2, 'x', 0), (3, 3, '12', -9223372036854775807 - 1)"));
        } else {
            c.execute(QStringLiteral("insert into FR values (2, '7'), (3, '')"));
            c.execute(QStringLiteral("insert into FD values (2, 2, '0', 1), (3, 3, 'Zeman', 0)"));
        }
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

// The statement's WHERE is (restriction) and (filter), as the platform reads it.
void checkStructure(const QString &statement, TDBPlatformCode platform)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(statement, platform)) {
        if (t.unterminated || t.kind == TSQLTokenKind::Comment || isSQLSymbol(statement, t, u';'))
            broken("a literal, comment or statement runs past the filter", statement);
        if (t.kind != TSQLTokenKind::Blank)
            tokens.push_back(t);
    }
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
    // ( (o.Kod = 1) ) and ( filter ) and nothing after it.
    const qsizetype first = where + 1;
    const qsizetype firstEnd = closing(statement, tokens, first);
    if (firstEnd < 0)
        broken("the restriction's group is not closed", statement);
    QString restriction;
    for (qsizetype i = first + 1; i < firstEnd; ++i)
        restriction += tokenText(statement, tokens[size_t(i)]);
    if (restriction != QStringLiteral("(o.Kod=1)"))
        broken("the restriction is not the first condition", statement);
    if (firstEnd + 2 >= qsizetype(tokens.size()) || !isSQLWord(statement, tokens[size_t(firstEnd + 1)],
                                                                QLatin1StringView("and")))
        broken("the filter is not joined by and", statement);
    if (closing(statement, tokens, firstEnd + 2) != qsizetype(tokens.size()) - 1)
        broken("the filter's group does not end the statement", statement);
}

// Whether the tokens, a condition, hold the restriction as a group joined by
// "and" alone (through parentheses around such groups).
bool impliesRestriction(QStringView text, const std::vector<TSQLToken> &tokens, size_t begin, size_t end,
                        const QString &restriction)
{
    while (end - begin >= 2 && isSQLSymbol(text, tokens[begin], u'(')
           && closing(text, tokens, qsizetype(begin)) == qsizetype(end) - 1) {
        QString inner;
        for (size_t i = begin; i < end; ++i)
            inner += tokenText(text, tokens[i]);
        if (inner.compare(restriction, Qt::CaseInsensitive) == 0)
            return true;
        ++begin;
        --end;
    }
    std::vector<size_t> ands;
    int depth = 0;
    for (size_t i = begin; i < end; ++i) {
        const TSQLToken &t = tokens[i];
        depth += isSQLSymbol(text, t, u'(') ? 1 : isSQLSymbol(text, t, u')') ? -1 : 0;
        if (depth != 0)
            continue;
        if (isSQLWord(text, t, QLatin1StringView("or")) || isSQLWord(text, t, QLatin1StringView("not")))
            return false;
        if (isSQLWord(text, t, QLatin1StringView("and")))
            ands.push_back(i);
    }
    if (ands.empty())
        return false;
    size_t from = begin;
    ands.push_back(end);
    for (const size_t to : ands) {
        if (impliesRestriction(text, tokens, from, to, restriction))
            return true;
        from = to + 1;
    }
    return false;
}

// The statement's outermost WHERE (up to its ORDER BY) holds the restriction.
void checkRestricted(const QString &statement, TDBPlatformCode platform, const QString &restriction)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(statement, platform)) {
        if (t.unterminated || t.kind == TSQLTokenKind::Comment || isSQLSymbol(statement, t, u';'))
            broken("a literal, comment or statement runs past the filter", statement);
        if (t.kind != TSQLTokenKind::Blank)
            tokens.push_back(t);
    }
    size_t where = tokens.size(), end = tokens.size();
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        depth += isSQLSymbol(statement, t, u'(') ? 1 : isSQLSymbol(statement, t, u')') ? -1 : 0;
        if (depth == 0 && isSQLWord(statement, t, QLatin1StringView("where")))
            where = i, end = tokens.size();
        else if (depth == 0 && where < tokens.size() && isSQLWord(statement, t, QLatin1StringView("order")))
            end = i;
    }
    if (where == tokens.size())
        broken("no WHERE", statement);
    QString compact; // the restriction's tokens without blanks, as they are compared
    for (const TSQLToken &t : tokenizeSQL(restriction, platform))
        if (t.kind != TSQLTokenKind::Blank)
            compact += tokenText(restriction, t);
    if (!impliesRestriction(statement, tokens, where + 1, end, compact))
        broken("the WHERE does not hold the restriction by itself", statement);
}

// How a statement ends on SQLite, under the guard: the codes of its rows
// (none outside the restriction; the first column is the code), or its
// failure, which says the guard's text.
QString runOn(int which, const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard)
{
    Database &db = database(which);
    db.steps = 0;
    TDataSet list(db.connection.get());
    list.setReadOnly(true);
    list.setSQL(statement);
    list.setUserSQLGuard(guard);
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
QString runOnBoth(const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard)
{
    const QString first = runOn(0, statement, guard);
    if (runOn(1, statement, guard) != first)
        broken("the rows outside the restriction decide how the statement ends", statement);
    return first;
}

// The single number a count statement gives; -1 when it does not run.
int countOf(const QString &statement, const std::shared_ptr<const TUserSQLGuard> &guard)
{
    Database &db = database(0);
    db.steps = 0;
    TDataSet count(db.connection.get());
    count.setReadOnly(true);
    count.setSQL(statement);
    count.setUserSQLGuard(guard);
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
    TListStatement statement;
    statement.setInitialSQL({listSQL}, platform);
    statement.quickFilterCondition = kRestriction;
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
    checkRestricted(count, platform, kRestriction);
    if (platform == dbpSQLite) {
        const QString rows = runOnBoth(composed, statement.guard());
        if (rows != QStringLiteral("failed") && countOf(count, statement.guard()) != int(rows.count(u' ')))
            broken("the count is not the rows the list shows", count);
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
        runOnBoth(report, guard);
    return 0;
}
