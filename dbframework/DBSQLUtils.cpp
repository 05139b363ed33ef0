#include "DBSQLUtils.h"

#include "DBPlatform.h"
#include "SQLTokenizer.h"

#include <QRegularExpression>
#include <array>
#include <functional>

namespace {

using ClauseMember = QString TSQLSelectClauses::*;

struct ClauseKeyword {
    QLatin1StringView first;
    QLatin1StringView second; // "BY" of the two-word keywords, else empty
    const char16_t *prefix;
    ClauseMember member;
};

const std::array<ClauseKeyword, 7> kClauses{{
    {QLatin1StringView("SELECT"), {}, u"select ", &TSQLSelectClauses::selectList},
    {QLatin1StringView("FROM"), {}, u"from ", &TSQLSelectClauses::from},
    {QLatin1StringView("WHERE"), {}, u"where ", &TSQLSelectClauses::where},
    {QLatin1StringView("GROUP"), QLatin1StringView("BY"), u"group by ", &TSQLSelectClauses::groupBy},
    {QLatin1StringView("HAVING"), {}, u"having ", &TSQLSelectClauses::having},
    {QLatin1StringView("UNION"), {}, u"union ", &TSQLSelectClauses::unionPart},
    {QLatin1StringView("ORDER"), QLatin1StringView("BY"), u"order by ", &TSQLSelectClauses::orderBy},
}};
constexpr int kFrom = 1;
constexpr int kOrderBy = 6;

[[noreturn]] void throwParenthesisError()
{
    throw ESQLClauseError(functionErrorPrefix(QStringLiteral("decomposeSQLSelectClause"))
                          + QStringLiteral(" chybný počet závorek v předaném SQL výrazu!"));
}

bool isInsignificant(const TSQLToken &t)
{
    return t.kind == TSQLTokenKind::Blank || t.kind == TSQLTokenKind::Comment;
}

// The index of the next token that is neither blank nor comment, or tokens.size().
size_t nextSignificant(const std::vector<TSQLToken> &tokens, size_t i)
{
    while (i < tokens.size() && isInsignificant(tokens[i]))
        ++i;
    return i;
}

// Where the keyword starting at token i ends (the index past its last token), or 0
// when the tokens there are not the keyword. A word next to "." is part of a name.
size_t keywordEnd(QStringView text, const std::vector<TSQLToken> &tokens, size_t i, const ClauseKeyword &kw)
{
    if (!isSQLWord(text, tokens[i], kw.first))
        return 0;
    if (i > 0 && isSQLSymbol(text, tokens[i - 1], u'.'))
        return 0;
    size_t last = i;
    if (!kw.second.isEmpty()) {
        last = nextSignificant(tokens, i + 1);
        if (last >= tokens.size() || !isSQLWord(text, tokens[last], kw.second))
            return 0;
    }
    if (last + 1 < tokens.size() && isSQLSymbol(text, tokens[last + 1], u'.'))
        return 0;
    return last + 1;
}

// The position of the statement's own ORDER BY in the text (outside parentheses,
// literals and comments), or -1.
qsizetype orderByPosition(QStringView text, const std::vector<TSQLToken> &tokens)
{
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isSQLSymbol(text, tokens[i], u'('))
            ++depth;
        else if (isSQLSymbol(text, tokens[i], u')'))
            --depth;
        else if (depth <= 0 && keywordEnd(text, tokens, i, kClauses[kOrderBy]))
            return tokens[i].pos;
    }
    return -1;
}

QStringList splitLines(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    // A text ending with a line break has no empty line after it.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The tokens of a text without its blanks and comments.
std::vector<TSQLToken> significantTokens(QStringView text, TDBPlatformCode platform)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(text, platform))
        if (!isInsignificant(t))
            tokens.push_back(t);
    return tokens;
}

bool isWordAmong(QStringView text, const TSQLToken &t, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (isSQLWord(text, t, QLatin1StringView(w)))
            return true;
    return false;
}

// A statement taken apart at its top level: the WITH clause, the main query
// (without the parentheses that enclose it whole) and its clauses.
struct AnalysedStatement {
    TSQLSelectClauses clauses;
    bool setOperation = false; // UNION, EXCEPT, INTERSECT or MINUS joins SELECTs at the top level
};

