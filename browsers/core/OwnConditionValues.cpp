#include "OwnConditionValues.h"

#include "DBPlatform.h"
#include "FilterConditions.h"
#include "OwnConditionFunctions.h"

#include <QLocale>
#include <QSet>
#include <algorithm>
#include <optional>

// The reader's names stay its own in a build that joins source files.
namespace {
namespace conditionValues {

// What stands for "no bound": far above any bound, and far enough below the
// largest number that sums and products of it stay exact.
constexpr qint64 kUnbounded = qint64(1) << 50;

qint64 capped(qint64 v)
{
    return std::min(v, kUnbounded);
}

qint64 sum(qint64 a, qint64 b)
{
    return capped(a + b);
}

qint64 product(qint64 a, qint64 b)
{
    if (a == 0 || b == 0)
        return 0;
    return a >= kUnbounded / b ? kUnbounded : capped(a * b);
}

// The longest a text can be, in characters and in bytes of UTF-8.
struct Length {
    qint64 chars = 0;
    qint64 bytes = 0;

    // Characters of any kind (up to four bytes each).
    static Length of(qint64 chars) { return {capped(chars), product(capped(chars), 4)}; }
    static Length ascii(qint64 chars) { return {capped(chars), capped(chars)}; }
    static Length unbounded() { return {kUnbounded, kUnbounded}; }
    static Length of(const QString &text) { return {text.size(), text.toUtf8().size()}; }
    bool isUnbounded() const { return bytes >= kUnbounded; }
    // Applies the function to both measures.
    template <typename F>
    Length each(F f) const
    {
        return {capped(f(chars, &Length::chars)), capped(f(bytes, &Length::bytes))};
    }
};

Length operator+(Length a, Length b)
{
    return {sum(a.chars, b.chars), sum(a.bytes, b.bytes)};
}

Length longer(Length a, Length b)
{
    return {std::max(a.chars, b.chars), std::max(a.bytes, b.bytes)};
}

Length shorter(Length a, Length b)
{
    return {std::min(a.chars, b.chars), std::min(a.bytes, b.bytes)};
}

// A value of the condition, as far as its length goes.
struct Value {
    bool text = false;  // a text, or what may be one
    Length length;      // its longest as text (a number or a date written out)
    bool blob = false;  // may be a BLOB on the server
    bool known = true;  // false: a name the list does not know
    QString name;       // the name it was read by, for the messages
    std::optional<qint64> integer;  // a whole number written out
    std::optional<QString> literal; // a text written out
};

Value number()
{
    Value v;
    v.length = Length::ascii(TOwnConditionColumns::kNumberText);
    return v;
}

Value textOfLength(Length length)
{
    Value v;
    v.text = true;
    v.length = length;
    return v;
}

// The value of a text literal: '...' with '' inside, or Firebird's q'{...}'.
QString literalText(QStringView token)
{
    if (token.startsWith(u'\''))
        return token.mid(1, token.size() - 2).toString().replace(QStringLiteral("''"), QStringLiteral("'"));
    const qsizetype quote = token.indexOf(u'\'');
    return token.mid(quote + 2, std::max<qsizetype>(0, token.size() - quote - 4)).toString();
}

// The words that stand for the current date or time.
bool isDateWord(const QString &upper)
{
    static const QSet<QString> words{QStringLiteral("CURRENT_DATE"), QStringLiteral("CURRENT_TIME"),
                                     QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("LOCALTIME"),
                                     QStringLiteral("LOCALTIMESTAMP")};
    return words.contains(upper);
}

// The words that stand for the server's session on Firebird (its login, role,
// connection and transaction): no column of a list, nothing a filter of rows
// computes from them.
bool isContextWord(const QString &upper, TDBPlatformCode platform)
{
    static const QSet<QString> words{QStringLiteral("USER"), QStringLiteral("CURRENT_USER"),
                                     QStringLiteral("CURRENT_ROLE"), QStringLiteral("CURRENT_CONNECTION"),
                                     QStringLiteral("CURRENT_TRANSACTION")};
    return platform == dbpInterBase && words.contains(upper);
}

// Words that are parts of the syntax, never a name.
bool isSyntaxWord(const QString &upper)
{
    static const QSet<QString> words{
        QStringLiteral("AND"),      QStringLiteral("OR"),         QStringLiteral("NOT"),      QStringLiteral("IS"),
        QStringLiteral("IN"),       QStringLiteral("LIKE"),       QStringLiteral("GLOB"),     QStringLiteral("BETWEEN"),
        QStringLiteral("CASE"),     QStringLiteral("WHEN"),       QStringLiteral("THEN"),     QStringLiteral("ELSE"),
        QStringLiteral("END"),      QStringLiteral("ESCAPE"),     QStringLiteral("FROM"),     QStringLiteral("FOR"),
        QStringLiteral("AS"),       QStringLiteral("SELECT"),     QStringLiteral("COLLATE"),  QStringLiteral("DISTINCT"),
        QStringLiteral("EXISTS"),   QStringLiteral("ALL"),        QStringLiteral("ANY"),      QStringLiteral("SOME"),
        QStringLiteral("TO"),       QStringLiteral("PLACING"),    QStringLiteral("STARTING"), QStringLiteral("CONTAINING"),
        QStringLiteral("SIMILAR"),  QStringLiteral("ISNULL"),     QStringLiteral("NOTNULL"),  QStringLiteral("REGEXP"),
        QStringLiteral("MATCH"),    QStringLiteral("LEADING"),    QStringLiteral("TRAILING"), QStringLiteral("BOTH"),
    };
    return words.contains(upper);
}

QString inCzech(qint64 n)
{
    return QLocale(QLocale::Czech).toString(n);
}

class Reader {
public:
    Reader(const QString &sql, const std::vector<TSQLToken> &tokens, TDBPlatformCode platform,
           const TOwnConditionColumns &columns)
        : m_sql(sql), m_t(tokens), m_platform(platform), m_columns(columns)
    {
    }

