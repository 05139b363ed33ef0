/*
 * Tells for each placeholder of an SQL statement which column its value is meant for. The text is
 * first cut into tokens; insertColumns then names the placeholders of an INSERT by their position,
 * and parameterColumns names the rest by the comparison they stand in. The answer has one entry
 * per placeholder in the order of the text, empty where no column is recognised, so its index is
 * the parameter's index.
 */
#include "ParameterColumns.h"

#include <vector>

namespace {

struct Token {
    enum Kind { Name, Placeholder, Symbol } kind;
    QString text; // a name unquoted, its last part when qualified
};

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

// Names, placeholders and other symbols; texts, numbers and comments are
// symbols of no meaning here.
std::vector<Token> tokens(const QString &sql)
{
    std::vector<Token> out;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    auto symbol = [&](const QString &text) { out.push_back({Token::Symbol, text}); };
    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            // Stops at the line break, which the next round skips as a space; an unclosed comment
            // of either kind takes the rest of the text.
            const qsizetype j = sql.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const qsizetype j = sql.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else if (c == u'\'') {
            qsizetype j = i + 1;
            // A doubled apostrophe belongs to the text and is stepped over as a pair, so 'it''s ?'
            // is one symbol and its question mark is no placeholder.
            while (j < n && !(sql[j] == u'\'' && !(j + 1 < n && sql[j + 1] == u'\'')))
                j += sql[j] == u'\'' ? 2 : 1;
            symbol(QStringLiteral("'"));
            i = j + 1;
        } else if (c == u'"' || isNameStart(c)) {
            // A name, qualified or not: its last part names the column.
            QString last;
            qsizetype j = i;
            // Each round overwrites the part before it: t."Col" first gives t, then Col.
            for (;;) {
                if (j < n && sql[j] == u'"') {
                    const qsizetype close = sql.indexOf(u'"', j + 1);
                    // An unclosed quote runs to the end, which leaves j at n + 1; the tests of j <
                    // n below allow for that.
                    const qsizetype end = close < 0 ? n : close;
                    last = sql.mid(j + 1, end - j - 1);
                    j = end + 1;
                } else {
                    const qsizetype start = j;
                    while (j < n && isNamePart(sql[j]))
                        ++j;
                    last = sql.mid(start, j - start);
                }
                if (j + 1 < n && sql[j] == u'.' && (sql[j + 1] == u'"' || isNameStart(sql[j + 1])))
                    ++j;
                else
                    break;
            }
            out.push_back({Token::Name, last});
            i = j;
        } else if (c == u'?') {
            out.push_back({Token::Placeholder, {}});
            ++i;
        } else if (c == u'<' || c == u'>' || c == u'!' || c == u'^' || c == u'~') {
            qsizetype j = i + 1;
            // Joins the operator's characters, so "<=" or "<>" is one token and the placeholder's
            // left neighbour is the whole operator.
            while (j < n && (sql[j] == u'=' || sql[j] == u'>'))
                ++j;
            symbol(sql.mid(i, j - i));
            i = j;
        } else {
            symbol(QString(c));
            ++i;
        }
    }
    return out;
}

bool isComparison(const Token &t)
{
    static const QStringList ops{QStringLiteral("="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                 QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("!="),
                                 QStringLiteral("^="), QStringLiteral("~=")};
    return t.kind == Token::Symbol && ops.contains(t.text);
}

// The first character of word decides the kind asked for, so a name is never taken for a bracket
// or comma.
bool is(const Token &t, const char *word)
{
    return t.kind == (word[0] == '(' || word[0] == ')' || word[0] == ',' ? Token::Symbol : Token::Name)
        && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The columns of "INSERT INTO t (a, b) VALUES (...)" by the position of each
// VALUES item that is a placeholder alone; nothing for other statements.
void insertColumns(const std::vector<Token> &ts, std::vector<QString> &byToken)
{
    size_t i = 0;
    if (ts.size() < 4 || !is(ts[0], "insert") || !is(ts[1], "into"))
        return;
    // Token 2 is the table, a single token even when qualified. An INSERT without a column list
    // has no bracket here and names nothing.
    i = 3;
    if (i >= ts.size() || !is(ts[i], "("))
        return;
    QStringList columns;
    for (++i; i < ts.size() && !is(ts[i], ")"); ++i)
        if (ts[i].kind == Token::Name)
            columns << ts[i].text;
    if (i + 2 >= ts.size() || !is(ts[i + 1], "values") || !is(ts[i + 2], "("))
        return;
    int item = 0, depth = 0, tokensInItem = 0;
    // 0 stands for none: token 0 is the word INSERT, so no placeholder has that index.
    size_t placeholder = 0;
    for (i += 3; i < ts.size(); ++i) {
        const Token &t = ts[i];
        // Only commas outside inner brackets part the items. In (a, b) VALUES (coalesce(?, 0), ?)
        // the first item has six tokens and stays unnamed; the second is a lone placeholder and
        // gets b.
        if (depth == 0 && (is(t, ",") || is(t, ")"))) {
            if (tokensInItem == 1 && placeholder && item < columns.size())
                byToken[placeholder] = columns[item];
            if (is(t, ")"))
                return;
            ++item;
            tokensInItem = 0;
            placeholder = 0;
            continue;
        }
        depth += is(t, "(") ? 1 : is(t, ")") ? -1 : 0;
        ++tokensInItem;
        if (t.kind == Token::Placeholder)
            placeholder = i;
    }
}

} // namespace

// For "where a = ? and b = ? + 1" the answer is "a" and an empty entry: the first placeholder is
// followed by a name, the second by a plus sign, so its value is only part of what b is compared
// with.
QStringList parameterColumns(const QString &sql)
{
    const std::vector<Token> ts = tokens(sql);
    std::vector<QString> byToken(ts.size());
    insertColumns(ts, byToken);
    QStringList columns;
    for (size_t i = 0; i < ts.size(); ++i) {
        if (ts[i].kind != Token::Placeholder)
            continue;
        QString name = byToken[i];
        // "Col = ?", but not "Col = ? + 1" nor "Col = ?" inside an expression's argument list.
        const bool alone = i + 1 >= ts.size() || ts[i + 1].kind == Token::Name || is(ts[i + 1], ",")
            || is(ts[i + 1], ")") || (ts[i + 1].kind == Token::Symbol && ts[i + 1].text == QLatin1String(";"));
        // A name found by insertColumns takes precedence. The test of i keeps both tokens to the
        // left within the list.
        if (name.isEmpty() && alone && i >= 2 && isComparison(ts[i - 1]) && ts[i - 2].kind == Token::Name)
            name = ts[i - 2].text;
        columns << name;
    }
    return columns;
}