// For each "(" the index of its ")" (and the other way round); raises on unbalanced ones.
std::vector<size_t> matchParentheses(QStringView text, const std::vector<TSQLToken> &tokens)
{
    std::vector<size_t> match(tokens.size(), 0);
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isSQLSymbol(text, tokens[i], u'(')) {
            open.push_back(i);
        } else if (isSQLSymbol(text, tokens[i], u')')) {
            if (open.empty())
                throwParenthesisError();
            match[open.back()] = i;
            match[i] = open.back();
            open.pop_back();
        }
    }
    if (!open.empty())
        throwParenthesisError();
    return match;
}

// Where the main query of "WITH name [(columns)] AS (query), ... main query"
// starts: the first token after a parenthesised group that continues neither the
// list (",") nor the definition (AS, [NOT] MATERIALIZED). The end when there is none.
size_t mainQueryAfterWith(QStringView text, const std::vector<TSQLToken> &tokens, const std::vector<size_t> &match)
{
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (!isSQLSymbol(text, tokens[i], u'('))
            continue;
        i = match[i] + 1;
        if (i >= tokens.size())
            break;
        if (!isSQLSymbol(text, tokens[i], u',') && !isWordAmong(text, tokens[i], {"AS", "NOT", "MATERIALIZED"}))
            return i;
    }
    return tokens.size();
}

// A set operator between two SELECTs (the next word may be ALL or DISTINCT).
bool isSetOperator(QStringView text, const std::vector<TSQLToken> &tokens, size_t i, size_t end)
{
    if (!isWordAmong(text, tokens[i], {"UNION", "EXCEPT", "INTERSECT", "MINUS"}))
        return false;
    if (i > 0 && isSQLSymbol(text, tokens[i - 1], u'.'))
        return false;
    size_t next = i + 1;
    if (next < end && isWordAmong(text, tokens[next], {"ALL", "DISTINCT"}))
        ++next;
    return next < end && (isSQLSymbol(text, tokens[next], u'(') || isWordAmong(text, tokens[next], {"SELECT", "VALUES"}));
}

// LIMIT, OFFSET, FETCH or ROWS starting the rows limit at the end of a query;
// the same word compared or listed as a column is none.
bool isRowLimit(QStringView text, const std::vector<TSQLToken> &tokens, size_t i, size_t end)
{
    if (!isWordAmong(text, tokens[i], {"LIMIT", "OFFSET", "FETCH", "ROWS"}))
        return false;
    if (i > 0 && isSQLSymbol(text, tokens[i - 1], u'.'))
        return false;
    if (i + 1 >= end)
        return false;
    const TSQLToken &next = tokens[i + 1];
    return !(next.kind == TSQLTokenKind::Symbol && QStringView(u"=<>!,).|;").contains(text[next.pos]));
}

AnalysedStatement analyse(const QStringList &sql, TDBPlatformCode platform)
{
    AnalysedStatement st;
    const QString text = normalizeSQLText(sql.join(u'\n'), platform);
    const std::vector<TSQLToken> tokens = significantTokens(text, platform);
    const std::vector<size_t> match = matchParentheses(text, tokens);

    size_t begin = 0, end = tokens.size();
    if (end > 0 && isSQLWord(text, tokens[0], QLatin1StringView("WITH"))) {
        const size_t main = mainQueryAfterWith(text, tokens, match);
        if (main < end) {
            const qsizetype from = tokens[0].pos + tokens[0].length;
            st.clauses.withClause = text.mid(from, tokens[main].pos - from).trimmed();
            begin = main;
        }
    }
    while (end - begin >= 2 && isSQLSymbol(text, tokens[begin], u'(') && match[begin] == end - 1) {
        ++begin;
        --end;
    }

    // Keywords are looked for in clause order only: one written out of order stays
    // part of the clause before it.
    std::array<qsizetype, 7> starts;
    std::array<qsizetype, 7> ends;
    starts.fill(-1);
    qsizetype limitStart = -1;
    int nextClause = 0;
    for (size_t i = begin; i < end && limitStart < 0; ++i) {
        if (isSQLSymbol(text, tokens[i], u'(')) {
            i = match[i];
            continue;
        }
        if (tokens[i].kind != TSQLTokenKind::Word)
            continue;
        if (isSetOperator(text, tokens, i, end))
            st.setOperation = true;
        if (starts[kFrom] >= 0 && isRowLimit(text, tokens, i, end)) {
            limitStart = tokens[i].pos;
            break;
        }
        for (int c = nextClause; c < int(kClauses.size()); ++c) {
            if (const size_t keyEnd = keywordEnd(text, tokens, i, kClauses[c])) {
                starts[c] = tokens[i].pos;
                ends[c] = tokens[keyEnd - 1].pos + tokens[keyEnd - 1].length;
                nextClause = c + 1;
                i = keyEnd - 1;
                break;
            }
        }
    }

    qsizetype restEnd = end > begin ? tokens[end - 1].pos + tokens[end - 1].length : 0;
    if (limitStart >= 0) {
        st.clauses.rowLimit = text.mid(limitStart, restEnd - limitStart).trimmed();
        restEnd = limitStart;
    }
    for (int c = kOrderBy; c >= 0; --c) {
        if (starts[c] < 0)
            continue;
        st.clauses.*kClauses[c].member = text.mid(ends[c], restEnd - ends[c]).trimmed();
        restEnd = starts[c];
    }
    return st;
}