    void read()
    {
        if (m_t.empty())
            return;
        expression();
        if (m_i < m_t.size())
            unexpected();
    }

    // The condition with what the reader put in to keep the server safe.
    QString safeText() const
    {
        QString text = m_sql;
        std::vector<std::pair<qsizetype, QString>> insertions = m_insertions;
        std::stable_sort(insertions.begin(), insertions.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[pos, piece] : insertions)
            text.insert(pos, piece);
        return text;
    }

private:
    // Deep enough for every condition within the bound on parentheses; a
    // chain of NOT or of signs deeper than this is no condition.
    static constexpr int kMaxNesting = 400;

    struct Nesting {
        explicit Nesting(Reader &r) : reader(r)
        {
            if (++reader.m_nesting > kMaxNesting)
                reader.unexpected();
        }
        ~Nesting() { --reader.m_nesting; }
        Reader &reader;
    };

    // ---- tokens ---------------------------------------------------------

    const TSQLToken *peek(size_t k = 0) const { return m_i + k < m_t.size() ? &m_t[m_i + k] : nullptr; }
    bool isWord(size_t k, const char *word) const
    {
        const TSQLToken *t = peek(k);
        return t && isSQLWord(m_sql, *t, QLatin1StringView(word));
    }
    bool isSymbol(size_t k, QChar c) const
    {
        const TSQLToken *t = peek(k);
        return t && isSQLSymbol(m_sql, *t, c);
    }
    bool isKind(size_t k, TSQLTokenKind kind) const
    {
        const TSQLToken *t = peek(k);
        return t && t->kind == kind;
    }
    // Whether token k follows the one before it without a blank.
    bool adjacent(size_t k) const
    {
        const TSQLToken *before = peek(k - 1), *t = peek(k);
        return before && t && before->pos + before->length == t->pos;
    }
    // Two symbols written as one operator ("||", "<>").
    bool isPair(QChar first, QChar second) const { return isSymbol(0, first) && isSymbol(1, second) && adjacent(1); }
    bool acceptWord(const char *word)
    {
        if (!isWord(0, word))
            return false;
        ++m_i;
        return true;
    }
    bool acceptSymbol(QChar c)
    {
        if (!isSymbol(0, c))
            return false;
        ++m_i;
        return true;
    }
    void expectWord(const char *word)
    {
        if (!acceptWord(word))
            unexpected();
    }
    void expectSymbol(QChar c)
    {
        if (!acceptSymbol(c))
            unexpected();
    }
    QString upperText(size_t k = 0) const { return tokenText(m_sql, *peek(k)).toString().toUpper(); }
    // The text of the condition from token start to the last one read.
    QString textFrom(size_t start) const
    {
        if (start >= m_t.size() || m_i <= start)
            return {};
        const TSQLToken &last = m_t[m_i - 1];
        QString text = m_sql.mid(m_t[start].pos, last.pos + last.length - m_t[start].pos).simplified();
        if (text.size() > 80)
            text = text.left(79) + u'…';
        return text;
    }

    // ---- refusals -------------------------------------------------------

    [[noreturn]] void unexpected() const
    {
        const QString at = m_i < m_t.size() ? tokenText(m_sql, m_t[m_i]).toString() : QStringLiteral("konec");
        throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínce filtru nelze porozumět u \"%1\": smí být "
                                                   "jen podmínkou nad sloupci seznamu z povolených funkcí a "
                                                   "operátorů.\r%2")
                                        .arg(at, m_sql));
    }

