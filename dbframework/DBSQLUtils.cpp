#include "DBSQLUtils.h"

#include "SQLTokenizer.h"

#include <QRegularExpression>
#include <array>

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

} // namespace

TSQLSelectClauses decomposeSQLSelectClause(const QStringList &sql)
{
    const QString text = normalizeSQLText(sql.join(u'\n'));
    const std::vector<TSQLToken> tokens = tokenizeSQL(text);

    int depth = 0;
    for (const TSQLToken &t : tokens) {
        if (isSQLSymbol(text, t, u'('))
            ++depth;
        else if (isSQLSymbol(text, t, u')') && --depth < 0)
            throwParenthesisError();
    }
    if (depth != 0)
        throwParenthesisError();

    // Keywords are looked for in clause order only: one written out of order stays
    // part of the clause before it.
    std::array<qsizetype, 7> starts;
    std::array<qsizetype, 7> ends;
    starts.fill(-1);
    int nextClause = 0;
    depth = 0;
    for (size_t i = 0; i < tokens.size() && starts[kOrderBy] < 0; ++i) {
        if (isSQLSymbol(text, tokens[i], u'(')) {
            ++depth;
            continue;
        }
        if (isSQLSymbol(text, tokens[i], u')')) {
            --depth;
            continue;
        }
        if (depth != 0 || tokens[i].kind != TSQLTokenKind::Word)
            continue;
        for (int c = nextClause; c < int(kClauses.size()); ++c) {
            if (const size_t end = keywordEnd(text, tokens, i, kClauses[c])) {
                starts[c] = tokens[i].pos;
                ends[c] = tokens[end - 1].pos + tokens[end - 1].length;
                nextClause = c + 1;
                i = end - 1;
                break;
            }
        }
    }

    TSQLSelectClauses clauses;
    qsizetype restEnd = text.size();
    for (int c = kOrderBy; c >= 0; --c) {
        if (starts[c] < 0)
            continue;
        clauses.*kClauses[c].member = text.mid(ends[c], restEnd - ends[c]).trimmed();
        restEnd = starts[c];
    }
    return clauses;
}

void composeSQLSelectClause(QStringList &sql, const TSQLSelectClauses &clauses)
{
    sql.clear();
    for (const ClauseKeyword &kw : kClauses) {
        const QString &text = clauses.*kw.member;
        if (!text.isEmpty())
            sql.append(QString::fromUtf16(kw.prefix) + text);
    }
}

QString getSQLSelectClause(const QStringList &sql)
{
    return decomposeSQLSelectClause(sql).selectList;
}

QString getSQLFromClause(const QStringList &sql)
{
    return decomposeSQLSelectClause(sql).from;
}

QString getFirstTableNameFromSQL(const QString &sqlText)
{
    QString from;
    try {
        from = getSQLFromClause(QStringList{sqlText});
    } catch (const ESQLClauseError &) {
        return QString();
    }
    // The name runs over words, quoted names and the dots between them ("dbo.Osoba").
    qsizetype start = -1, end = -1;
    for (const TSQLToken &t : tokenizeSQL(from)) {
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

QString getSQLWhereClause(const QStringList &sql)
{
    return decomposeSQLSelectClause(sql).where;
}

QString getSQLOrderByClause(const QStringList &sql)
{
    return decomposeSQLSelectClause(sql).orderBy;
}

void setSQLSelectClause(QStringList &sql, const QString &selectClause)
{
    TSQLSelectClauses clauses = decomposeSQLSelectClause(sql);
    clauses.selectList = selectClause;
    composeSQLSelectClause(sql, clauses);
}

void setSQLWhereClause(QStringList &sql, const QString &whereClause)
{
    TSQLSelectClauses clauses = decomposeSQLSelectClause(sql);
    clauses.where = whereClause;
    composeSQLSelectClause(sql, clauses);
}

void addSQLWhereCondition(QStringList &sql, const QString &condition)
{
    TSQLSelectClauses clauses = decomposeSQLSelectClause(sql);
    clauses.where = joinSQLConditions({clauses.where, condition});
    composeSQLSelectClause(sql, clauses);
}

void removeSQLOrderByClause(QStringList &sql)
{
    const QString text = sql.join(u'\n');
    const qsizetype pos = orderByPosition(text, tokenizeSQL(text));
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

} // namespace

QString getTableAliasFromSQL(const QStringList &sql, const QString &tableName)
{
    const QString from = getSQLFromClause(sql);
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(from))
        if (!isInsignificant(t))
            tokens.push_back(t);

    const bool qualifiedName = tableName.contains(u'.');
    std::vector<FromLevel> levels{{true, true}};
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        FromLevel &level = levels.back();
        if (isSQLSymbol(from, t, u'(')) {
            const bool groupOfTables =
                level.tables && level.expectTable
                && !(i + 1 < tokens.size() && isSQLWord(from, tokens[i + 1], QLatin1StringView("SELECT")));
            levels.push_back({groupOfTables, groupOfTables});
            continue;
        }
        if (isSQLSymbol(from, t, u')')) {
            if (levels.size() > 1)
                levels.pop_back();
            levels.back().expectTable = false;
            continue;
        }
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
        QString qualified = unquotedSQLName(from, t);
        QString name = qualified;
        while (i + 2 < tokens.size() && isSQLSymbol(from, tokens[i + 1], u'.') && isName(tokens[i + 2])) {
            i += 2;
            name = unquotedSQLName(from, tokens[i]);
            qualified += u'.' + name;
        }
        QString alias;
        size_t a = i + 1;
        if (a < tokens.size() && isSQLWord(from, tokens[a], QLatin1StringView("AS")))
            ++a;
        if (a < tokens.size() && isName(tokens[a]) && !isJoinWord(from, tokens[a])) {
            alias = tokenText(from, tokens[a]).toString();
            i = a;
        }
        const QString &candidate = qualifiedName ? qualified : name;
        if (candidate.compare(tableName, Qt::CaseInsensitive) == 0)
            return alias.isEmpty() ? tableName : alias;
    }
    return tableName;
}

QString getTableAliasFromSQLText(const QString &sqlText, const QString &tableName)
{
    return getTableAliasFromSQL(splitLines(sqlText), tableName);
}