// The main query alone: without its WITH clause, and without its ORDER BY and rows
// limit unless asked to keep them.
QString mainQueryText(TSQLSelectClauses clauses, bool keepOrderAndLimit)
{
    clauses.withClause.clear();
    if (!keepOrderAndLimit) {
        clauses.orderBy.clear();
        clauses.rowLimit.clear();
    }
    QStringList lines;
    composeSQLSelectClause(lines, clauses);
    return lines.join(u' ');
}

// Whether the select list decides how many rows there are: DISTINCT, a first-rows
// limit (FIRST, SKIP, TOP) or an aggregate that folds the rows into one.
bool selectListShapesRows(const QString &selectList, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(selectList, platform);
    if (!tokens.empty() && isWordAmong(selectList, tokens[0], {"DISTINCT", "FIRST", "SKIP", "TOP"}))
        return true;
    int depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isSQLSymbol(selectList, tokens[i], u'('))
            ++depth;
        else if (isSQLSymbol(selectList, tokens[i], u')'))
            --depth;
        else if (depth == 0 && i + 1 < tokens.size() && isSQLSymbol(selectList, tokens[i + 1], u'(')
                 && isWordAmong(selectList, tokens[i],
                                {"COUNT", "SUM", "AVG", "MIN", "MAX", "LIST", "GROUP_CONCAT", "TOTAL", "STRING_AGG"}))
            return true;
    }
    return false;
}

// The number of columns of a select list; 0 when a "*" leaves it to the tables.
int selectListColumnCount(const QString &selectList, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(selectList, platform);
    int columns = 1, depth = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (isSQLSymbol(selectList, tokens[i], u'('))
            ++depth;
        else if (isSQLSymbol(selectList, tokens[i], u')'))
            --depth;
        else if (depth == 0 && isSQLSymbol(selectList, tokens[i], u','))
            ++columns;
        else if (depth == 0 && isSQLSymbol(selectList, tokens[i], u'*')
                 && (i + 1 == tokens.size() || isSQLSymbol(selectList, tokens[i + 1], u',')))
            return 0;
    }
    return columns;
}

} // namespace

TSQLSelectClauses decomposeSQLSelectClause(const QStringList &sql, TDBPlatformCode platform)
{
    return analyse(sql, platform).clauses;
}

void composeSQLSelectClause(QStringList &sql, const TSQLSelectClauses &clauses)
{
    sql.clear();
    if (!clauses.withClause.isEmpty())
        sql.append(QStringLiteral("with ") + clauses.withClause);
    for (const ClauseKeyword &kw : kClauses) {
        const QString &text = clauses.*kw.member;
        if (!text.isEmpty())
            sql.append(QString::fromUtf16(kw.prefix) + text);
    }
    if (!clauses.rowLimit.isEmpty())
        sql.append(clauses.rowLimit);
}

QString getSQLSelectClause(const QStringList &sql, TDBPlatformCode platform)
{
    return decomposeSQLSelectClause(sql, platform).selectList;
}

QString getSQLFromClause(const QStringList &sql, TDBPlatformCode platform)
{
    return decomposeSQLSelectClause(sql, platform).from;
}

QString getFirstTableNameFromSQL(const QString &sqlText, TDBPlatformCode platform)
{
    QString from;
    try {
        from = getSQLFromClause(QStringList{sqlText}, platform);
    } catch (const ESQLClauseError &) {
        return QString();
    }
    // The name runs over words, quoted names and the dots between them ("dbo.Osoba").
    qsizetype start = -1, end = -1;
    for (const TSQLToken &t : tokenizeSQL(from, platform)) {
        const bool dot = t.kind == TSQLTokenKind::Symbol && from.at(t.pos) == u'.';
        const bool part = t.kind == TSQLTokenKind::Word || t.kind == TSQLTokenKind::QuotedName || dot;
        if (start < 0) {
            if (isInsignificant(t))
                continue;
            if (!part || dot)
                return QString(); // a subquery or a parenthesised join comes first
            start = t.pos;
        } else if (!part || t.pos != end) {
            break;
        }
        end = t.pos + t.length;
    }
    return start < 0 ? QString() : from.mid(start, end - start);
}