    [[noreturn]] static void refuseFunction(const QString &name)
    {
        throw EFilterConditionError(
            QStringLiteral("Vlastní SQL podmínka filtru nesmí volat \"%1\": povoleny jsou jen funkce, které "
                           "počítají pouze ze svých argumentů (bez generátorů, kontextových proměnných a funkcí "
                           "uložených v databázi).")
                .arg(name));
    }

    [[noreturn]] static void refuseType(const QString &type)
    {
        if (type.compare(QLatin1String("BLOB"), Qt::CaseInsensitive) == 0)
            throw EFilterConditionError(QStringLiteral("Vlastní SQL podmínka filtru nesmí převádět hodnoty na BLOB."));
        throw EFilterConditionError(
            QStringLiteral("Vlastní SQL podmínka filtru nesmí převádět hodnoty na typ \"%1\": povoleny jsou jen "
                           "čísla, data, časy a texty zadané délky (ne typ sloupce ani domény).")
                .arg(type));
    }

    // A value made of the value read from start on may be longer than the bound.
    Value made(Value v, size_t start) const
    {
        if (v.length.bytes <= kOwnConditionMaxValueBytes)
            return v;
        const QString limit = inCzech(kOwnConditionMaxValueBytes);
        if (v.length.isUnbounded())
            throw EFilterConditionError(QStringLiteral("Výraz \"%1\" vlastní SQL podmínky filtru může vytvořit text "
                                                       "libovolné délky; smí nejvýše %2 bajtů.")
                                            .arg(textFrom(start), limit));
        throw EFilterConditionError(QStringLiteral("Výraz \"%1\" vlastní SQL podmínky filtru může vytvořit text "
                                                   "dlouhý až %2 bajtů; smí nejvýše %3 bajtů.")
                                        .arg(textFrom(start), inCzech(v.length.bytes), limit));
    }

    // A text is made of the value by the expression read from start on.
    void madeTextOf(const Value &v, size_t start) const
    {
        if (!v.blob)
            return;
        if (!v.known)
            throw EFilterConditionError(
                QStringLiteral("Vlastní SQL podmínka filtru nesmí ve výrazu \"%1\" počítat s \"%2\": seznam takový "
                               "sloupec nemá, a nelze tedy vyloučit, že jde o hodnotu typu BLOB.")
                    .arg(textFrom(start), v.name));
        throw EFilterConditionError(
            QStringLiteral("Vlastní SQL podmínka filtru nesmí ve výrazu \"%1\" vytvářet z hodnoty typu BLOB \"%2\" "
                           "další hodnotu: BLOB lze jen porovnat, hledat v něm, zjistit jeho délku nebo ho funkcí "
                           "CAST převést na číslo či na text zadané délky.")
                .arg(textFrom(start), v.name));
    }

    // ---- values ---------------------------------------------------------

    // One of the values (CASE, COALESCE): no BLOB among them on the server,
    // since the others would be made BLOBs too.
    Value choice(const std::vector<Value> &values, size_t start) const
    {
        Value v;
        for (const Value &one : values) {
            madeTextOf(one, start);
            v.text = v.text || one.text;
            v.length = longer(v.length, one.length);
        }
        return v;
    }

    Value concatenated(const Value &a, const Value &b, size_t start) const
    {
        madeTextOf(a, start);
        madeTextOf(b, start);
        return made(textOfLength(a.length + b.length), start);
    }

    Value column(const QString &name, const QString &written) const
    {
        Value v;
        v.name = written;
        if (const std::optional<TOwnConditionColumn> c = m_columns.find(name)) {
            v.text = c->text;
            if (c->memo || c->longest == TOwnConditionColumn::kUnbounded)
                v.length = Length::unbounded();
            else
                v.length = c->text ? Length::of(c->longest) : Length::ascii(c->longest);
            v.blob = c->memo && m_platform == dbpInterBase;
            return v;
        }
        v.known = false;
        v.text = true;
        v.length = Length::unbounded();
        v.blob = m_platform == dbpInterBase;
        return v;
    }

    // ---- the grammar ----------------------------------------------------

    Value expression()
    {
        Nesting nesting(*this);
        Value v = conjunction();
        while (acceptWord("OR")) {
            conjunction();
            v = number();
        }
        return v;
    }

    Value conjunction()
    {
        Value v = negation();
        while (acceptWord("AND")) {
            negation();
            v = number();
        }
        return v;
    }

    Value negation()
    {
        Nesting nesting(*this);
        if (acceptWord("NOT")) {
            negation();
            return number();
        }
        return predicate();
    }

