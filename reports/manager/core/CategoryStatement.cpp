#include "CategoryStatement.h"

#include "DBSQLUtils.h"
#include "DBUtils.h"
#include "ReportManagerRows.h"
#include "SQLTokenizer.h"

void checkCategoryStatement(const QString &sql)
{
    const auto tokens = tokenizeSQL(sql);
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

// The statement without its ORDER BY and without a closing ";".
QStringList withoutOrder(const QString &sql, QString *order)
{
    checkCategoryStatement(sql);
    QString text = sql.trimmed();
    while (text.endsWith(u';'))
        text.chop(1);
    QStringList lines = text.split(u'\n');
    TSQLSelectClauses clauses = decomposeSQLSelectClause(lines);
    if (order)
        *order = clauses.orderBy;
    clauses.orderBy.clear();
    composeSQLSelectClause(lines, clauses);
    return lines;
}

} // namespace

QStringList composeCategoryStatement(TConnection &connection, const QString &sql,
                                     const TCategoryStatementChoice &choice, const TGConfigurationContainer &values)
{
    QString ownOrder;
    QStringList lines = withoutOrder(sql, &ownOrder);
    QString order = choice.orderList.isEmpty() ? ownOrder : choice.orderList;
    if (!choice.groupingOrder.isEmpty())
        order = order.isEmpty() ? choice.groupingOrder : choice.groupingOrder + QStringLiteral(", ") + order;
    // Through UNION the conditions hold for every row: addSQLWhereCondition
    // filters the whole union as one derived table.
    const QString conditions = joinSQLConditions({choice.filterCondition, choice.restriction});
    if (!conditions.isEmpty())
        addSQLWhereCondition(lines, conditions);
    if (!order.isEmpty()) {
        TSQLSelectClauses clauses = decomposeSQLSelectClause(lines);
        clauses.orderBy = order;
        composeSQLSelectClause(lines, clauses);
    }
    replaceSQLParametersInList(connection, values, lines);
    return lines;
}

QStringList composeCategoryStructureStatement(TConnection &connection, const QString &sql,
                                              const TGConfigurationContainer &values)
{
    QStringList lines = withoutOrder(sql, nullptr);
    replaceSQLParametersInList(connection, values, lines);
    addSQLWhereCondition(lines, QStringLiteral("0=1"));
    return lines;
}