QString getSQLWhereClause(const QStringList &sql, TDBPlatformCode platform)
{
    return decomposeSQLSelectClause(sql, platform).where;
}

QString getSQLOrderByClause(const QStringList &sql, TDBPlatformCode platform)
{
    return decomposeSQLSelectClause(sql, platform).orderBy;
}

void setSQLSelectClause(QStringList &sql, const QString &selectClause, TDBPlatformCode platform)
{
    TSQLSelectClauses clauses = decomposeSQLSelectClause(sql, platform);
    clauses.selectList = selectClause;
    composeSQLSelectClause(sql, clauses);
}

void setSQLWhereClause(QStringList &sql, const QString &whereClause, TDBPlatformCode platform)
{
    TSQLSelectClauses clauses = decomposeSQLSelectClause(sql, platform);
    clauses.where = whereClause;
    composeSQLSelectClause(sql, clauses);
}

void addSQLWhereCondition(QStringList &sql, const QString &condition, TDBPlatformCode platform)
{
    const AnalysedStatement st = analyse(sql, platform);
    TSQLSelectClauses clauses = st.clauses;
    if (!st.setOperation) {
        clauses.where = joinSQLConditions({clauses.where, condition});
    } else if (!condition.isEmpty()) {
        // A condition in one SELECT would restrict only that part of the result:
        // the combined rows are filtered as a whole, then ordered and limited.
        TSQLSelectClauses outer;
        outer.withClause = clauses.withClause;
        outer.selectList = QStringLiteral("*");
        outer.from = u'(' + mainQueryText(clauses, false) + QStringLiteral(") x");
        outer.where = joinSQLConditions({condition});
        outer.orderBy = clauses.orderBy;
        outer.rowLimit = clauses.rowLimit;
        clauses = outer;
    }
    composeSQLSelectClause(sql, clauses);
}

QStringList composeSQLRecordCountStatement(const QStringList &sql, TDBPlatformCode platform)
{
    const AnalysedStatement st = analyse(sql, platform);
    TSQLSelectClauses clauses = st.clauses;
    const QString count = QStringLiteral("COUNT(*) AS RecCount");
    QStringList lines;
    // A plain SELECT is counted in place of its select list, the cheapest way.
    if (!st.setOperation && clauses.groupBy.isEmpty() && clauses.having.isEmpty() && clauses.rowLimit.isEmpty()
        && !selectListShapesRows(clauses.selectList, platform)) {
        clauses.selectList = count;
        clauses.orderBy.clear();
        composeSQLSelectClause(lines, clauses);
        return lines;
    }
    // Otherwise the rows are counted as they come out; the order stays only where
    // a rows limit depends on it.
    TSQLSelectClauses outer;
    outer.withClause = clauses.withClause;
    outer.selectList = count;
    outer.from = u'(' + mainQueryText(clauses, !clauses.rowLimit.isEmpty()) + QStringLiteral(") x");
    if (platform == dbpInterBase) {
        QStringList names;
        for (int i = 1; i <= selectListColumnCount(clauses.selectList, platform); ++i)
            names << QStringLiteral("c%1").arg(i);
        if (!names.isEmpty())
            outer.from += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + u')';
    }
    composeSQLSelectClause(lines, outer);
    return lines;
}

void removeSQLOrderByClause(QStringList &sql, TDBPlatformCode platform)
{
    const QString text = sql.join(u'\n');
    const qsizetype pos = orderByPosition(text, tokenizeSQL(text, platform));
    if (pos >= 0)
        sql = splitLines(text.left(pos));
}

QString joinSQLConditions(const QStringList &conditions)
{
    QString result;
    for (const QString &condition : conditions) {
        if (condition.isEmpty())
            continue;
        if (!result.isEmpty())
            result += QStringLiteral(" and ");
        result += QStringLiteral("( ") + condition + QStringLiteral(" )");
    }
    return result;
}

