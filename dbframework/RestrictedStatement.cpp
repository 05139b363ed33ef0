#include "RestrictedStatement.h"

#include "DBPlatform.h"
#include "SQLTokenizer.h"
#include "TDbTypes.h"

#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

// Words that end a FROM clause at its own level. Only words the server
// reserves: one it takes as a name (WINDOW, EXCEPT, INTERSECT) may be an
// alias, after which the FROM clause goes on.
bool endsFromClause(const QString &word)
{
    static const QSet<QString> words{
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("ORDER"),
        QStringLiteral("UNION"),  QStringLiteral("PLAN"),  QStringLiteral("ROWS"),   QStringLiteral("FETCH"),
        QStringLiteral("OFFSET"), QStringLiteral("FOR"),   QStringLiteral("INTO")};
    return words.contains(word);
}

// Words that may follow a table reference where no alias is given.
bool followsTableReference(const QString &word)
{
    static const QSet<QString> words{QStringLiteral("ON"),    QStringLiteral("JOIN"),    QStringLiteral("LEFT"),
                                     QStringLiteral("RIGHT"), QStringLiteral("FULL"),    QStringLiteral("INNER"),
                                     QStringLiteral("OUTER"), QStringLiteral("CROSS"),   QStringLiteral("NATURAL"),
                                     QStringLiteral("USING")};
    return words.contains(word) || endsFromClause(word);
}

class StatementReader {
public:
    StatementReader(const QString &text, const TRestrictedTables &tables, TDBPlatformCode platform,
                    const QSet<QString> &knownTables, const TTableColumns &columns)
        : m_text(text), m_tables(tables), m_known(knownTables), m_columns(columns)
    {
        for (const TSQLToken &t : tokenizeSQL(text, platform))
            if (t.kind != TSQLTokenKind::Blank && t.kind != TSQLTokenKind::Comment)
                m_tokens.push_back(t);
    }

    QString read()
    {
        collectCommonTableExpressions();
        // What each level of parentheses is: a statement (the whole text, a
        // derived table, a sub-select), a join in parentheses (inside a FROM
        // clause), or anything else (a function's arguments, a list).
        enum class Kind { Statement, JoinGroup, Other };
        struct Level {
            Kind kind;
            bool inFrom = false;
            bool expectTable = false;
        };
        std::vector<Level> levels{{Kind::Statement}};
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            const TSQLToken &t = m_tokens[i];
            Level &level = levels.back();
            if (isSQLSymbol(m_text, t, u'(')) {
                const bool statement = startsStatement(i + 1);
                const bool tablePlace = level.expectTable;
                level.expectTable = false;
                if (statement)
                    levels.push_back({Kind::Statement});
                else if (tablePlace)
                    levels.push_back({Kind::JoinGroup, true, true});
                else
                    levels.push_back({Kind::Other});
                continue;
            }
            if (isSQLSymbol(m_text, t, u')')) {
                if (levels.size() > 1)
                    levels.pop_back();
                continue;
            }
            if (isSQLSymbol(m_text, t, u',')) {
                if (level.inFrom)
                    level.expectTable = true;
                continue;
            }
            const bool name = t.kind == TSQLTokenKind::Word || t.kind == TSQLTokenKind::QuotedName;
            if (level.expectTable && name) {
                level.expectTable = false;
                i = readTableReference(i);
                continue;
            }
            if (t.kind != TSQLTokenKind::Word || level.kind == Kind::Other)
                continue;
            const QString word = tokenText(m_text, t).toString().toUpper();
            if (word == u"FROM" && !isDistinctFrom(i))
                level.inFrom = level.expectTable = true;
            else if (word == u"SELECT")
                level.inFrom = level.expectTable = false;
            else if (level.inFrom && word == u"JOIN")
                level.expectTable = true;
            else if (level.inFrom && endsFromClause(word))
                level.inFrom = level.expectTable = false;
        }
        QString out = m_text;
        for (auto it = m_replacements.crbegin(); it != m_replacements.crend(); ++it)
            out.replace(it->pos, it->length, it->text);
        return out;
    }

