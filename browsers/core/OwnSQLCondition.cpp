#include "OwnSQLCondition.h"

#include "DBSQLUtils.h"
#include "SQLTokenizer.h"

#include <QLocale>
#include <vector>

namespace {

// Words that may stand before "(" without calling anything: operators and
// the parts of the standard's forms (CAST(x AS VARCHAR(10)), TRIM(LEADING
// FROM (x)), EXTRACT(YEAR FROM (d))). Each is a reserved word where it means
// something, so no function of the database can carry its name.
constexpr const char *kSyntaxWords[] = {
    "AND", "OR", "NOT", "IN", "IS", "LIKE", "BETWEEN", "CASE", "WHEN", "THEN", "ELSE", "ESCAPE", "EXISTS",
    "DISTINCT", "FROM", "FOR", "AS", "ALL", "ANY", "SOME", "COLLATE", "CAST", "EXTRACT", "POSITION", "SUBSTRING",
    "TRIM", "LEADING", "TRAILING", "BOTH", "VARCHAR", "CHAR", "CHARACTER", "VARYING", "NCHAR", "NVARCHAR",
    "NUMERIC", "DECIMAL", "FLOAT",
};

// Functions that compute their value from their arguments alone, by
// database. Not among them: what moves a generator or a sequence (GEN_ID),
// reads or writes the session (RDB$GET_CONTEXT, RDB$SET_CONTEXT, SQLite's
// changes() and last_insert_rowid()), loads code (load_extension), and any
// function stored in the database.
constexpr const char *kStandardFunctions[] = {
    "ABS", "COALESCE", "NULLIF", "UPPER", "LOWER", "ROUND", "FLOOR", "REPLACE",
};
constexpr const char *kSQLiteFunctions[] = {
    "CHAR", "FORMAT", "GLOB", "HEX", "IFNULL", "IIF", "INSTR", "LENGTH", "LIKELY", "LIKELIHOOD", "LTRIM", "MAX",
    "MIN", "PRINTF", "QUOTE", "RTRIM", "SIGN", "SUBSTR", "TYPEOF", "UNICODE", "UNLIKELY",
    "DATE", "TIME", "DATETIME", "JULIANDAY", "STRFTIME", "UNIXEPOCH",
    "ACOS", "ASIN", "ATAN", "ATAN2", "CEIL", "CEILING", "COS", "COSH", "DEGREES", "EXP", "LN", "LOG", "LOG10",
    "LOG2", "MOD", "PI", "POW", "POWER", "RADIANS", "SIN", "SINH", "SQRT", "TAN", "TANH", "TRUNC",
};
constexpr const char *kFirebirdFunctions[] = {
    "ASCII_CHAR", "ASCII_VAL", "BIT_LENGTH", "CHAR_LENGTH", "CHARACTER_LENGTH", "OCTET_LENGTH", "HASH", "LEFT",
    "RIGHT", "LPAD", "RPAD", "OVERLAY", "REVERSE", "IIF", "DECODE", "MAXVALUE", "MINVALUE",
    "DATEADD", "DATEDIFF", "CURRENT_TIME", "CURRENT_TIMESTAMP", "LOCALTIME", "LOCALTIMESTAMP",
    "ACOS", "ASIN", "ATAN", "ATAN2", "CEIL", "CEILING", "COS", "COSH", "COT", "EXP", "LN", "LOG", "LOG10", "MOD",
    "PI", "POWER", "SIGN", "SIN", "SINH", "SQRT", "TAN", "TANH", "TRUNC",
    "BIN_AND", "BIN_NOT", "BIN_OR", "BIN_SHL", "BIN_SHR", "BIN_XOR", "UUID_TO_CHAR", "CHAR_TO_UUID",
};
constexpr const char *kJetFunctions[] = {
    "ASC", "CHR", "CDATE", "CDBL", "CINT", "CLNG", "CSTR", "DATEADD", "DATEDIFF", "DATEPART", "DATESERIAL",
    "DATEVALUE", "DAY", "FIX", "FORMAT", "HOUR", "IIF", "INSTR", "INT", "ISNULL", "LCASE", "LEFT", "LEN", "LTRIM",
    "MID", "MINUTE", "MONTH", "RIGHT", "RTRIM", "SECOND", "SGN", "STRCOMP", "UCASE", "VAL", "WEEKDAY", "YEAR",
};
constexpr const char *kSQLServerFunctions[] = {
    "CEILING", "CHARINDEX", "CONVERT", "DATEADD", "DATEDIFF", "DATEPART", "DAY", "IIF", "ISNULL", "LEFT", "LEN",
    "LTRIM", "MONTH", "PATINDEX", "REVERSE", "RIGHT", "RTRIM", "SIGN", "YEAR",
};
constexpr const char *kOracleFunctions[] = {
    "ADD_MONTHS", "CEIL", "DECODE", "INSTR", "LAST_DAY", "LENGTH", "LPAD", "LTRIM", "MOD", "MONTHS_BETWEEN",
    "NVL", "NVL2", "RPAD", "RTRIM", "SIGN", "SUBSTR", "TO_CHAR", "TO_DATE", "TO_NUMBER", "TRUNC",
};
constexpr const char *kASAFunctions[] = {
    "CEILING", "CHARINDEX", "CONVERT", "DATE", "DATEADD", "DATEDIFF", "DATEPART", "DAY", "DAYS", "IFNULL",
    "ISNULL", "LCASE", "LEFT", "LENGTH", "LOCATE", "LTRIM", "MOD", "MONTH", "MONTHS", "RIGHT", "RTRIM", "SIGN",
    "SUBSTR", "UCASE", "YEAR", "YEARS",
};

template <size_t N>
void addWords(QSet<QString> &set, const char *const (&words)[N])
{
    for (const char *word : words)
        set.insert(QString::fromLatin1(word));
}

// The words that may stand before "(" on a platform, in upper case.
const QSet<QString> &wordsBeforeParenthesis(TDBPlatformCode platform)
{
    static const auto make = [](TDBPlatformCode p) {
        QSet<QString> words;
        addWords(words, kSyntaxWords);
        addWords(words, kStandardFunctions);
        switch (p) {
        case dbpSQLite: addWords(words, kSQLiteFunctions); break;
        case dbpInterBase: addWords(words, kFirebirdFunctions); break;
        case dbpJet: addWords(words, kJetFunctions); break;
        case dbpSQLServer: addWords(words, kSQLServerFunctions); break;
        case dbpOracle: addWords(words, kOracleFunctions); break;
        case dbpSybaseASA: addWords(words, kASAFunctions); break;
        }
        return words;
    };
    static const QSet<QString> byPlatform[] = {make(TDBPlatformCode(0)), make(TDBPlatformCode(1)),
                                               make(TDBPlatformCode(2)), make(TDBPlatformCode(3)),
                                               make(TDBPlatformCode(4)), make(TDBPlatformCode(5))};
    return byPlatform[platform < std::size(byPlatform) ? platform : dbpSQLite];
}

[[noreturn]] void refuseShape(const QString &sql)
{
    throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru musí být jedna podmínka se správně "
                                               "uzavřenými závorkami, bez středníku a komentáře:\r%1")
                                    .arg(sql));
}