namespace {

// Whether the significant tokens of an order item from `first` on are only its
// direction and the place of its NULLs.
bool onlyDirection(QStringView text, const std::vector<TSQLToken> &tokens, size_t first, size_t end)
{
    static const QLatin1StringView words[] = {QLatin1StringView("ASC"),   QLatin1StringView("DESC"),
                                              QLatin1StringView("NULLS"), QLatin1StringView("FIRST"),
                                              QLatin1StringView("LAST"),  QLatin1StringView("ASCENDING"),
                                              QLatin1StringView("DESCENDING")};
    for (size_t i = first; i < end; ++i) {
        if (isInsignificant(tokens[i]))
            continue;
        bool known = false;
        for (const QLatin1StringView w : words)
            known = known || isSQLWord(text, tokens[i], w);
        if (!known)
            return false;
    }
    return true;
}

} // namespace

namespace {

// The name an order item orders by, from token `from` to `end`: a name alone
// (parts joined by "."), or UPPER of a name, each with only its direction
// after it. Answers the tokens of the name and of the whole expression;
// false for any other item.
bool orderItemName(QStringView text, const std::vector<TSQLToken> &tokens, size_t from, size_t end,
                   size_t &nameStart, size_t &nameEnd, size_t &expressionEnd)
{
    size_t k = nextSignificant(tokens, from);
    bool upper = false;
    if (k < end && isSQLWord(text, tokens[k], QLatin1StringView("UPPER"))) {
        const size_t open = nextSignificant(tokens, k + 1);
        if (open < end && isSQLSymbol(text, tokens[open], u'(')) {
            upper = true;
            k = nextSignificant(tokens, open + 1);
        }
    }
    nameStart = nameEnd = k;
    bool expectPart = true;
    while (k < end) {
        const TSQLToken &t = tokens[k];
        if (expectPart && (t.kind == TSQLTokenKind::Word || t.kind == TSQLTokenKind::QuotedName)) {
            nameEnd = k + 1;
            expectPart = false;
        } else if (!expectPart && isSQLSymbol(text, t, u'.')) {
            expectPart = true;
        } else {
            break;
        }
        ++k;
    }
    if (nameEnd == nameStart || expectPart)
        return false;
    expressionEnd = nameEnd;
    if (upper) {
        const size_t close = nextSignificant(tokens, nameEnd);
        if (close >= end || !isSQLSymbol(text, tokens[close], u')'))
            return false;
        expressionEnd = close + 1;
    }
    return onlyDirection(text, tokens, expressionEnd, end);
}

} // namespace

QString collateSQLOrderItems(const QString &orderList, TDBPlatformCode platform,
                             const std::function<QString(const QString &name, const QString &item)> &collated)
{
    if (orderList.trimmed().isEmpty())
        return orderList;
    const std::vector<TSQLToken> tokens = tokenizeSQL(orderList, platform);
    // The items to replace: from, to (in the text) and their new text.
    struct Replacement {
        qsizetype from, to;
        QString text;
    };
    std::vector<Replacement> replacements;
    size_t itemStart = 0;
    int depth = 0;
    for (size_t i = 0; i <= tokens.size(); ++i) {
        if (i < tokens.size()) {
            if (isSQLSymbol(orderList, tokens[i], u'('))
                ++depth;
            else if (isSQLSymbol(orderList, tokens[i], u')'))
                --depth;
            if (depth != 0 || !isSQLSymbol(orderList, tokens[i], u','))
                continue;
        }
        size_t nameStart, nameEnd, expressionEnd;
        if (orderItemName(orderList, tokens, itemStart, i, nameStart, nameEnd, expressionEnd)) {
            const size_t first = nextSignificant(tokens, itemStart);
            const qsizetype from = tokens[first].pos;
            const qsizetype to = tokens[expressionEnd - 1].pos + tokens[expressionEnd - 1].length;
            const qsizetype nameFrom = tokens[nameStart].pos;
            const qsizetype nameTo = tokens[nameEnd - 1].pos + tokens[nameEnd - 1].length;
            const QString text = collated(orderList.mid(nameFrom, nameTo - nameFrom), orderList.mid(from, to - from));
            if (!text.isEmpty())
                replacements.push_back({from, to, text});
        }
        itemStart = i + 1;
    }
    QString result = orderList;
    for (auto r = replacements.rbegin(); r != replacements.rend(); ++r)
        result.replace(r->from, r->to - r->from, r->text);
    return result;
}

QString collateSQLOrderItems(const QString &orderList, const QString &collation, TDBPlatformCode platform,
                             const std::function<bool(const QString &name)> &isText)
{
    if (collation.isEmpty())
        return orderList;
    return collateSQLOrderItems(orderList, platform, [&](const QString &name, const QString &item) {
        return isText(name) ? item + collation : QString();
    });
}