    // The length in tokens of a comparison operator at the current token.
    int comparison() const
    {
        if (isSymbol(0, u'='))
            return isPair(u'=', u'=') ? 2 : 1;
        if (isSymbol(0, u'<'))
            return isPair(u'<', u'<') ? 0 : (isPair(u'<', u'>') || isPair(u'<', u'=')) ? 2 : 1;
        if (isSymbol(0, u'>'))
            return isPair(u'>', u'>') ? 0 : isPair(u'>', u'=') ? 2 : 1;
        for (const QChar c : {u'!', u'^', u'~'})
            if (isSymbol(0, c) && (c != u'~' || m_platform == dbpInterBase))
                for (const QChar next : {u'=', u'<', u'>'})
                    if (isPair(c, next))
                        return 2;
        return 0;
    }

    Value predicate()
    {
        Value left = additive();
        for (;;) {
            if (const int n = comparison()) {
                m_i += size_t(n);
                additive();
                left = number();
                continue;
            }
            const bool negated = isWord(0, "NOT")
                && (isWord(1, "LIKE") || isWord(1, "GLOB") || isWord(1, "IN") || isWord(1, "BETWEEN")
                    || isWord(1, "CONTAINING") || isWord(1, "STARTING") || isWord(1, "NULL"));
            if (negated)
                ++m_i;
            if (acceptWord("IS")) {
                acceptWord("NOT");
                if (acceptWord("DISTINCT"))
                    expectWord("FROM");
                additive();
            } else if (acceptWord("ISNULL") || acceptWord("NOTNULL") || (negated && acceptWord("NULL"))) {
            } else if (acceptWord("LIKE") || acceptWord("GLOB")) {
                additive();
                if (acceptWord("ESCAPE"))
                    additive();
            } else if (acceptWord("CONTAINING")) {
                additive();
            } else if (acceptWord("STARTING")) {
                acceptWord("WITH");
                additive();
            } else if (acceptWord("BETWEEN")) {
                additive();
                expectWord("AND");
                additive();
            } else if (acceptWord("IN")) {
                expectSymbol(u'(');
                if (!acceptSymbol(u')')) {
                    do
                        expression();
                    while (acceptSymbol(u','));
                    expectSymbol(u')');
                }
            } else {
                if (negated)
                    unexpected();
                return left;
            }
            left = number();
        }
    }

    Value additive()
    {
        const size_t start = m_i;
        Value left = multiplicative();
        for (;;) {
            if (acceptSymbol(u'+')) {
                const Value right = multiplicative();
                // Jet, SQL Server and SQL Anywhere join texts with +.
                const bool joins = (m_platform == dbpJet || m_platform == dbpSQLServer || m_platform == dbpSybaseASA)
                    && (left.text || right.text);
                left = joins ? concatenated(left, right, start) : number();
            } else if (m_platform == dbpJet && acceptSymbol(u'&')) {
                left = concatenated(left, multiplicative(), start);
            } else if (isPair(u'<', u'<') || isPair(u'>', u'>')) {
                m_i += 2;
                multiplicative();
                left = number();
            } else if (isSymbol(0, u'-') || isSymbol(0, u'&') || (isSymbol(0, u'|') && !isPair(u'|', u'|'))) {
                ++m_i;
                multiplicative();
                left = number();
            } else {
                return left;
            }
        }
    }

    Value multiplicative()
    {
        Value left = concatenation();
        while (isSymbol(0, u'*') || isSymbol(0, u'/') || isSymbol(0, u'%')) {
            ++m_i;
            concatenation();
            left = number();
        }
        return left;
    }

    Value concatenation()
    {
        const size_t start = m_i;
        Value left = unary();
        while (isPair(u'|', u'|')) {
            m_i += 2;
            left = concatenated(left, unary(), start);
        }
        return left;
    }

    Value unary()
    {
        Nesting nesting(*this);
        // A plus leaves its operand as it is (SQLite's text stays a text).
        if (acceptSymbol(u'+'))
            return unary();
        if (acceptSymbol(u'-') || acceptSymbol(u'~')) {
            unary();
            return number();
        }
        Value v = primary();
        while (acceptWord("COLLATE")) {
            if (!isKind(0, TSQLTokenKind::Word) && !isKind(0, TSQLTokenKind::QuotedName)
                && !isKind(0, TSQLTokenKind::String))
                unexpected();
            ++m_i;
        }
        return v;
    }

