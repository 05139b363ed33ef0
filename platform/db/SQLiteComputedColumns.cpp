#include "SQLiteComputedColumns.h"

#include "SQLiteExpressionType.h"
#include "TColumnMetadata.h"

#include <QHash>
#include <QStringList>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

namespace sqliteexpr {
namespace {

// ---- the select lists of a statement ---------------------------------------

bool endsSelectList(const Token &t)
{
    for (const char *w : {"FROM", "WHERE", "GROUP", "HAVING", "WINDOW", "ORDER", "LIMIT", "UNION", "INTERSECT",
                          "EXCEPT"})
        if (isWord(t, w))
            return true;
    return isSymbol(t, ";");
}

bool endsFromClause(const Token &t)
{
    return !isWord(t, "FROM") && endsSelectList(t);
}

class StatementReader {
public:
    StatementReader(sqlite3 *db, QStringView text) : m_db(db), m_text(text), m_t(tokenize(text)) {}

    // The type of each column of the whole statement, empty where the
    // statement cannot be read; `columns` as SQLite counts them.
    std::vector<ExprType> columnTypes(int columns) { return statementTypes(0, m_t.size(), columns); }

    // Whether the statement's own rows come from several selects (a UNION,
    // INTERSECT or EXCEPT outside parentheses).
    bool isCompound() const
    {
        int depth = 0;
        for (const Token &t : m_t) {
            if (isSymbol(t, "("))
                ++depth;
            else if (isSymbol(t, ")"))
                --depth;
            else if (depth == 0 && (isWord(t, "UNION") || isWord(t, "INTERSECT") || isWord(t, "EXCEPT")))
                return true;
        }
        return false;
    }

private:
    struct Range {
        size_t begin, end;
    };

    // Every select of a statement (a compound's too) gives its rows to the
    // same columns: each column has the type that holds the values of all.
    std::vector<ExprType> statementTypes(size_t begin, size_t end, int columns)
    {
        std::vector<ExprType> types;
        // What precedes the first SELECT outside parentheses (a WITH clause)
        // names tables the selects may read.
        size_t at = begin;
        for (int depth = 0; at < end; ++at) {
            if (isSymbol(m_t[at], "("))
                ++depth;
            else if (isSymbol(m_t[at], ")"))
                --depth;
            else if (depth == 0 && (isWord(m_t[at], "SELECT") || isWord(m_t[at], "VALUES")))
                break;
        }
        if (at >= end)
            return {};
        const QString with = m_text.mid(m_t[begin].pos, m_t[at].pos - m_t[begin].pos).toString();
        while (at < end && (isWord(m_t[at], "SELECT") || isWord(m_t[at], "VALUES"))) {
            const std::vector<ExprType> core =
                isWord(m_t[at], "SELECT") ? selectTypes(at, end, with, columns) : valuesTypes(at, end, columns);
            if (core.empty())
                return {};
            if (types.empty())
                types = core;
            else
                for (size_t i = 0; i < types.size(); ++i)
                    types[i] = either(types[i], core[i]);
            // The next select of a compound, if any.
            for (int depth = 0; at < end; ++at) {
                if (isSymbol(m_t[at], "("))
                    ++depth;
                else if (isSymbol(m_t[at], ")"))
                    --depth;
                else if (depth == 0 && (isWord(m_t[at], "UNION") || isWord(m_t[at], "INTERSECT")
                                        || isWord(m_t[at], "EXCEPT")))
                    break;
            }
            if (at < end)
                ++at;
            if (at < end && isWord(m_t[at], "ALL"))
                ++at;
        }
        return types;
    }