namespace {

// Words that follow a table reference in a FROM clause and are never its alias.
bool isJoinWord(QStringView text, const TSQLToken &t)
{
    static const char *const words[] = {"LEFT", "RIGHT", "INNER", "OUTER", "CROSS", "FULL",
                                        "JOIN", "ON", "NATURAL", "USING"};
    for (const char *w : words)
        if (isSQLWord(text, t, QLatin1StringView(w)))
            return true;
    return false;
}

bool isName(const TSQLToken &t)
{
    return t.kind == TSQLTokenKind::Word || t.kind == TSQLTokenKind::QuotedName;
}

// One level of parentheses in a FROM clause: a list of table references (the
// clause itself, a parenthesised join) or anything else (a derived table's query,
// an expression of an ON condition), whose names are no tables of this statement.
struct FromLevel {
    bool tables;
    bool expectTable; // the next name starts a table reference (after FROM, "," or JOIN)
};

// Follows the parentheses of a FROM clause: "(" opens a group of tables where
// a table may start (a derived table's SELECT holds none), ")" closes one.
// True when the token at i was one of them.
bool followFromParentheses(std::vector<FromLevel> &levels, const QString &from,
                           const std::vector<TSQLToken> &tokens, size_t i)
{
    const TSQLToken &t = tokens[i];
    if (isSQLSymbol(from, t, u'(')) {
        const FromLevel &level = levels.back();
        const bool groupOfTables = level.tables && level.expectTable
            && !(i + 1 < tokens.size() && isSQLWord(from, tokens[i + 1], QLatin1StringView("SELECT")));
        levels.push_back({groupOfTables, groupOfTables});
        return true;
    }
    if (isSQLSymbol(from, t, u')')) {
        if (levels.size() > 1)
            levels.pop_back();
        levels.back().expectTable = false;
        return true;
    }
    return false;
}

} // namespace

namespace {

// A table named in a FROM clause: its name as written (maybe qualified), its
// last part, its alias (empty when none).
struct FromTable {
    QString qualified;
    QString name;
    QString alias;
};

// Each table reference of the statement's FROM clause, in order, until the
// visitor answers true.
void visitFromTables(const QStringList &sql, TDBPlatformCode platform, const std::function<bool(const FromTable &)> &visit)
{
    const QString from = getSQLFromClause(sql, platform);
    const std::vector<TSQLToken> tokens = significantTokens(from, platform);

    std::vector<FromLevel> levels{{true, true}};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        if (followFromParentheses(levels, from, tokens, i))
            continue;
        FromLevel &level = levels.back();
        if (!level.tables)
            continue;
        // An ON or USING condition runs up to the next JOIN or ",": its names are columns.
        if (isSQLSymbol(from, t, u',') || isSQLWord(from, t, QLatin1StringView("JOIN"))) {
            level.expectTable = true;
            continue;
        }
        if (isJoinWord(from, t)) {
            level.expectTable = false;
            continue;
        }
        if (!level.expectTable || !isName(t))
            continue;

        // A table reference: a name, maybe qualified (owner.table), maybe an alias.
        level.expectTable = false;
        FromTable table;
        table.qualified = unquotedSQLName(from, t);
        table.name = table.qualified;
        while (i + 2 < tokens.size() && isSQLSymbol(from, tokens[i + 1], u'.') && isName(tokens[i + 2])) {
            i += 2;
            table.name = unquotedSQLName(from, tokens[i]);
            table.qualified += u'.' + table.name;
        }
        size_t a = i + 1;
        if (a < tokens.size() && isSQLWord(from, tokens[a], QLatin1StringView("AS")))
            ++a;
        if (a < tokens.size() && isName(tokens[a]) && !isJoinWord(from, tokens[a])) {
            table.alias = tokenText(from, tokens[a]).toString();
            i = a;
        }
        if (visit(table))
            return;
    }
}

} // namespace

QString getTableAliasFromSQL(const QStringList &sql, const QString &tableName, TDBPlatformCode platform)
{
    const bool qualifiedName = tableName.contains(u'.');
    QString found = tableName;
    visitFromTables(sql, platform, [&](const FromTable &table) {
        const QString &candidate = qualifiedName ? table.qualified : table.name;
        if (candidate.compare(tableName, Qt::CaseInsensitive) != 0)
            return false;
        if (!table.alias.isEmpty())
            found = table.alias;
        return true;
    });
    return found;
}