private:
    struct Replacement {
        qsizetype pos, length;
        QString text;
    };

    QString wordAt(size_t i) const
    {
        return i < m_tokens.size() && m_tokens[i].kind == TSQLTokenKind::Word
            ? tokenText(m_text, m_tokens[i]).toString().toUpper()
            : QString();
    }

    bool symbolAt(size_t i, QChar symbol) const { return i < m_tokens.size() && isSQLSymbol(m_text, m_tokens[i], symbol); }

    bool startsStatement(size_t i) const
    {
        const QString word = wordAt(i);
        return word == u"SELECT" || word == u"WITH";
    }

    // "IS [NOT] DISTINCT FROM" compares; it starts no FROM clause.
    bool isDistinctFrom(size_t i) const { return i > 0 && wordAt(i - 1) == u"DISTINCT"; }

    const TRestrictedTable *restrictedTable(const QString &name) const
    {
        for (const TRestrictedTable &t : m_tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    }

    // The index after a balanced pair of parentheses that opens at i.
    size_t pastParentheses(size_t i) const
    {
        int depth = 0;
        for (; i < m_tokens.size(); ++i) {
            if (symbolAt(i, u'('))
                ++depth;
            else if (symbolAt(i, u')') && --depth == 0)
                return i + 1;
        }
        return i;
    }

    // The names of the statement's common table expressions (WITH [RECURSIVE]
    // name [(columns)] AS (...), ...). One named as a restricted table would
    // stand for it in some places and not in others: refused.
    void collectCommonTableExpressions()
    {
        for (size_t i = 0; i < m_tokens.size(); ++i) {
            if (wordAt(i) != u"WITH")
                continue;
            size_t j = i + 1;
            if (wordAt(j) == u"RECURSIVE")
                ++j;
            while (j < m_tokens.size()
                   && (m_tokens[j].kind == TSQLTokenKind::Word || m_tokens[j].kind == TSQLTokenKind::QuotedName)) {
                const QString name = unquotedSQLName(m_text, m_tokens[j]);
                size_t k = j + 1;
                if (symbolAt(k, u'('))
                    k = pastParentheses(k);
                if (wordAt(k) != u"AS" || !symbolAt(k + 1, u'('))
                    break;
                if (restrictedTable(name))
                    throw EDatabaseError(unresolvedTableReferenceMessage(name));
                m_commonTables.insert(name.toUpper());
                k = pastParentheses(k + 1);
                if (!symbolAt(k, u','))
                    break;
                j = k + 1;
            }
        }
    }

    // Reads the table reference whose name stands at i; answers the index of
    // its last token.
    size_t readTableReference(size_t i)
    {
        const TSQLToken &nameToken = m_tokens[i];
        const QString name = unquotedSQLName(m_text, nameToken);
        // A procedure's rows, or a name with a qualifier: what it reads is
        // not known here.
        if (symbolAt(i + 1, u'(') || symbolAt(i + 1, u'.'))
            throw EDatabaseError(unresolvedTableReferenceMessage(name));
        size_t last = i;
        QString alias;
        if (wordAt(i + 1) == u"AS" && i + 2 < m_tokens.size()) {
            // A word that follows a reference is no alias: taken as one, what
            // follows it (a JOIN's table) would be read as written.
            if ((m_tokens[i + 2].kind != TSQLTokenKind::Word && m_tokens[i + 2].kind != TSQLTokenKind::QuotedName)
                || followsTableReference(wordAt(i + 2)))
                throw EDatabaseError(unresolvedTableReferenceMessage(name));
            last = i + 2;
        } else if (i + 1 < m_tokens.size()
                   && (m_tokens[i + 1].kind == TSQLTokenKind::QuotedName
                       || (m_tokens[i + 1].kind == TSQLTokenKind::Word && !followsTableReference(wordAt(i + 1))))) {
            last = i + 1;
        }
        if (last != i)
            alias = tokenText(m_text, m_tokens[last]).toString();
        const QString upper = name.toUpper();
        if (m_commonTables.contains(upper))
            return last;
        const TRestrictedTable *restricted = restrictedTable(name);
        if (!restricted) {
            if (!m_known.contains(upper) && upper != u"RDB$DATABASE")
                throw EDatabaseError(unresolvedTableReferenceMessage(name));
            return last;
        }
        const QString written = tokenText(m_text, nameToken).toString();
        const QString columns = selectList(*restricted);
        const QString condition =
            restricted->rowCondition.trimmed().isEmpty() ? QStringLiteral("1 = 1") : restricted->rowCondition;
        const qsizetype end = m_tokens[last].pos + m_tokens[last].length;
        m_replacements.push_back({nameToken.pos, end - nameToken.pos,
                                  QStringLiteral("(select %1 from %2 where %3) %4")
                                      .arg(columns, written, condition, alias.isEmpty() ? written : alias)});
        return last;
    }

    // The derived table's columns: every column, those the reader may not
    // read empty (of their own type); without the table's columns known, the
    // readable ones alone.
    QString selectList(const TRestrictedTable &table) const
    {
        if (table.columns.isEmpty())
            return QStringLiteral("*");
        const QStringList all = m_columns.value(table.name.toUpper(), table.columns);
        QStringList items;
        for (const QString &column : all)
            items << (table.columns.contains(column, Qt::CaseInsensitive)
                          ? column
                          : QStringLiteral("CASE WHEN 1 = 0 THEN %1 END AS %1").arg(column));
        return items.join(QStringLiteral(", "));
    }

    const QString &m_text;
    const TRestrictedTables &m_tables;
    const QSet<QString> &m_known;
    const TTableColumns &m_columns;
    std::vector<TSQLToken> m_tokens;
    QSet<QString> m_commonTables;
    std::vector<Replacement> m_replacements;
};

} // namespace

QString readThroughRestrictions(const QString &statement, const TRestrictedTables &tables, TDBPlatformCode platform,
                                const QSet<QString> &knownTables, const TTableColumns &columns)
{
    if (tables.isEmpty())
        return statement;
    return StatementReader(statement, tables, platform, knownTables, columns).read();
}

TRestrictedTables withStatementReader(TRestrictedTables tables, TDBPlatformCode platform, QSet<QString> knownTables,
                                      TTableColumns columns)
{
    if (platform == dbpSQLite || tables.isEmpty())
        return tables;
    tables.readThrough = [platform, known = std::move(knownTables),
                          all = std::move(columns)](const QString &statement, const TRestrictedTables &restricted) {
        return readThroughRestrictions(statement, restricted, platform, known, all);
    };
    return tables;
}

QString unresolvedTableReferenceMessage(const QString &name)
{
    return QStringLiteral("Dotaz čte \"%1\", o čemž nelze určit, zda a jak na to použít omezení řádků, které pro vás "
                          "platí (pohled, procedura, jméno s kvalifikátorem nebo pojmenovaný poddotaz se jménem "
                          "tabulky), a tak by vám mohl ukázat i řádky, na které nemáte právo. Požádejte správce o "
                          "úpravu dotazu.")
        .arg(name);
}