    Value primary()
    {
        const TSQLToken *t = peek();
        if (!t)
            unexpected();
        switch (t->kind) {
        case TSQLTokenKind::Symbol:
            if (acceptSymbol(u'(')) {
                Value v = expression();
                // A row of values is only compared.
                if (isSymbol(0, u',')) {
                    while (acceptSymbol(u','))
                        expression();
                    v = number();
                }
                expectSymbol(u')');
                return v;
            }
            // A parameter where ":" is no part of a word.
            if (isSymbol(0, u':') && isKind(1, TSQLTokenKind::Word) && adjacent(1)) {
                m_i += 2;
                return parameter();
            }
            // .5
            if (isSymbol(0, u'.') && isKind(1, TSQLTokenKind::Word) && adjacent(1)
                && tokenText(m_sql, *peek(1))[0].isDigit()) {
                m_i += 2;
                return number();
            }
            // An escape of ODBC: { d '2024-01-31' }.
            if (acceptSymbol(u'{')) {
                if (!isWord(0, "D") && !isWord(0, "T") && !isWord(0, "TS"))
                    unexpected();
                ++m_i;
                if (!isKind(0, TSQLTokenKind::String))
                    unexpected();
                ++m_i;
                expectSymbol(u'}');
                return number();
            }
            unexpected();
        case TSQLTokenKind::String:
            if (isSymbol(1, u'.'))
                return name();
            ++m_i;
            return textLiteral(tokenText(m_sql, *t));
        case TSQLTokenKind::QuotedName:
            return name();
        case TSQLTokenKind::Word:
            return word();
        default:
            unexpected();
        }
    }

    Value textLiteral(QStringView token) const
    {
        Value v;
        v.text = true;
        v.literal = literalText(token);
        v.length = Length::of(*v.literal);
        return v;
    }

    Value parameter() const
    {
        Value v;
        v.text = true;
        v.length = Length::unbounded();
        v.name = tokenText(m_sql, m_t[m_i - 1]).toString();
        return v;
    }

    Value numberLiteral()
    {
        const QStringView text = tokenText(m_sql, m_t[m_i++]);
        Value v = number();
        bool whole = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        // 1.5 where the lexer reads a number up to its point.
        if (isSymbol(0, u'.') && adjacent(0)) {
            ++m_i;
            whole = false;
            if (isKind(0, TSQLTokenKind::Word) && adjacent(0) && tokenText(m_sql, *peek())[0].isDigit())
                ++m_i;
        }
        if (whole && text.size() <= 15)
            v.integer = text.toLongLong();
        return v;
    }

    Value word()
    {
        const QStringView text = tokenText(m_sql, m_t[m_i]);
        const QString upper = text.toString().toUpper();
        if (text[0].isDigit())
            return numberLiteral();
        if (text[0] == u':' || text[0] == u'$' || text[0] == u'@' || (m_platform == dbpSQLite && text[0] == u'#')) {
            ++m_i;
            return parameter();
        }
        // A text with its character set or kind before it: N'x', _UTF8 'x',
        // and SQLite's X'00'.
        if (isKind(1, TSQLTokenKind::String)
            && (((upper == u"N" || upper == u"X") && adjacent(1)) || (upper.startsWith(u'_') && upper.size() > 1))) {
            m_i += 2;
            return textLiteral(tokenText(m_sql, m_t[m_i - 1]));
        }
        // DATE '2024-01-31'
        if ((upper == u"DATE" || upper == u"TIME" || upper == u"TIMESTAMP") && isKind(1, TSQLTokenKind::String)) {
            m_i += 2;
            return number();
        }
        if (upper == u"NULL") {
            ++m_i;
            return Value{};
        }
        if (upper == u"CASE")
            return caseExpression();
        if (isSymbol(1, u'('))
            return call();
        if (isDateWord(upper) || upper == u"TRUE" || upper == u"FALSE") {
            ++m_i;
            return number();
        }
        if (isSyntaxWord(upper))
            unexpected();
        if (isContextWord(upper, m_platform))
            refuseFunction(text.toString());
        return name();
    }

    // A column: name, table.name, schema.table.name (SQLite reads a text in
    // quotes beside a dot as a name too).
    Value name()
    {
        const size_t start = m_i;
        QString last;
        for (;;) {
            const TSQLToken *t = peek();
            if (!t
                || !(t->kind == TSQLTokenKind::Word || t->kind == TSQLTokenKind::QuotedName
                     || t->kind == TSQLTokenKind::String))
                unexpected();
            last = t->kind == TSQLTokenKind::String ? literalText(tokenText(m_sql, *t)) : unquotedSQLName(m_sql, *t);
            ++m_i;
            // A function of a schema or package, or called by a quoted name, is
            // none of the list's.
            if (isSymbol(0, u'('))
                refuseFunction(last);
            if (!acceptSymbol(u'.'))
                break;
        }
        return column(last, textFrom(start));
    }

    Value caseExpression()
    {
        const size_t start = m_i++;
        // The operand of a simple CASE is only compared.
        if (!isWord(0, "WHEN"))
            expression();
        std::vector<Value> results;
        while (acceptWord("WHEN")) {
            expression();
            expectWord("THEN");
            results.push_back(expression());
        }
        if (results.empty())
            unexpected();
        if (acceptWord("ELSE"))
            results.push_back(expression());
        expectWord("END");
        return choice(results, start);
    }