QString getTableNameOfSQLAlias(const QStringList &sql, const QString &alias, TDBPlatformCode platform)
{
    QString found;
    visitFromTables(sql, platform, [&](const FromTable &table) {
        if (table.alias.isEmpty())
            return false;
        const std::vector<TSQLToken> tokens = significantTokens(table.alias, platform);
        if (tokens.size() != 1 || unquotedSQLName(table.alias, tokens.front()).compare(alias, Qt::CaseInsensitive) != 0)
            return false;
        found = table.name;
        return true;
    });
    return found;
}

QStringList getTableNamesFromSQL(const QStringList &sql, TDBPlatformCode platform)
{
    QStringList names;
    visitFromTables(sql, platform, [&](const FromTable &table) {
        if (!names.contains(table.name, Qt::CaseInsensitive))
            names << table.name;
        return false;
    });
    return names;
}

namespace {

// The common table expressions of a WITH clause (without its keyword): each
// name with its query.
QList<TSQLDerivedTable> commonTableExpressions(const QString &with, TDBPlatformCode platform)
{
    QList<TSQLDerivedTable> expressions;
    const std::vector<TSQLToken> tokens = significantTokens(with, platform);
    const std::vector<size_t> match = matchParentheses(with, tokens);
    size_t i = 0;
    if (i < tokens.size() && isSQLWord(with, tokens[i], QLatin1StringView("RECURSIVE")))
        ++i;
    while (i < tokens.size() && isName(tokens[i])) {
        const QString name = tokenText(with, tokens[i]).toString();
        // name [(columns)] AS [[NOT] MATERIALIZED] (query)
        ++i;
        const bool namesItsColumns = i < tokens.size() && isSQLSymbol(with, tokens[i], u'(');
        if (namesItsColumns)
            i = match[i] + 1;
        while (i < tokens.size() && !isSQLSymbol(with, tokens[i], u'('))
            ++i;
        if (i >= tokens.size())
            break;
        const size_t close = match[i];
        const qsizetype from = tokens[i].pos + tokens[i].length;
        expressions.append({name, with.mid(from, tokens[close].pos - from).trimmed(), namesItsColumns});
        i = close + 1;
        if (i < tokens.size() && isSQLSymbol(with, tokens[i], u','))
            ++i;
    }
    return expressions;
}

// A name as written ("x", "\"Celé\"") without its quotes.
QString unquotedName(const QString &written, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(written, platform);
    return tokens.size() == 1 ? unquotedSQLName(written, tokens.front()) : written;
}

} // namespace

QList<TSQLDerivedTable> getSQLDerivedTables(const QStringList &sql, TDBPlatformCode platform)
{
    const TSQLSelectClauses clauses = decomposeSQLSelectClause(sql, platform);
    QList<TSQLDerivedTable> derived;
    // "(select ...) [as] alias" where a table may start.
    const QString &from = clauses.from;
    const std::vector<TSQLToken> tokens = significantTokens(from, platform);
    const std::vector<size_t> match = matchParentheses(from, tokens);
    std::vector<FromLevel> levels{{true, true}};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const FromLevel level = levels.back();
        if (level.tables && level.expectTable && isSQLSymbol(from, tokens[i], u'(') && i + 1 < tokens.size()
            && isWordAmong(from, tokens[i + 1], {"SELECT", "WITH"})) {
            const size_t close = match[i];
            const qsizetype start = tokens[i].pos + tokens[i].length;
            TSQLDerivedTable table{QString(), from.mid(start, tokens[close].pos - start).trimmed()};
            size_t a = close + 1;
            if (a < tokens.size() && isSQLWord(from, tokens[a], QLatin1StringView("AS")))
                ++a;
            if (a < tokens.size() && isName(tokens[a]) && !isJoinWord(from, tokens[a])) {
                table.name = tokenText(from, tokens[a]).toString();
                table.namesItsColumns = a + 1 < tokens.size() && isSQLSymbol(from, tokens[a + 1], u'(');
            }
            derived.append(table);
            levels.back().expectTable = false;
            i = close;
            continue;
        }
        if (followFromParentheses(levels, from, tokens, i))
            continue;
        FromLevel &current = levels.back();
        if (!current.tables)
            continue;
        if (isSQLSymbol(from, tokens[i], u',') || isSQLWord(from, tokens[i], QLatin1StringView("JOIN")))
            current.expectTable = true;
        else if (isJoinWord(from, tokens[i]) || isName(tokens[i]))
            current.expectTable = false;
    }
    // The expressions of the WITH clause the FROM clause names.
    const QList<TSQLDerivedTable> expressions = commonTableExpressions(clauses.withClause, platform);
    if (!expressions.isEmpty())
        visitFromTables(sql, platform, [&](const FromTable &table) {
            for (const TSQLDerivedTable &expression : expressions)
                if (table.qualified == table.name
                    && unquotedName(expression.name, platform).compare(table.name, Qt::CaseInsensitive) == 0)
                    derived.append({table.alias.isEmpty() ? expression.name : table.alias, expression.query,
                                    expression.namesItsColumns});
            return false;
        });
    return derived;
}