[[noreturn]] void refuseFunction(const QString &name)
{
    throw EFilterConditionError(
        QStringLiteral("Vlastní SQL podmínka filtru nesmí volat \"%1\": povoleny jsou jen funkce, které počítají "
                       "pouze ze svých argumentů (bez generátorů, kontextových proměnných a funkcí uložených v "
                       "databázi).")
            .arg(name));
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

// Functions that make a text longer than their arguments: in one another they
// multiply the length, and on Firebird a long text becomes a BLOB that the
// server writes into the database file.
bool lengthens(const QString &sql, const TSQLToken &t)
{
    for (const char *name : {"LPAD", "RPAD", "REPLACE", "OVERLAY"})
        if (isSQLWord(sql, t, QLatin1StringView(name)))
            return true;
    return false;
}

// The tokens of the argument of a call that begins after the n-th comma at
// the call's own level (the call's "(" at open): [begin, end).
std::pair<size_t, size_t> argumentOf(const QString &sql, const std::vector<TSQLToken> &tokens, size_t open, int n)
{
    int depth = 0, commas = 0;
    size_t begin = open + 1;
    for (size_t j = open + 1; j < tokens.size(); ++j) {
        if (isSymbolAt(sql, tokens, j, u'('))
            ++depth;
        else if (isSymbolAt(sql, tokens, j, u')') && depth-- == 0)
            return commas == n ? std::pair{begin, j} : std::pair{j, j};
        else if (depth == 0 && isSymbolAt(sql, tokens, j, u',')) {
            if (commas == n)
                return {begin, j};
            ++commas;
            begin = j + 1;
        }
    }
    return {tokens.size(), tokens.size()};
}

// Whether SQLite's printf format holds only widths and precisions written as
// numbers of at most kOwnConditionMaxPadLength ("%.*c" takes its count from
// an argument, and SQLite fills a billion characters one by one before it
// finds them too long).
bool boundedPrintfFormat(const QString &format)
{
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != u'%')
            continue;
        ++i;
        while (i < format.size() && QStringView(u"-+ 0#!,").contains(format[i]))
            ++i;
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (i >= format.size() || format[i] != u'.')
                    break;
                ++i;
            }
            if (i < format.size() && format[i] == u'*')
                return false;
            qsizetype digits = i;
            while (i < format.size() && format[i].isDigit())
                ++i;
            if (i > digits && (i - digits > 4 || format.mid(digits, i - digits).toInt() > kOwnConditionMaxPadLength))
                return false;
        }
    }
    return true;
}

