/*
 * Builds the SQL a report category runs from its stored statement, the chosen order and the chosen
 * filter. The statement is first checked to be a single SELECT, then gets its parameter values and
 * loses its ORDER BY; after that the filter goes in as a condition and the final order goes back
 * on last. The structure variant takes the same first steps but adds a condition that no row
 * meets, so only the columns remain.
 */
#include "CategoryStatement.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "OwnSQLCondition.h"
#include "ReportManagerRows.h"
#include "SQLTokenizer.h"

void checkCategoryStatement(const QString &sql, TDBPlatformCode platform)
{
    const auto tokens = tokenizeSQL(sql, platform);
    bool first = true, ended = false, valid = true;
    for (const TSQLToken &t : tokens) {
        if (t.unterminated)
            valid = false;
        if (t.kind == TSQLTokenKind::Blank || t.kind == TSQLTokenKind::Comment)
            continue;
        if (ended) {
            valid = false; // something after the closing ";"
            break;
        }
        if (first) {
            // The first token that is neither blank nor comment decides the kind of command, so a
            // comment may stand before the SELECT. A text without such a token never gets here and
            // stays valid.
            valid = valid && (isSQLWord(sql, t, QLatin1StringView("select")) || isSQLWord(sql, t, QLatin1StringView("with")));
            first = false;
        } else if (isSQLSymbol(sql, t, u';')) {
            ended = true;
        }
    }
    if (!valid)
        throw TReportManagerException(QStringLiteral("Dotaz kategorie musí být jediný příkaz SELECT!"));
}

namespace {

// The statement without its ORDER BY and without a closing ";", its
// parameters replaced by the values.
QStringList withoutOrder(const TDBConnectionInfo &dialect, const QString &sql, const TGConfigurationContainer &values,
                         QString *order)
{
    const TDBPlatformCode platform = dialect.platform();
    checkCategoryStatement(sql, platform);
    // The closing semicolon has to go before the clauses are split, because a condition and an
    // order are still to be added to this text.
    QString text = sql.trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    // The values go in before the split, so the order handed out through the pointer already holds
    // literals instead of parameters.
    QStringList lines = replaceSQLParametersByValues(dialect, values, text).split(u'\n');
    TSQLSelectClauses clauses = decomposeSQLSelectClause(lines, platform);
    if (order)
        *order = clauses.orderBy;
    clauses.orderBy.clear();
    composeSQLSelectClause(lines, clauses);
    return lines;
}

} // namespace

QStringList composeCategoryStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                     const TCategoryStatementChoice &choice, const TGConfigurationContainer &values,
                                     std::shared_ptr<const TUserSQLGuard> *guard)
{
    const TDBPlatformCode platform = dialect.platform();
    QString ownOrder;
    const QStringList own = withoutOrder(dialect, sql, values, &ownOrder);
    // With the grouping order "A" and the order list "B" the result is "A, B"; with an empty order
    // list and the statement's own ORDER BY "C" it is "A, C".
    QString order = choice.orderList.isEmpty() ? ownOrder : choice.orderList;
    if (!choice.groupingOrder.isEmpty())
        order = order.isEmpty() ? choice.groupingOrder : choice.groupingOrder + QStringLiteral(", ") + order;
    // The filter is checked as it will run, its values in place; nothing reads
    // it again to replace anything after that.
    QString filter = choice.filterCondition;
    // A filter of blanks only does not count as an own condition, and compose adds nothing for it.
    const bool holdsOwnCondition = choice.filterHoldsOwnCondition && !filter.trimmed().isEmpty();
    if (!filter.isEmpty()) {
        filter = replaceSQLParametersByValues(dialect, values, filter);
        if (holdsOwnCondition) {
            filter = checkedOwnSQLCondition(filter, platform, choice.ownConditionColumns);
            checkOwnSQLConditionColumns(filter, platform, choice.unreadableColumns);
        } else {
            checkKeptFilterColumns(filter, platform, choice.unreadableColumns);
        }
    }
    // Through UNION the conditions hold for every row: addSQLWhereCondition
    // filters the whole union as one derived table.
    const auto compose = [&](const QString &filterPart) {
        QStringList lines = own;
        if (!filterPart.trimmed().isEmpty())
            addSQLWhereCondition(lines, joinSQLConditions({filterPart}), platform);
        if (!order.isEmpty()) {
            // The lines are split again because adding the condition may have wrapped a union in a
            // derived table, and the order belongs to the outermost statement.
            TSQLSelectClauses clauses = decomposeSQLSelectClause(lines, platform);
            clauses.orderBy = choice.collateOrder ? choice.collateOrder(order) : order;
            composeSQLSelectClause(lines, clauses);
        }
        return lines;
    };
    // The guard is built from the statement with its order but without the filter, so the user's
    // own condition takes no part in defining it.
    if (guard)
        *guard = holdsOwnCondition ? ownConditionGuard(compose(QString()).join(u'\n')) : nullptr;
    return compose(filter);
}

QStringList composeCategoryStructureStatement(const TDBConnectionInfo &dialect, const QString &sql,
                                              const TGConfigurationContainer &values)
{
    QStringList lines = withoutOrder(dialect, sql, values, nullptr);
    addSQLWhereCondition(lines, QStringLiteral("0=1"), dialect.platform());
    return lines;
}