    // A unit of DATEADD, DATEDIFF and DATEPART (DAY, dd), written before a comma.
    bool unitBeforeComma() const
    {
        return isKind(0, TSQLTokenKind::Word) && !tokenText(m_sql, *peek())[0].isDigit() && isSymbol(1, u',');
    }

    // The arguments up to the closing parenthesis; the first token of each in starts.
    void arguments(std::vector<Value> &args, std::vector<size_t> *starts = nullptr)
    {
        if (acceptSymbol(u')'))
            return;
        do {
            if (starts)
                starts->push_back(m_i);
            args.push_back(expression());
        } while (acceptSymbol(u','));
        expectSymbol(u')');
    }

    // Firebird 3 computes MOD of whole numbers with the processor's division,
    // which traps on the smallest BIGINT divided by -1 and ends the server
    // process. The remainder keeps the dividend's sign whatever the divisor's
    // (x mod -n = x mod n), so the divisor is taken as ABS(divisor): no value
    // of the arguments reaches the trap, and ABS of the smallest BIGINT is an
    // overflow the server reports.
    void keepRemainderSafe(const std::vector<size_t> &starts, size_t argumentCount)
    {
        if (argumentCount < 2)
            return;
        const size_t first = starts[1];
        const size_t last = (argumentCount > 2 ? starts[2] : m_i) - 2; // before the comma or ')'
        m_insertions.push_back({m_t[first].pos, QStringLiteral("ABS(")});
        m_insertions.push_back({m_t[last].pos + m_t[last].length, QStringLiteral(")")});
    }

    struct CastType {
        TOwnCastTarget target = TOwnCastTarget::Refused;
        std::optional<qint64> size;
    };

    // The type after CAST's AS and CONVERT's first argument.
    CastType castType()
    {
        if (!isKind(0, TSQLTokenKind::Word))
            refuseType(isKind(0, TSQLTokenKind::QuotedName) ? unquotedSQLName(m_sql, *peek())
                                                            : (peek() ? tokenText(m_sql, *peek()).toString() : QString()));
        const QString word = upperText();
        CastType type{ownConditionCastTarget(word, m_platform), std::nullopt};
        if (type.target == TOwnCastTarget::Refused)
            refuseType(word == u"TYPE" ? QStringLiteral("TYPE OF") : tokenText(m_sql, *peek()).toString());
        ++m_i;
        // DOUBLE PRECISION, CHARACTER VARYING, NATIONAL CHARACTER VARYING
        acceptWord("PRECISION");
        if (word == u"NATIONAL" && !acceptWord("CHARACTER"))
            expectWord("CHAR");
        acceptWord("VARYING");
        if (acceptSymbol(u'(')) {
            if (!isKind(0, TSQLTokenKind::Word) || !tokenText(m_sql, *peek())[0].isDigit())
                refuseType(tokenText(m_sql, m_t[m_i - 2]).toString() + QStringLiteral("(")
                           + (peek() ? tokenText(m_sql, *peek()).toString() : QString()) + u')');
            const QStringView digits = tokenText(m_sql, *peek());
            bool number = digits.size() <= 15;
            type.size = number ? digits.toLongLong(&number) : kUnbounded;
            if (!number)
                unexpected();
            ++m_i;
            if (acceptSymbol(u',')) {
                if (!isKind(0, TSQLTokenKind::Word))
                    unexpected();
                ++m_i;
            }
            expectSymbol(u')');
        }
        if (acceptWord("CHARACTER")) {
            expectWord("SET");
            if (!isKind(0, TSQLTokenKind::Word))
                unexpected();
            ++m_i;
        }
        return type;
    }

    // What the value becomes converted to the type.
    Value converted(const Value &v, const CastType &type, size_t start) const
    {
        if (type.target == TOwnCastTarget::Number)
            return number();
        // SQLite's text keeps its length, whatever length the type declares.
        if (m_platform == dbpSQLite || !type.size) {
            madeTextOf(v, start);
            Value text = textOfLength(v.length);
            return text;
        }
        // A text of the declared length: a BLOB is read into it.
        return made(textOfLength(Length::of(*type.size)), start);
    }

