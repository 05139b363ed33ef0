#include "OwnSQLCondition.h"

#include "DBSQLUtils.h"
#include "OwnConditionValues.h"
#include "SQLiteParseDepth.h"
#include "SQLTokenizer.h"

#include <QLocale>
#include <vector>

namespace {

[[noreturn]] void refuseShape(const QString &sql)
{
    throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru musí být jedna podmínka se správně "
                                               "uzavřenými závorkami, bez středníku a komentáře:\r%1")
                                    .arg(sql));
}

// The tokens without blanks (a condition holds no comments; the comments of a
// statement are left out too).
std::vector<TSQLToken> significantTokens(const QString &sql, TDBPlatformCode platform, bool withComments = true)
{
    std::vector<TSQLToken> tokens;
    for (const TSQLToken &t : tokenizeSQL(sql, platform))
        if (t.kind != TSQLTokenKind::Blank && (withComments || t.kind != TSQLTokenKind::Comment))
            tokens.push_back(t);
    return tokens;
}

bool isSymbolAt(const QString &sql, const std::vector<TSQLToken> &tokens, size_t i, QChar symbol)
{
    return i < tokens.size() && isSQLSymbol(sql, tokens[i], symbol);
}

// A text in single quotes without them, its doubled quotes single.
QString unquotedString(QStringView text)
{
    if (text.size() < 2 || !text.startsWith(u'\''))
        return text.toString();
    return text.mid(1, text.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
}

// The name a token stands for as a column, or an empty text: a name, also
// quoted, and a text in quotes beside a dot, which SQLite takes for a name
// (o.'Plat').
QString nameAt(const QString &sql, const std::vector<TSQLToken> &tokens, size_t i)
{
    const TSQLToken &t = tokens[i];
    if (t.kind == TSQLTokenKind::Word || t.kind == TSQLTokenKind::QuotedName)
        return unquotedSQLName(sql, t);
    if (t.kind == TSQLTokenKind::String
        && (isSymbolAt(sql, tokens, i - 1, u'.') || isSymbolAt(sql, tokens, i + 1, u'.')))
        return unquotedString(tokenText(sql, t));
    return {};
}

bool namesAnyOf(const QString &sql, const std::vector<TSQLToken> &tokens, size_t begin, size_t end,
                const QSet<QString> &columns)
{
    for (size_t i = begin; i < end; ++i)
        if (const QString name = nameAt(sql, tokens, i); !name.isEmpty() && columns.contains(name.toUpper()))
            return true;
    return false;
}

// The name a common table expression's column list gives to each column of
// the SELECT at i: "name (a, b) AS (SELECT"; none without such a list.
QStringList columnListBefore(const QString &sql, const std::vector<TSQLToken> &tokens, size_t i)
{
    if (i < 3 || !isSymbolAt(sql, tokens, i - 1, u'(') || !isSQLWord(sql, tokens[i - 2], QLatin1StringView("AS"))
        || !isSymbolAt(sql, tokens, i - 3, u')'))
        return {};
    QStringList names;
    for (size_t j = i - 4; j < i; --j) {
        if (isSymbolAt(sql, tokens, j, u'('))
            break;
        if (!isSymbolAt(sql, tokens, j, u','))
            names.prepend(unquotedSQLName(sql, tokens[j]));
    }
    return names;
}

// The name a SELECT gives the value of one item of its list (tokens begin to
// end) by which the query around it reads the value: its alias, or, for an
// expression without one, its text, which SQLite makes the column's name.
QString outputName(const QString &sql, const std::vector<TSQLToken> &tokens, size_t begin, size_t end)
{
    if (end - begin < 2)
        return {};
    const TSQLToken &last = tokens[end - 1];
    const TSQLToken &before = tokens[end - 2];
    const bool name = (last.kind == TSQLTokenKind::Word && !tokenText(sql, last)[0].isDigit())
        || last.kind == TSQLTokenKind::QuotedName;
    const bool ends = isSQLWord(sql, last, QLatin1StringView("END")) || isSQLWord(sql, last, QLatin1StringView("NULL"))
        || isSQLWord(sql, last, QLatin1StringView("TRUE")) || isSQLWord(sql, last, QLatin1StringView("FALSE"));
    const bool aliasFollows = isSQLWord(sql, before, QLatin1StringView("AS")) || before.kind == TSQLTokenKind::Word
        || before.kind == TSQLTokenKind::QuotedName || before.kind == TSQLTokenKind::String
        || isSQLSymbol(sql, before, u')');
    if (name && !ends && aliasFollows)
        return unquotedSQLName(sql, last);
    return sql.mid(tokens[begin].pos, last.pos + last.length - tokens[begin].pos);
}

} // namespace