    // The types of one select's list at `at` (its SELECT); moves past the list.
    std::vector<ExprType> selectTypes(size_t &at, size_t end, const QString &with, int columns)
    {
        ++at;
        if (at < end && (isWord(m_t[at], "DISTINCT") || isWord(m_t[at], "ALL")))
            ++at;
        std::vector<Range> items;
        size_t itemBegin = at;
        for (int depth = 0; at < end; ++at) {
            const Token &t = m_t[at];
            if (isSymbol(t, "(")) {
                ++depth;
            } else if (isSymbol(t, ")")) {
                --depth;
            } else if (depth == 0 && isSymbol(t, ",")) {
                items.push_back({itemBegin, at});
                itemBegin = at + 1;
            } else if (depth == 0 && endsSelectList(t)) {
                break;
            }
        }
        items.push_back({itemBegin, at});
        QString from;
        if (at < end && isWord(m_t[at], "FROM")) {
            const size_t fromBegin = at;
            for (int depth = 0; at < end; ++at) {
                if (isSymbol(m_t[at], "("))
                    ++depth;
                else if (isSymbol(m_t[at], ")"))
                    --depth;
                else if (depth == 0 && endsFromClause(m_t[at]))
                    break;
            }
            const qsizetype fromEnd = at < end ? m_t[at].pos : m_t[end - 1].end;
            from = m_text.mid(m_t[fromBegin].pos, fromEnd - m_t[fromBegin].pos).toString();
        }

        // Which column each item gives: "*" and "t.*" give several, so the
        // items before the first of them count from the first column and
        // those after the last from the last one.
        std::vector<int> columnOf(items.size(), -1);
        int firstStar = -1, lastStar = -1;
        for (size_t i = 0; i < items.size(); ++i) {
            const Range &r = items[i];
            if (r.end > r.begin && isSymbol(m_t[r.end - 1], "*")) {
                if (firstStar < 0)
                    firstStar = int(i);
                lastStar = int(i);
            }
        }
        if (firstStar < 0 && int(items.size()) != columns)
            return {};
        for (size_t i = 0; i < items.size(); ++i) {
            if (firstStar < 0 || int(i) < firstStar)
                columnOf[i] = int(i);
            else if (int(i) > lastStar)
                columnOf[i] = columns - int(items.size() - i);
        }

        std::vector<ExprType> types(size_t(std::max(columns, 0)), ExprType::of(ExprType::Unknown));
        QStringList references;
        QHash<QString, ExprType> known;
        const RefType collect = [&](const QString &ref) {
            if (!references.contains(ref))
                references << ref;
            return ExprType::of(ExprType::Unknown);
        };
        const RefType resolved = [&](const QString &ref) { return known.value(ref, ExprType::of(ExprType::Unknown)); };
        const SubqueryType subquery = [&](size_t b, size_t e) {
            const std::vector<ExprType> inner = statementTypes(b, e, 1);
            return inner.size() == 1 ? inner[0] : ExprType::of(ExprType::Unknown);
        };
        // Once to learn the columns the expressions name, once to type them.
        for (const RefType *ref : {&collect, &resolved}) {
            if (ref == &resolved)
                known = declaredTypes(with, references, from);
            for (size_t i = 0; i < items.size(); ++i) {
                if (columnOf[i] < 0 || columnOf[i] >= columns)
                    continue;
                const Range r = withoutAlias(items[i]);
                types[size_t(columnOf[i])] = expressionType(m_text, m_t, r.begin, r.end, *ref, subquery);
            }
        }
        return types;
    }

    // The types of the rows of VALUES at `at`, each column the type that
    // holds the values of every row; moves past the rows.
    std::vector<ExprType> valuesTypes(size_t &at, size_t end, int columns)
    {
        std::vector<ExprType> types;
        const RefType none = [](const QString &) { return ExprType::of(ExprType::Unknown); };
        const SubqueryType subquery = [&](size_t b, size_t e) {
            const std::vector<ExprType> inner = statementTypes(b, e, 1);
            return inner.size() == 1 ? inner[0] : ExprType::of(ExprType::Unknown);
        };
        ++at;
        while (at < end && isSymbol(m_t[at], "(")) {
            std::vector<ExprType> row;
            size_t itemBegin = ++at;
            for (int depth = 0; at < end; ++at) {
                const Token &t = m_t[at];
                if (isSymbol(t, "(")) {
                    ++depth;
                } else if (isSymbol(t, ")") && depth > 0) {
                    --depth;
                } else if (depth == 0 && (isSymbol(t, ",") || isSymbol(t, ")"))) {
                    row.push_back(expressionType(m_text, m_t, itemBegin, at, none, subquery));
                    itemBegin = at + 1;
                    if (isSymbol(t, ")"))
                        break;
                }
            }
            if (at >= end || int(row.size()) != columns)
                return {};
            if (types.empty())
                types = row;
            else
                for (size_t i = 0; i < types.size(); ++i)
                    types[i] = either(types[i], row[i]);
            ++at;
            if (at < end && isSymbol(m_t[at], ","))
                ++at;
        }
        return types;
    }