    Value call()
    {
        const size_t start = m_i;
        const QString called = upperText();
        const TOwnFunction *function = findOwnConditionFunction(called, m_platform);
        if (!function)
            refuseFunction(tokenText(m_sql, m_t[m_i]).toString());
        m_i += 2;
        std::vector<Value> args;
        switch (function->form) {
        case TOwnFunctionForm::Call:
            if (m_platform == dbpInterBase && called == u"MOD") {
                std::vector<size_t> starts;
                arguments(args, &starts);
                keepRemainderSafe(starts, args.size());
            } else {
                arguments(args);
            }
            break;
        case TOwnFunctionForm::Cast: {
            const Value v = expression();
            expectWord("AS");
            const CastType type = castType();
            expectSymbol(u')');
            return converted(v, type, start);
        }
        case TOwnFunctionForm::Convert: {
            const CastType type = castType();
            expectSymbol(u',');
            const Value v = expression();
            if (acceptSymbol(u','))
                expression();
            expectSymbol(u')');
            return converted(v, type, start);
        }
        case TOwnFunctionForm::Extract:
            if (!isKind(0, TSQLTokenKind::Word))
                unexpected();
            ++m_i;
            expectWord("FROM");
            expression();
            expectSymbol(u')');
            break;
        case TOwnFunctionForm::Position:
            additive();
            if (!acceptWord("IN"))
                expectSymbol(u',');
            expression();
            if (acceptSymbol(u','))
                expression();
            expectSymbol(u')');
            break;
        case TOwnFunctionForm::Substring: {
            args.push_back(expression());
            if (acceptWord("FROM")) {
                args.push_back(expression());
                if (acceptWord("FOR"))
                    args.push_back(expression());
            } else {
                expectSymbol(u',');
                args.push_back(expression());
                if (acceptSymbol(u','))
                    args.push_back(expression());
            }
            expectSymbol(u')');
            break;
        }
        case TOwnFunctionForm::Trim: {
            const bool side = acceptWord("LEADING") || acceptWord("TRAILING") || acceptWord("BOTH");
            if (acceptWord("FROM")) {
                args.push_back(expression());
            } else {
                const Value first = expression();
                if (acceptWord("FROM")) {
                    args.push_back(expression());
                    args.push_back(first);
                } else if (!side && acceptSymbol(u',')) {
                    args.push_back(first);
                    args.push_back(expression());
                } else if (!side) {
                    args.push_back(first);
                } else {
                    unexpected();
                }
            }
            expectSymbol(u')');
            break;
        }
        case TOwnFunctionForm::Overlay:
            args.push_back(expression());
            expectWord("PLACING");
            args.push_back(expression());
            expectWord("FROM");
            expression();
            if (acceptWord("FOR"))
                expression();
            expectSymbol(u')');
            break;
        case TOwnFunctionForm::DateAdd:
        case TOwnFunctionForm::DateDiff:
        case TOwnFunctionForm::DatePart:
            if (unitBeforeComma()) {
                m_i += 2;
                arguments(args);
            } else if (m_platform == dbpInterBase && function->form == TOwnFunctionForm::DateAdd) {
                // DATEADD(1 DAY TO d)
                additive();
                if (!isKind(0, TSQLTokenKind::Word))
                    unexpected();
                ++m_i;
                expectWord("TO");
                expression();
                expectSymbol(u')');
            } else if (m_platform == dbpInterBase && function->form == TOwnFunctionForm::DateDiff) {
                // DATEDIFF(DAY FROM a TO b)
                if (!isKind(0, TSQLTokenKind::Word))
                    unexpected();
                ++m_i;
                expectWord("FROM");
                expression();
                expectWord("TO");
                expression();
                expectSymbol(u')');
            } else {
                arguments(args);
            }
            break;
        }
        return valueOf(*function, args, start);
    }

    // What the call of the function on the arguments gives.
    Value valueOf(const TOwnFunction &function, const std::vector<Value> &args, size_t start) const
    {
        using V = TOwnFunctionValue;
        const auto argument = [&](size_t k) { return k < args.size() ? args[k] : Value{}; };
        switch (function.value) {
        case V::Number:
            return number();
        case V::Fixed:
            return textOfLength(Length::ascii(function.fixed));
        case V::Choice:
            return choice(args, start);
        case V::ChoiceOfLast:
            return choice(std::vector<Value>(args.begin() + std::min<size_t>(1, args.size()), args.end()), start);
        case V::Decode: {
            std::vector<Value> results;
            for (size_t k = 2; k < args.size(); k += 2)
                results.push_back(args[k]);
            if (args.size() >= 4 && args.size() % 2 == 0)
                results.push_back(args.back());
            return choice(results, start);
        }
        default:
            break;
        }
        // The rest make a text of their arguments.
        for (const Value &v : args)
            madeTextOf(v, start);
        const Length first = argument(0).length;
        switch (function.value) {
        case V::Characters:
            return made(textOfLength(Length::of(qint64(args.size()))), start);
        case V::Same:
            return textOfLength(first);
        case V::Part: {
            // Its count: LEFT(s, n), SUBSTR(s, from, n).
            const size_t count = size_t(function.fixed);
            Length length = first;
            if (count < args.size() && args[count].integer)
                length = shorter(length, Length::of(*args[count].integer));
            return textOfLength(length);
        }
        case V::Replace: {
            // Every match of the searched text (at least one character, one
            // byte long; a literal its own length) gives way to the replacement.
            const Value &searched = argument(1);
            const Length replacement = argument(2).length;
            const Length found = searched.literal ? Length::of(*searched.literal) : Length{1, 1};
            const Length result = first.each([&](qint64 in, qint64 Length::*measure) {
                const qint64 match = found.*measure;
                if (match <= 0)
                    return in;
                const qint64 matches = in / match;
                return sum(in, product(matches, std::max<qint64>(0, replacement.*measure - match)));
            });
            return made(textOfLength(result), start);
        }
        case V::Pad: {
            const std::optional<qint64> length = argument(1).integer;
            return made(textOfLength(length ? Length::of(*length) : Length::unbounded()), start);
        }
        case V::Overlay:
            return made(textOfLength(first + argument(1).length), start);
        case V::Printf:
            return made(textOfLength(argument(0).literal
                                         ? printfLength(*argument(0).literal, std::vector<Value>(args.begin() + 1, args.end()))
                                         : Length::unbounded()),
                        start);
        case V::Hex:
            return made(textOfLength(Length::ascii(product(first.bytes, 2))), start);
        case V::Quote:
            return made(textOfLength({sum(product(first.chars, 2), 3), sum(product(first.bytes, 2), 3)}), start);
        case V::Formatted: {
            // Every character of a format may stand for a text of a dozen.
            Length all;
            for (const Value &v : args)
                all = all + v.length;
            return made(textOfLength(Length{product(all.chars, 16), product(all.bytes, 16)} + number().length), start);
        }
        default:
            return number();
        }
    }