// What a condition may make the server do: no regular expression (SIMILAR TO
// backtracks for as long as it likes), on Firebird no BLOB (the server writes
// it into the database file and keeps it there), padding only to a literal
// length of at most kOwnConditionMaxPadLength, a replacement only by a literal
// of at most kOwnConditionMaxReplacement characters, and no lengthening
// function inside another one.
void checkOwnSQLConditionWork(const QString &sql, const std::vector<TSQLToken> &tokens, TDBPlatformCode platform)
{
    const bool server = platform == dbpInterBase || platform == dbpOracle;
    std::vector<QString> lengthening; // the lengthening calls around a token, innermost last
    std::vector<bool> opened;          // for each "(" around a token: whether it opened such a call
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        if (isSymbolAt(sql, tokens, i, u')') && !opened.empty()) {
            if (opened.back())
                lengthening.pop_back();
            opened.pop_back();
            continue;
        }
        const bool called = isSymbolAt(sql, tokens, i + 1, u'(');
        if (isSymbolAt(sql, tokens, i, u'(')) {
            opened.push_back(server && i > 0 && lengthens(sql, tokens[i - 1]));
            continue;
        }
        if (t.kind != TSQLTokenKind::Word)
            continue;
        if (isSQLWord(sql, t, QLatin1StringView("SIMILAR")))
            throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru nesmí používat SIMILAR TO."));
        if (platform == dbpInterBase && isSQLWord(sql, t, QLatin1StringView("BLOB")))
            throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru nesmí převádět hodnoty na BLOB."));
        if (platform == dbpSQLite && called
            && (isSQLWord(sql, t, QLatin1StringView("PRINTF")) || isSQLWord(sql, t, QLatin1StringView("FORMAT")))) {
            const auto [begin, end] = argumentOf(sql, tokens, i + 1, 0);
            if (end != begin + 1 || tokens[begin].kind != TSQLTokenKind::String
                || !boundedPrintfFormat(unquotedString(tokenText(sql, tokens[begin]))))
                throw EFilterConditionError(
                    QStringLiteral("Ve vlastní SQL podmínce filtru smí být formátem funkce \"%1\" jen text v "
                                   "apostrofech se šířkami a přesnostmi zapsanými číslem nejvýše %2.")
                        .arg(tokenText(sql, t).toString().toUpper())
                        .arg(kOwnConditionMaxPadLength));
        }
        if (!server || !called || !lengthens(sql, t))
            continue;
        const QString name = tokenText(sql, t).toString().toUpper();
        if (!lengthening.empty())
            throw EFilterConditionError(
                QStringLiteral("Vlastní SQL podmínka filtru nesmí volat \"%1\" uvnitř \"%2\": obě prodlužují text.")
                    .arg(name, lengthening.back()));
        lengthening.push_back(name);
        if (name == u"LPAD" || name == u"RPAD") {
            const auto [begin, end] = argumentOf(sql, tokens, i + 1, 1);
            bool number = end == begin + 1 && tokens[begin].kind == TSQLTokenKind::Word;
            const int length = number ? tokenText(sql, tokens[begin]).toInt(&number) : 0;
            if (!number || length < 0 || length > kOwnConditionMaxPadLength)
                throw EFilterConditionError(QStringLiteral("Ve vlastní SQL podmínce filtru smí být délkou ve funkci "
                                                           "\"%1\" jen celé číslo nejvýše %2.")
                                                .arg(name)
                                                .arg(kOwnConditionMaxPadLength));
        } else if (name == u"REPLACE") {
            const auto [begin, end] = argumentOf(sql, tokens, i + 1, 2);
            const bool literal = end == begin + 1 && tokens[begin].kind == TSQLTokenKind::String
                && unquotedString(tokenText(sql, tokens[begin])).size() <= kOwnConditionMaxReplacement;
            if (!literal)
                throw EFilterConditionError(QStringLiteral("Ve vlastní SQL podmínce filtru smí být náhradou ve funkci "
                                                           "\"REPLACE\" jen text v apostrofech nejvýše %1 znaků.")
                                                .arg(kOwnConditionMaxReplacement));
        }
    }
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
}