QSet<QString> namesGivenToColumns(const QString &statement, TDBPlatformCode platform, const QSet<QString> &columns)
{
    const std::vector<TSQLToken> tokens = significantTokens(statement, platform, false);
    const auto endsList = [&](size_t j) {
        for (const char *word : {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "UNION", "EXCEPT", "INTERSECT", "MINUS",
                                 "LIMIT", "WINDOW"})
            if (isSQLWord(statement, tokens[j], QLatin1StringView(word)))
                return true;
        return false;
    };
    QSet<QString> known = columns, given;
    // Until no further name turns up: a name given in one SELECT may be read
    // by an outer one and given another name there.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < tokens.size(); ++i) {
            if (!isSQLWord(statement, tokens[i], QLatin1StringView("SELECT")))
                continue;
            const QStringList columnList = columnListBefore(statement, tokens, i);
            int depth = 0;
            qsizetype item = 0;
            size_t begin = i + 1;
            for (size_t j = i + 1;; ++j) {
                bool last = j == tokens.size();
                bool itemEnds = last;
                if (!last) {
                    if (isSymbolAt(statement, tokens, j, u'('))
                        ++depth;
                    else if (isSymbolAt(statement, tokens, j, u')') && --depth < 0)
                        last = itemEnds = true;
                    else if (depth == 0 && endsList(j))
                        last = itemEnds = true;
                    else if (depth == 0 && isSymbolAt(statement, tokens, j, u','))
                        itemEnds = true;
                }
                if (!itemEnds)
                    continue;
                if (j > begin && namesAnyOf(statement, tokens, begin, j, known)) {
                    const QString name = item < columnList.size() ? columnList.at(item)
                                                                  : outputName(statement, tokens, begin, j);
                    if (!name.isEmpty() && !known.contains(name.toUpper())) {
                        known.insert(name.toUpper());
                        given.insert(name.toUpper());
                        grew = true;
                    }
                }
                if (last)
                    break;
                ++item;
                begin = j + 1;
            }
        }
    }
    return given;
}

void checkOwnSQLConditionSize(const QString &sql, TDBPlatformCode platform)
{
    // Before reading the text: a text of any length may come from a file.
    if (sql.size() > kOwnConditionMaxLength)
        throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru je příliš dlouhá: má %1 znaků, "
                                                   "smí mít nejvýše %2.")
                                        .arg(QLocale(QLocale::Czech).toString(sql.size()),
                                             QLocale(QLocale::Czech).toString(kOwnConditionMaxLength)));
    int depth = 0;
    for (const TSQLToken &t : tokenizeSQL(sql, platform))
        if (isSQLSymbol(sql, t, u'(') && ++depth > kOwnConditionMaxDepth)
            throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru vnořuje závorky příliš hluboko: "
                                                       "smí mít nejvýše %1 úrovní.")
                                            .arg(kOwnConditionMaxDepth));
        else if (isSQLSymbol(sql, t, u')'))
            --depth;
    if (platform == dbpSQLite && !sqliteReadsNestedExpression(sql))
        throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru vnořuje výrazy (závorky, funkce, "
                                                   "CASE) příliš hluboko, než aby ji databáze přečetla; "
                                                   "zjednodušte ji."));
}

QString checkedOwnSQLCondition(const QString &sql, TDBPlatformCode platform, const TOwnConditionColumns &columns)
{
    checkOwnSQLConditionSize(sql, platform);
    // A control character may end the statement early for a database (NUL) and
    // has no place in a condition. Half of a surrogate pair takes the character
    // after it along when SQLite reads the text, a quote included.
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n')
            refuseShape(sql);
        if (c.isHighSurrogate() && i + 1 < sql.size() && sql[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            refuseShape(sql);
    }
    const std::vector<TSQLToken> tokens = significantTokens(sql, platform);
    int depth = 0;
    // The levels of parentheses that are a call of POSITION.
    QSet<int> positionDepth;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        const QStringView text = tokenText(sql, t);
        if (t.unterminated || t.kind == TSQLTokenKind::Comment)
            refuseShape(sql);
        const bool called = isSymbolAt(sql, tokens, i + 1, u'(');
        const bool isDigitWord = t.kind == TSQLTokenKind::Word && text[0] >= u'0' && text[0] <= u'9';
        switch (t.kind) {
        case TSQLTokenKind::Symbol: {
            const QChar c = text[0];
            if (c == u'(') {
                ++depth;
                if (i > 0 && isSQLWord(sql, tokens[i - 1], QLatin1StringView("POSITION")))
                    positionDepth.insert(depth);
            } else if (c == u')') {
                positionDepth.remove(depth);
                if (--depth < 0)
                    refuseShape(sql);
            }
            // A statement separator, or a positional parameter that would take
            // another parameter's value.
            else if (c == u';' || c == u'?')
                refuseShape(sql);
            break;
        }
        case TSQLTokenKind::Word:
            // A sub-query reads other tables, or the list's table past the row
            // restriction: the rows it finds show through as a yes or a no.
            if (isSQLWord(sql, t, QLatin1StringView("SELECT")))
                throw EFilterConditionError(
                    QStringLiteral("Vlastní SQL podmínka filtru nesmí obsahovat vnořený dotaz (SELECT):\r%1").arg(sql));
            // Names, numbers and named parameters only: SQLite reads "$a(...)" and
            // "::" as one parameter, whatever quotes or brackets it holds, and "?1"
            // as a positional one.
            if (text[0] == u'?')
                refuseShape(sql);
            for (qsizetype k = 0; k < text.size(); ++k)
                if (!(text[k].isLetterOrNumber() || text[k] == u'_' || text[k] == u'$' || text[k] == u'#'
                      || text[k] == u'@' || (k == 0 && text[k] == u':')
                      // A number with its fraction and exponent, read as one word (1.5, 2E-3).
                      || (isDigitWord && (text[k] == u'.' || text[k] == u'+' || text[k] == u'-'))))
                    refuseShape(sql);
            // SQLite reads a table, or a table-valued function, after IN; only
            // the IN of POSITION(a IN b) stands without a list (Firebird).
            if (isSQLWord(sql, t, QLatin1StringView("IN")) && !called
                && !(platform != dbpSQLite && positionDepth.contains(depth)))
                throw EFilterConditionError(
                    QStringLiteral("Ve vlastní SQL podmínce filtru smí za IN následovat jen výčet hodnot v závorkách:"
                                   "\r%1")
                        .arg(sql));
            // A regular expression backtracks for as long as it likes.
            if (isSQLWord(sql, t, QLatin1StringView("SIMILAR")))
                throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru nesmí používat SIMILAR TO."));
            break;
        case TSQLTokenKind::String:
            // SQL Anywhere reads escapes after a backslash inside its texts.
            if (platform == dbpSybaseASA && text.contains(u'\\'))
                refuseShape(sql);
            break;
        default:
            break;
        }
    }
    if (depth != 0)
        refuseShape(sql);
    return checkOwnConditionValues(sql, tokens, platform, columns);
}