QList<TSQLJoinCondition> getSQLJoinConditions(const QString &from, TDBPlatformCode platform)
{
    const std::vector<TSQLToken> tokens = significantTokens(from, platform);
    QList<TSQLJoinCondition> conditions;
    std::vector<FromLevel> levels{{true, true}};
    bool outer = false;             // LEFT, RIGHT or FULL before the JOIN of the coming ON
    qsizetype onStart = -1;         // where the open ON condition's text starts
    size_t onLevel = 0;             // the level it stands at
    bool onOuter = false;
    const auto endOn = [&](qsizetype end) {
        if (onStart >= 0)
            conditions.append({from.mid(onStart, end - onStart).trimmed(), onOuter});
        onStart = -1;
    };
    // A join word, not the function LEFT(...) or RIGHT(...) of a condition.
    const auto joinWord = [&](size_t i) {
        const bool called = i + 1 < tokens.size() && isSQLSymbol(from, tokens[i + 1], u'(');
        for (const char *w : {"JOIN", "INNER", "CROSS", "NATURAL", "FULL", "LEFT", "RIGHT"})
            if (isSQLWord(from, tokens[i], QLatin1StringView(w)))
                return !called || (qstrcmp(w, "LEFT") != 0 && qstrcmp(w, "RIGHT") != 0);
        return false;
    };
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        if (onStart >= 0 && levels.size() == onLevel
            && (isSQLSymbol(from, t, u',') || isSQLSymbol(from, t, u')') || joinWord(i)))
            endOn(t.pos);
        if (followFromParentheses(levels, from, tokens, i))
            continue;
        FromLevel &level = levels.back();
        if (!level.tables)
            continue;
        if (isSQLSymbol(from, t, u',') || isSQLWord(from, t, QLatin1StringView("JOIN"))) {
            level.expectTable = true;
        } else if (joinWord(i) && (isSQLWord(from, t, QLatin1StringView("LEFT"))
                                   || isSQLWord(from, t, QLatin1StringView("RIGHT"))
                                   || isSQLWord(from, t, QLatin1StringView("FULL")))) {
            outer = true;
        } else if (isSQLWord(from, t, QLatin1StringView("ON"))) {
            onStart = t.pos + t.length;
            onLevel = levels.size();
            onOuter = outer;
            outer = false;
            level.expectTable = false;
        } else if (isSQLWord(from, t, QLatin1StringView("USING")) || isSQLWord(from, t, QLatin1StringView("NATURAL"))) {
            outer = false;
        }
    }
    endOn(from.size());
    return conditions;
}

QStringList getSQLSelectTexts(const QStringList &sql, TDBPlatformCode platform)
{
    const QString text = sql.join(u'\n');
    const std::vector<TSQLToken> tokens = significantTokens(text, platform);
    QStringList selects;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (!isSQLWord(text, tokens[i], QLatin1StringView("SELECT")))
            continue;
        // Up to the parenthesis that closes the group it stands in.
        qsizetype end = text.size();
        int depth = 0;
        for (size_t j = i + 1; j < tokens.size(); ++j) {
            if (isSQLSymbol(text, tokens[j], u'(')) {
                ++depth;
            } else if (isSQLSymbol(text, tokens[j], u')') && --depth < 0) {
                end = tokens[j].pos;
                break;
            }
        }
        selects << text.mid(tokens[i].pos, end - tokens[i].pos);
    }
    return selects;
}

QStringList getTableNamesOfAllSelects(const QStringList &sql, TDBPlatformCode platform)
{
    QStringList names;
    for (const QString &select : getSQLSelectTexts(sql, platform)) {
        try {
            for (const QString &name : getTableNamesFromSQL(splitLines(select), platform))
                if (!names.contains(name, Qt::CaseInsensitive))
                    names << name;
        } catch (const ESQLClauseError &) {
            // A part that cannot be read names no tables.
        }
    }
    return names;
}

QString getTableAliasFromSQLText(const QString &sqlText, const QString &tableName, TDBPlatformCode platform)
{
    return getTableAliasFromSQL(splitLines(sqlText), tableName, platform);
}