void checkOwnSQLCondition(const QString &sql, TDBPlatformCode platform)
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
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TSQLToken &t = tokens[i];
        const QStringView text = tokenText(sql, t);
        if (t.unterminated || t.kind == TSQLTokenKind::Comment)
            refuseShape(sql);
        const bool called = isSymbolAt(sql, tokens, i + 1, u'(');
        switch (t.kind) {
        case TSQLTokenKind::Symbol: {
            const QChar c = text[0];
            if (c == u'(')
                ++depth;
            else if (c == u')' && --depth < 0)
                refuseShape(sql);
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
                      || text[k] == u'@' || (k == 0 && text[k] == u':')))
                    refuseShape(sql);
            // SQLite reads a table, or a table-valued function, after IN.
            if (isSQLWord(sql, t, QLatin1StringView("IN")) && !called)
                throw EFilterConditionError(
                    QStringLiteral("Ve vlastní SQL podmínce filtru smí za IN následovat jen výčet hodnot v závorkách:"
                                   "\r%1")
                        .arg(sql));
            if (isSQLWord(sql, t, QLatin1StringView("NEXT")) && i + 1 < tokens.size()
                && isSQLWord(sql, tokens[i + 1], QLatin1StringView("VALUE")))
                refuseFunction(QStringLiteral("NEXT VALUE FOR"));
            // A call: of a function of the list, not one qualified by a schema
            // or package.
            if (called && !text[0].isDigit()
                && (isSymbolAt(sql, tokens, i - 1, u'.')
                    || !wordsBeforeParenthesis(platform).contains(text.toString().toUpper())))
                refuseFunction(text.toString());
            break;
        case TSQLTokenKind::QuotedName:
            // A function called by a quoted name is none of the list's.
            if (called)
                refuseFunction(unquotedSQLName(sql, t));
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
    checkOwnSQLConditionWork(sql, tokens, platform);
}

namespace {

// The first name in the text, read as the platform's database reads it, of
// one of the columns (upper case); empty when none.
QString unreadableColumnNamed(const QString &sql, TDBPlatformCode platform, const QSet<QString> &unreadableColumns)
{
    if (unreadableColumns.isEmpty())
        return {};
    const std::vector<TSQLToken> tokens = significantTokens(sql, platform);
    for (size_t i = 0; i < tokens.size(); ++i)
        if (const QString name = nameAt(sql, tokens, i); !name.isEmpty() && unreadableColumns.contains(name.toUpper()))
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