    // An item without its "AS name" or trailing name.
    Range withoutAlias(Range r) const
    {
        if (r.end - r.begin >= 2 && isWord(m_t[r.end - 2], "AS"))
            return {r.begin, r.end - 2};
        if (r.end - r.begin < 2)
            return r;
        const Token &last = m_t[r.end - 1];
        const Token &before = m_t[r.end - 2];
        const bool name = last.kind == K::Name
            || (last.kind == K::Word && !isWord(last, "END") && !isWord(last, "NULL") && !isWord(last, "TRUE")
                && !isWord(last, "FALSE") && !isWord(last, "CURRENT_DATE") && !isWord(last, "CURRENT_TIME")
                && !isWord(last, "CURRENT_TIMESTAMP") && !isWord(last, "ISNULL") && !isWord(last, "NOTNULL"));
        bool follows = isSymbol(before, ")") || before.kind == K::Name || before.kind == K::Number
            || before.kind == K::String;
        if (before.kind == K::Word) {
            follows = true;
            for (const char *w : {"AND", "OR", "NOT", "IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN",
                                  "ELSE", "THEN", "WHEN", "CASE", "COLLATE", "ESCAPE", "DISTINCT", "FROM"})
                follows = follows && !isWord(before, w);
        }
        return name && follows ? Range{r.begin, r.end - 1} : r;
    }

    // The declared types of the columns named, as SQLite resolves the names
    // in the FROM clause (a statement prepared, never run).
    QHash<QString, ExprType> declaredTypes(const QString &with, const QStringList &references, const QString &from)
    {
        QHash<QString, ExprType> types;
        if (references.isEmpty() || from.isEmpty())
            return types;
        const auto describe = [&](const QStringList &refs) {
            const QByteArray sql = (with + QStringLiteral(" SELECT ") + refs.join(QStringLiteral(", ")) + u' ' + from).toUtf8();
            sqlite3_stmt *probe = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &probe, nullptr) != SQLITE_OK || !probe) {
                sqlite3_finalize(probe);
                return false;
            }
            for (int i = 0; i < refs.size() && i < sqlite3_column_count(probe); ++i) {
                const char *declared = sqlite3_column_decltype(probe, i);
                types.insert(refs[i], declared ? ofDeclared(QString::fromUtf8(declared)) : ExprType::of(ExprType::Unknown));
            }
            sqlite3_finalize(probe);
            return true;
        };
        // One statement for all; where one name does not resolve, each alone.
        if (!describe(references))
            for (const QString &ref : references)
                describe({ref});
        return types;
    }

    sqlite3 *m_db;
    QStringView m_text;
    std::vector<Token> m_t;
};

} // namespace
} // namespace sqliteexpr

void typeComputedColumns(sqlite3_stmt *stmt, QVector<TColumnInfo> &cols)
{
    using namespace sqliteexpr;
    const int n = std::min(sqlite3_column_count(stmt), int(cols.size()));
    const QString text = QString::fromUtf8(sqlite3_sql(stmt));
    StatementReader reader(sqlite3_db_handle(stmt), text);
    // SQLite declares a compound's column as its first select declares it:
    // an INTEGER there would cut the decimals the other selects give.
    const bool compound = reader.isCompound();
    std::vector<int> typed;
    for (int i = 0; i < n; ++i)
        if (compound || !sqlite3_column_decltype(stmt, i))
            typed.push_back(i);
    if (typed.empty())
        return;
    const std::vector<ExprType> types = reader.columnTypes(sqlite3_column_count(stmt));
    for (int i : typed) {
        TColumnInfo &c = cols[i];
        const ExprType t = size_t(i) < types.size() ? types[size_t(i)] : ExprType::of(ExprType::Unknown);
        const bool declared = sqlite3_column_decltype(stmt, i);
        switch (t.kind) {
        case ExprType::Integer:
            if (declared)
                break; // every select gives whole numbers, as declared
            if (!isIntegerType(c.type))
                c.type = TFieldType::LargeInt;
            c.scale = 0;
            break;
        case ExprType::Exact:
            // The places of what it computes; the digits of no one column.
            c.type = TFieldType::BCD;
            c.scale = t.scale;
            c.precision = 0;
            break;
        case ExprType::Real:
            c.type = TFieldType::Float;
            c.scale = 0;
            c.precision = 0;
            break;
        case ExprType::Other:
            // Texts (or dates) beside numbers: a text shows each as it is.
            if (isNumericType(c.type)) {
                c.type = TFieldType::WideString;
                c.scale = c.precision = c.size = 0;
            }
            break;
        default:
            // Nothing known of it: a whole number in its first row does not
            // make a whole-number column. A declared column the selects do
            // not all give numbers to keeps its declaration.
            if (!declared && isIntegerType(c.type))
                c.type = TFieldType::Float;
            break;
        }
    }
}