    // The longest text of SQLite's printf: its format's characters and each
    // conversion as wide as its width, precision and argument make it.
    static Length printfLength(const QString &format, const std::vector<Value> &args)
    {
        Length total;
        size_t next = 0;
        const auto takeArgument = [&]() { return next < args.size() ? args[next++].length : Length{}; };
        for (qsizetype i = 0; i < format.size(); ++i) {
            if (format[i] != u'%') {
                total = total + Length::of(format.mid(i, format[i].isHighSurrogate() ? 2 : 1));
                if (format[i].isHighSurrogate())
                    ++i;
                continue;
            }
            ++i;
            while (i < format.size() && QStringView(u"-+ 0#!,").contains(format[i]))
                ++i;
            // A width or precision from an argument has no bound.
            const auto number = [&]() -> qint64 {
                if (i < format.size() && format[i] == u'*')
                    return kUnbounded;
                qint64 n = 0;
                while (i < format.size() && format[i].isDigit())
                    n = capped(n * 10 + format[i++].digitValue());
                return n;
            };
            const qint64 width = number();
            qint64 precision = -1;
            if (i < format.size() && format[i] == u'.') {
                ++i;
                precision = number();
            }
            if (width >= kUnbounded || precision >= kUnbounded)
                return Length::unbounded();
            while (i < format.size() && format[i] == u'l')
                ++i;
            if (i >= format.size())
                break;
            Length piece;
            switch (format[i].unicode()) {
            case u'%':
                piece = Length::ascii(1);
                break;
            case u's':
            case u'z':
                piece = precision >= 0 ? shorter(takeArgument(), Length::of(precision)) : takeArgument();
                break;
            case u'q':
            case u'Q':
            case u'w': {
                const Length a = takeArgument();
                piece = {sum(product(a.chars, 2), 3), sum(product(a.bytes, 2), 3)};
                break;
            }
            case u'c':
                takeArgument();
                // "%.5c" repeats the character five times.
                piece = Length::of(std::max<qint64>(precision, 1));
                break;
            case u'd': case u'i': case u'u': case u'x': case u'X': case u'o': case u'f': case u'F': case u'e':
            case u'E': case u'g': case u'G': case u'p':
                takeArgument();
                // A double written out whole (%f of 1e308), with its precision.
                piece = Length::ascii(sum(350, std::max<qint64>(precision, 0)));
                break;
            default:
                return Length::unbounded();
            }
            total = total + Length{std::max(piece.chars, width), sum(piece.bytes, width)};
        }
        return total;
    }

    const QString &m_sql;
    const std::vector<TSQLToken> &m_t;
    TDBPlatformCode m_platform;
    const TOwnConditionColumns &m_columns;
    size_t m_i = 0;
    int m_nesting = 0;
    // Texts put in at positions of the condition (keepRemainderSafe).
    std::vector<std::pair<qsizetype, QString>> m_insertions;
};

} // namespace conditionValues
} // namespace

QString checkOwnConditionValues(const QString &sql, const std::vector<TSQLToken> &tokens, TDBPlatformCode platform,
                                const TOwnConditionColumns &columns)
{
    conditionValues::Reader reader(sql, tokens, platform, columns);
    reader.read();
    return reader.safeText();
}