namespace {

// Whether SQLite reads the name as a table's row key: the same value as its
// INTEGER PRIMARY KEY column, which may be one the user may not read.
bool namesSQLiteRowKey(TDBPlatformCode platform, const QString &upperName)
{
    return platform == dbpSQLite
        && (upperName == u"ROWID" || upperName == u"OID" || upperName == u"_ROWID_");
}

// The first name in the text, read as the platform's database reads it, of
// one of the columns (upper case), or of the row key where any column may not
// be read; empty when none.
QString unreadableColumnNamed(const QString &sql, TDBPlatformCode platform, const QSet<QString> &unreadableColumns)
{
    if (unreadableColumns.isEmpty())
        return {};
    const std::vector<TSQLToken> tokens = significantTokens(sql, platform);
    for (size_t i = 0; i < tokens.size(); ++i)
        if (const QString name = nameAt(sql, tokens, i);
            !name.isEmpty()
            && (unreadableColumns.contains(name.toUpper()) || namesSQLiteRowKey(platform, name.toUpper())))
            return name;
    return {};
}

} // namespace

void checkOwnSQLConditionColumns(const QString &sql, TDBPlatformCode platform,
                                 const QSet<QString> &unreadableColumns)
{
    if (const QString name = unreadableColumnNamed(sql, platform, unreadableColumns); !name.isEmpty())
        throw EFilterConditionError(
            QStringLiteral("Vlastní SQL podmínka filtru nesmí číst sloupec \"%1\", na jehož čtení nemáte právo!")
                .arg(name));
}

void checkKeptFilterColumns(const QString &sql, TDBPlatformCode platform, const QSet<QString> &unreadableColumns)
{
    if (const QString name = unreadableColumnNamed(sql, platform, unreadableColumns); !name.isEmpty())
        throw EFilterConditionError(unreadableFilterFieldMessage(name));
}

QString statementRowCondition(TDBPlatformCode platform, const QString &where, const QString &from)
{
    QStringList conditions{where};
    for (const TSQLJoinCondition &join : getSQLJoinConditions(from, platform)) {
        if (!join.outer)
            conditions << join.condition;
        else if (platform == dbpJet)
            conditions << QStringLiteral("IIF(NOT (%1), 0, 1) = 1").arg(join.condition);
        else
            conditions << QStringLiteral("CASE WHEN NOT (%1) THEN 0 ELSE 1 END = 1").arg(join.condition);
    }
    return joinSQLConditions(conditions);
}

QString filterUnderRestriction(TDBPlatformCode platform, const QString &filter, bool holdsOwnCondition,
                               const QString &restriction, const QString &rowCondition)
{
    if (!holdsOwnCondition || filter.trimmed().isEmpty() || restriction.trimmed().isEmpty())
        return filter;
    const QString rows = joinSQLConditions({restriction, rowCondition});
    if (platform == dbpJet)
        return QStringLiteral("(IIF(%1, IIF((%2), 1, 0), 0) = 1)").arg(rows, filter);
    return QStringLiteral("(CASE WHEN %1 THEN CASE WHEN (%2) THEN 1 END END = 1)").arg(rows, filter);
}

QString ownConditionFailureMessage()
{
    return QStringLiteral("Vlastní SQL podmínku filtru nelze vyhodnotit: databáze ji odmítla nebo při jejím výpočtu "
                          "nastala chyba. Opravte podmínku, nebo zvolte jiný filtr.");
}

std::shared_ptr<const TUserSQLGuard> ownConditionGuard(const QString &ownStatement)
{
    return std::make_shared<const TUserSQLGuard>(TUserSQLGuard{ownConditionFailureMessage(), ownStatement});
}
