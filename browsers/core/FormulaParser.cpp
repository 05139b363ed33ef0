// The lexer and the grammar of formulas: tokens with their Czech and
// international words, precedence from "or" down to the primaries, the type
// checks made while parsing and the tree the parse builds.

#include "FormulaElements.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// One row per spelling, in lower case because readWord() lowers the text before comparing.
// tokenClass is cast to TokenClass, so its numbers must agree with that enum. op tells apart words
// that share a class, as max and min do, and argCount matters only to the words that primary()
// hands to fixedForm().
struct ReservedWord {
    const char *word;
    int tokenClass;
    int op;
    int argCount;
};

// Searched in this order; the first equal word wins.
constexpr ReservedWord kReservedWords[] = {
    {"and", 2, opAnd, 0},         {"a", 2, opAnd, 0},
    {"or", 1, opOr, 0},           {"nebo", 1, opOr, 0},
    {"not", 3, opNot, 0},         {"ne", 3, opNot, 0},
    {"sql", 17, 0, 0},            {"if", 18, 0, 0},
    {"kdyz", 18, 0, 0},           {"case", 20, 0, 0},
    {"of", 21, 0, 0},             {"null", 15, 0, 0},
    {"prumer", 19, 0, 0},         {"average", 19, 0, 0},
    {"max", 24, opMax, 0},        {"min", 24, opMin, 0},
    {"suma", 24, opAdd, 0},       {"sum", 24, opAdd, 0},
    {"soucin", 24, opMultiply, 0}, {"mult", 24, opMultiply, 0},
    {"celacast", 22, opInt, 0},   {"int", 22, opInt, 0},
    {"frac", 22, opFrac, 0},      {"desetinnacast", 22, opFrac, 0},
    {"useknout", 22, opTrunc, 0}, {"trunc", 22, opTrunc, 0},
    {"round", 25, opRound, 0},    {"zaokrouhlit", 25, opRound, 0},
    {"fltroundtoincrement", 26, opRoundToIncrement, 3},
    {"dayofweek", 26, opDayOfWeek, 1}, {"denvtydnu", 26, opDayOfWeek, 1},
    {"dayof", 26, opDayOf, 1},    {"den", 26, opDayOf, 1},
    {"monthof", 26, opMonthOf, 1}, {"mesic", 26, opMonthOf, 1},
    {"yearof", 26, opYearOf, 1},  {"rok", 26, opYearOf, 1},
    {"incday", 26, opIncDay, 2},  {"incmonth", 26, opIncMonth, 2},
    {"incyear", 26, opIncYear, 2},
};

const QString kNotBoolean = QStringLiteral("Výraz musí mít pravdivostní hodnotu");
const QString kNotNumber = QStringLiteral("Výraz musí mít číselnou hodnotu");
const QString kLeftBracket = QStringLiteral("Očekává se levá závorka");
const QString kRightBracket = QStringLiteral("Očekává se pravá závorka");
const QString kSemicolon = QStringLiteral("Očekává se středník");
const QString kTooDeep = QStringLiteral("Výraz je příliš hluboko vnořený");

// Far beyond any formula a person writes, and far within the stack: a rule
// stored for every user must not be able to end every user's program.
constexpr int kMaxDepth = 500;
// Limits the height of the built tree, which the recursion limit does not see: "1+1+1+..." is
// parsed by the loop in sum() without nesting deeper, yet each further "+" puts one more level on
// top of the tree.
constexpr int kMaxHeight = 1000;

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Changes a to z only, so one character stays one character and the offsets in readSQLText()
// remain true.
QChar asciiUpperChar(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

} // namespace

TFormulaParser::TFormulaParser(TExpressionEvaluator &owner, const QString &text) : m_owner(owner), m_text(text) {}

// The elements belong to the evaluator's m_elements and the returned root is a plain pointer into
// them. After an exception the elements made so far stay in that list.
TEvaluatorElement *TFormulaParser::parse()
{
    m_pos = 0;
    nextToken();
    TEvaluatorElement *root = expression();
    // The grammar stops at the first token it cannot use, so without this test "1 2" would be
    // accepted as 1 and the rest silently dropped.
    if (m_token != tkEnd)
        fail(QStringLiteral("Očekává se konec vzorce"), m_tokenPos);
    return root;
}

// --- lexer ---

QChar TFormulaParser::peek(int ahead) const
{
    // Past the end a null character comes back, which equals none of the characters the lexer
    // looks for. Callers can therefore test peek() without checking the length first.
    const int i = m_pos + ahead;
    return i < m_text.size() ? m_text.at(i) : QChar();
}

QChar TFormulaParser::read()
{
    // Has no bounds check: call it only after m_pos was compared with the length or peek() matched
    // a real character.
    return m_text.at(m_pos++);
}

void TFormulaParser::fail(const QString &message, int position) const
{
    throw TEvaluatorException(message, position);
}

// Puts the next token into m_token, with m_op and m_argCount for operators and reserved words,
// m_word for strings, names and SQL, and m_number for numbers. The next call overwrites them, so a
// grammar method copies what it still needs before moving on.
void TFormulaParser::nextToken()
{
    // Cleared for every token, while m_word and m_number keep old contents and mean something only
    // after a token that sets them.
    m_op = opNone;
    m_argCount = 0;
    while (m_pos < m_text.size()) {
        const QChar c = m_text.at(m_pos);
        if (c != u'\t' && c != u'\n' && c != u'\r' && c != u' ')
            break;
        ++m_pos;
    }
    if (m_pos >= m_text.size()) {
        m_token = tkEnd;
        m_tokenPos = m_pos;
        return;
    }
    const QChar c = read();
    switch (c.unicode()) {
    case u'\'':
    case u'"':
        readString(c);
        m_token = tkString;
        break;
    // The three bracket shapes give one token class, so the grammar sees no difference between
    // them.
    case u'(': case u'[': case u'{':
        m_token = tkLeft;
        break;
    case u')': case u']': case u'}':
        m_token = tkRight;
        break;
    case u'*':
        m_token = tkMulOp;
        m_op = opMultiply;
        break;
    case u'/':
        m_token = tkMulOp;
        m_op = opDivide;
        break;
    case u'+':
        m_token = tkAddOp;
        m_op = opAdd;
        break;
    case u'-':
        m_token = tkAddOp;
        m_op = opSubtract;
        break;
    case u',':
        m_token = tkComma;
        break;
    case u';':
        m_token = tkSemicolon;
        break;
    case u':':
        m_token = tkColon;
        break;
    case u'.':
        // A point is a token only when doubled, as in "1..5". A decimal point is consumed inside
        // readNumber(), so a number cannot begin with one.
        if (peek() != u'.')
            failHere(QStringLiteral("Neočekávaný znak ve výrazu"));
        read();
        m_token = tkRange;
        break;
    case u'<':
        m_token = tkCompare;
        if (peek() == u'=') {
            read();
            m_op = opLessEqual;
        } else if (peek() == u'>') {
            read();
            m_op = opNotEqual;
        } else {
            m_op = opLess;
        }
        break;
    case u'>':
        m_token = tkCompare;
        if (peek() == u'=') {
            read();
            m_op = opGreaterEqual;
        } else {
            m_op = opGreater;
        }
        break;
    case u'=':
        m_token = tkCompare;
        m_op = opEqual;
        break;
    default:
        if (isDigit(c))
            readNumber(c);
        else if (isAsciiLetter(c) || c == u'_')
            readWord(c);
        else
            failHere(QStringLiteral("Neočekávaný znak ve výrazu"));
    }
    // The position is taken after the token was read: in "1+x" the "+" has index 1 and m_tokenPos
    // becomes 2, its place counted from one. For a longer token it is the place of its last
    // character.
    m_tokenPos = m_pos;
}

// The string ends at the quote that opened it; the other kind of quote is plain text inside. A
// doubled quote stands for one, so 'it''s' gives it's.
void TFormulaParser::readString(QChar quote)
{
    m_word.clear();
    for (;;) {
        if (m_pos >= m_text.size())
            fail(QStringLiteral("Neukončený řetězec"), int(m_text.size()) + 1);
        const QChar c = read();
        if (c == quote) {
            if (peek() != quote)
                return;
            read();
        }
        m_word += c;
    }
}

// Whole digits are gathered as a 64-bit integer to stay exact, and go on as a double only when the
// next digit would not fit.
void TFormulaParser::readNumber(QChar first)
{
    qint64 whole = first.unicode() - u'0';
    double big = 0;
    bool overflow = false;
    while (isDigit(peek())) {
        const int d = read().unicode() - u'0';
        // The test comes before the multiplication because signed overflow is undefined. With
        // whole at 922337203685477580, a digit 7 still fits and gives 9223372036854775807, while
        // an 8 makes (max - 8) / 10 smaller than whole and switches to big.
        if (!overflow && whole > (std::numeric_limits<qint64>::max() - d) / 10) {
            overflow = true;
            big = double(whole);
        }
        if (overflow)
            big = big * 10 + d;
        else
            whole = whole * 10 + d;
    }
    double value = overflow ? big : double(whole);
    bool fraction = false;
    const QChar sep = peek();
    // Point and comma are both decimal signs, so "1,5" becomes 1 + 5 * 0.1 = 1.5, and a blank
    // before the comma makes it a token of its own, as in "1 ,5". A point followed by another
    // point is left for tkRange, which keeps "1..5" a range.
    if ((sep == u'.' || sep == u',') && !(sep == u'.' && peek(1) == u'.')) {
        read();
        double scale = 1;
        while (isDigit(peek())) {
            scale /= 10;
            value += (read().unicode() - u'0') * scale;
            fraction = true;
        }
    }
    m_token = tkNumber;
    // It takes at least one digit after the sign to make a floating value: "2.0" is floating, "2."
    // stays the integer 2.
    if (fraction || overflow)
        m_number = TFormulaValue::floating(value);
    else
        m_number = TFormulaValue::integer(whole);
}

void TFormulaParser::readWord(QChar first)
{
    // Lowering the word makes reserved words and variable names independent of case. Reserved
    // words are looked up first, so a variable called "den" or "a" can never be reached by that
    // name.
    QString word(first.toLower());
    while (isAsciiLetter(peek()) || isDigit(peek()) || peek() == u'_')
        word += read().toLower();
    for (const ReservedWord &r : kReservedWords) {
        if (word == QLatin1String(r.word)) {
            m_token = TokenClass(r.tokenClass);
            m_op = r.op;
            m_argCount = r.argCount;
            // The SQL text follows no rules of this lexer, so it must be taken whole before
            // nextToken() can look at it.
            if (m_token == tkSQL)
                readSQLText();
            return;
        }
    }
    m_token = tkIdent;
    m_word = word;
}

// Takes everything after the word "sql" unchanged into m_word, up to the first SQLEND in any mix
// of case, and continues behind it. The search knows no quotes: SQLEND inside an SQL literal ends
// the text too.
void TFormulaParser::readSQLText()
{
    static const QString kEnd = QStringLiteral("SQLEND");
    for (int i = m_pos; i + kEnd.size() <= m_text.size(); ++i) {
        int k = 0;
        while (k < kEnd.size() && asciiUpperChar(m_text.at(i + k)) == kEnd.at(k))
            ++k;
        if (k == kEnd.size()) {
            m_word = m_text.mid(m_pos, i - m_pos);
            m_pos = i + int(kEnd.size());
            return;
        }
    }
    fail(QStringLiteral("Neukončený SQL výraz"), int(m_text.size()) + 1);
}

// --- grammar ---

TEvaluatorElement *TFormulaParser::node(TEvaluatorElement::Kind kind, TFormulaType type, int op)
{
    auto e = std::make_unique<TEvaluatorElement>();
    e->kind = kind;
    e->resultType = type;
    e->op = op;
    // The list owns the element through a unique_ptr, so the element keeps its address when the
    // list grows, and the tree can link elements by plain pointers.
    m_owner.m_elements.push_back(std::move(e));
    return m_owner.m_elements.back().get();
}

// Both operands must be finished, since seal() computes the height from theirs. left is null for a
// unary minus.
TEvaluatorElement *TFormulaParser::binary(int op, TEvaluatorElement *left, TEvaluatorElement *right,
                                          TFormulaType type)
{
    TEvaluatorElement *e = node(TEvaluatorElement::Operator, type, op);
    e->left = left;
    e->right = right;
    seal(e);
    return e;
}

TFormulaParser::Depth::Depth(TFormulaParser &p) : m_p(p)
{
    if (++m_p.m_depth > kMaxDepth) {
        // A destructor does not run for an object whose constructor threw, so the count is taken
        // back here before failing.
        --m_p.m_depth;
        m_p.failHere(kTooDeep);
    }
}

// Sets the height to one more than the tallest child and refuses a tree above kMaxHeight. Call it
// after the children are linked and sealed; a child attached later would not be counted.
void TFormulaParser::seal(TEvaluatorElement *e)
{
    auto height = [](const TEvaluatorElement *child) { return child ? child->height : 0; };
    int below = 0;
    auto take = [&below, &height](const TEvaluatorElement *child) { below = std::max(below, height(child)); };
    switch (e->kind) {
    case TEvaluatorElement::CaseAlternative:
        // The next alternative and the next branch are walked in a loop, not
        // recursively: they do not add to the height.
        take(e->condition);
        take(e->secondValue);
        take(e->thenBranch);
        break;
    case TEvaluatorElement::Case:
        take(e->left);
        // Visits each alternative of each branch: elseBranch leads to the next branch, left to the
        // next alternative within one. Since the alternatives do not count each other, the tallest
        // has to be found here.
        for (const TEvaluatorElement *branch = e->right; branch; branch = branch->elseBranch)
            for (const TEvaluatorElement *alternative = branch; alternative; alternative = alternative->left)
                take(alternative);
        break;
    default:
        for (const TEvaluatorElement *child : {e->condition, e->secondValue, e->elseBranch, e->thenBranch, e->left,
                                              e->right})
            take(child);
        for (const TEvaluatorElement *argument : e->args)
            take(argument);
        break;
    }
    e->height = below + 1;
    if (e->height > kMaxHeight)
        failHere(kTooDeep);
}

// Checks the current token and then moves past it, so afterwards m_token is the one behind the
// bracket or separator.
void TFormulaParser::expect(TokenClass cls, const QString &message)
{
    if (m_token != cls)
        failHere(message);
    nextToken();
}

// The position comes from the caller because the parser has often moved past the offending place
// by the time the type is known.
void TFormulaParser::requireType(const TEvaluatorElement *e, TFormulaType type, int position) const
{
    if (e->resultType != type)
        fail(type == ftBoolean ? kNotBoolean : kNotNumber, position);
}

// The flags widen what counts as a number: sum() also lets strings in, relation() strings and
// null, term() neither. So "'x'+'y'" and "null=1" pass, while "'x'*2" and "null+1" are refused. A
// boolean is refused in all of them.
void TFormulaParser::requireNumeric(const TEvaluatorElement *e, bool allowString, bool allowNull,
                                    int position) const
{
    const TFormulaType t = e->resultType;
    if (t == ftNumber || (allowString && t == ftString) || (allowNull && t == ftNull))
        return;
    fail(kNotNumber, position);
}

// The loosest level, "or", and the entry point for everything inside brackets and argument lists.
// Each level calls the next tighter one for its operands: expression, conjunction, negation,
// relation, sum, term, signedOperand, primary.
TEvaluatorElement *TFormulaParser::expression()
{
    const Depth depth(*this);
    TEvaluatorElement *left = conjunction();
    while (m_token == tkOr) {
        // Kept before nextToken() so that an error about either operand points at the operator.
        const int at = m_tokenPos;
        requireType(left, ftBoolean, at);
        nextToken();
        TEvaluatorElement *right = conjunction();
        requireType(right, ftBoolean, at);
        left = binary(opOr, left, right, ftBoolean);
    }
    // A negative count means no list has set it, and the expression then counts as one item. A
    // count from numberList() is kept, so "sum(1;2;3)" still carries 3 here.
    if (left->itemCount < 0)
        left->itemCount = 1;
    return left;
}

TEvaluatorElement *TFormulaParser::conjunction()
{
    TEvaluatorElement *left = negation();
    while (m_token == tkAnd) {
        const int at = m_tokenPos;
        requireType(left, ftBoolean, at);
        nextToken();
        TEvaluatorElement *right = negation();
        requireType(right, ftBoolean, at);
        left = binary(opAnd, left, right, ftBoolean);
    }
    return left;
}

// Calls itself for the operand, so "not not x" works, and falls to relation() otherwise: "not x =
// 1" negates the whole comparison.
TEvaluatorElement *TFormulaParser::negation()
{
    if (m_token != tkNot)
        return relation();
    const Depth depth(*this);
    nextToken();
    TEvaluatorElement *e = node(TEvaluatorElement::Operator, ftBoolean, opNot);
    e->left = negation();
    seal(e);
    return e;
}

// Takes one comparison at most. In "1<2<3" the second "<" is left standing and the caller fails on
// it.
TEvaluatorElement *TFormulaParser::relation()
{
    TEvaluatorElement *left = sum();
    if (m_token != tkCompare)
        return left;
    const int op = m_op;
    const int at = m_tokenPos;
    requireNumeric(left, true, true, at);
    nextToken();
    TEvaluatorElement *right = sum();
    requireNumeric(right, true, true, at);
    return binary(op, left, right, ftBoolean);
}

// The loop makes the operators group from the left: "10-3-2" becomes (10-3)-2 = 5. Recursion on
// the right side would give 10-(3-2) = 9.
TEvaluatorElement *TFormulaParser::sum()
{
    TEvaluatorElement *left = term();
    while (m_token == tkAddOp) {
        const int op = m_op;
        const int at = m_tokenPos;
        requireNumeric(left, true, false, at);
        nextToken();
        TEvaluatorElement *right = term();
        requireNumeric(right, true, false, at);
        left = binary(op, left, right, ftNumber);
    }
    return left;
}

// Operands come from signedOperand(), so a sign may follow the operator, as in "2*-3".
TEvaluatorElement *TFormulaParser::term()
{
    TEvaluatorElement *left = signedOperand();
    while (m_token == tkMulOp) {
        const int op = m_op;
        const int at = m_tokenPos;
        requireNumeric(left, false, false, at);
        nextToken();
        TEvaluatorElement *right = signedOperand();
        requireNumeric(right, false, false, at);
        left = binary(op, left, right, ftNumber);
    }
    return left;
}

// A sign binds tighter than "*", so "-2*3" is (-2)*3, and signs may repeat, each one a recursion
// counted by Depth.
TEvaluatorElement *TFormulaParser::signedOperand()
{
    if (m_token != tkAddOp)
        return primary();
    const Depth depth(*this);
    const int op = m_op;
    const int at = m_tokenPos;
    nextToken();
    TEvaluatorElement *operand = signedOperand();
    requireNumeric(operand, false, false, at);
    // A plus leaves no element in the tree, but its operand has been checked to be a number. A
    // minus becomes opSubtract without a left side.
    if (op == opAdd)
        return operand;
    return binary(opSubtract, nullptr, operand, ftNumber);
}

TEvaluatorElement *TFormulaParser::primary()
{
    // Each bracket passes through expression() and primary() and so costs two levels. A number
    // inside n brackets needs 2n + 2, which lets 249 nested brackets through a limit of 500 and
    // refuses 250.
    const Depth depth(*this);
    switch (m_token) {
    case tkNumber: {
        TEvaluatorElement *e = node(TEvaluatorElement::Constant, ftNumber);
        e->constant = m_number;
        nextToken();
        return e;
    }
    case tkString: {
        TEvaluatorElement *e = node(TEvaluatorElement::Constant, ftString);
        e->constant = TFormulaValue::string(m_word);
        nextToken();
        return e;
    }
    case tkNull: {
        TEvaluatorElement *e = node(TEvaluatorElement::Constant, ftNull);
        nextToken();
        return e;
    }
    case tkIdent: {
        TEvaluatorElement *e = node(TEvaluatorElement::Variable, ftNumber);
        // Only the address is kept, so the variable must stay where it is in m_variables for as
        // long as the tree is used.
        e->variable = &m_owner.m_variables.findVariable(m_word);
        nextToken();
        return e;
    }
    case tkLeft: {
        nextToken();
        TEvaluatorElement *e = expression();
        expect(tkRight, kRightBracket);
        return e;
    }
    case tkSQL: {
        // Brackets are removed from a copy, just for this test, so that "((select ..." passes. The
        // element gets the text as written. Only the beginning is compared.
        QString check = m_word;
        check.remove(u'(');
        if (!check.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
            throw TGException(QStringLiteral("Je zadán nesprávný SQL výraz - výraz musí začínat SELECT"));
        TEvaluatorElement *e = node(TEvaluatorElement::SQL, ftNumber);
        e->sqlText = m_word;
        e->connection = m_owner.m_connection;
        e->variables = &m_owner.m_variables;
        nextToken();
        return e;
    }
    // Where an operand is expected, these words open the list form, "or(x=1; y=2)". Between two
    // operands they are consumed by expression() and conjunction() and never get here.
    case tkOr:
    case tkAnd:
        return logicalList(m_op);
    case tkList: {
        const int op = m_op;
        nextToken();
        return numberList(op, nullptr);
    }
    // Builds the sum of the items and puts an opAverage element over it with their number:
    // "average(2;4;9)" gives the tree of 2+4+9 with itemCount 3.
    case tkAverage: {
        nextToken();
        int count = 0;
        TEvaluatorElement *list = numberList(opAdd, &count);
        TEvaluatorElement *e = node(TEvaluatorElement::Operator, ftNumber, opAverage);
        e->left = list;
        e->itemCount = count;
        seal(e);
        return e;
    }
    case tkIf:
        return ifForm();
    case tkFixed:
        return fixedForm(m_op, m_argCount);
    case tkOneOperand: {
        const int op = m_op;
        nextToken();
        TEvaluatorElement *e = node(TEvaluatorElement::Function, ftNumber, op);
        // Takes just one signed operand, brackets optional: in "int 2.5*2" the function applies to
        // 2.5 and the product is formed outside it.
        e->left = signedOperand();
        seal(e);
        return e;
    }
    case tkRound:
        return roundForm();
    case tkCase:
        return caseForm();
    default:
        failHere(QStringLiteral("Očekává se číslo nebo proměnná"));
    }
}

// Folds the items from the left into ordinary and/or elements: three items give (first op second)
// op third. A single item is returned as it is.
TEvaluatorElement *TFormulaParser::logicalList(int op)
{
    nextToken();
    expect(tkLeft, kLeftBracket);
    TEvaluatorElement *result = nullptr;
    for (;;) {
        const int at = m_tokenPos;
        TEvaluatorElement *item = expression();
        requireType(item, ftBoolean, at);
        result = result ? binary(op, result, item, ftBoolean) : item;
        if (m_token != tkSemicolon)
            break;
        nextToken();
    }
    expect(tkRight, kRightBracket);
    return result;
}

// The caller has already moved past the function word, unlike with logicalList(), which does so
// itself. count may be null.
TEvaluatorElement *TFormulaParser::numberList(int op, int *count)
{
    expect(tkLeft, kLeftBracket);
    TEvaluatorElement *result = nullptr;
    int items = 0;
    for (;;) {
        const int at = m_tokenPos;
        TEvaluatorElement *item = expression();
        requireNumeric(item, false, false, at);
        ++items;
        if (result) {
            result = binary(op, result, item, ftNumber);
            // Each partial result carries the number of items below it: for (1;2;3) the inner
            // element has 2 and the outer one 3.
            result->itemCount = items;
        } else {
            result = item;
        }
        if (m_token != tkSemicolon)
            break;
        nextToken();
    }
    expect(tkRight, kRightBracket);
    if (count)
        *count = items;
    return result;
}

TEvaluatorElement *TFormulaParser::ifForm()
{
    nextToken();
    expect(tkLeft, kLeftBracket);
    TEvaluatorElement *condition = expression();
    expect(tkSemicolon, kSemicolon);
    TEvaluatorElement *thenBranch = expression();
    expect(tkSemicolon, kSemicolon);
    TEvaluatorElement *elseBranch = expression();
    // An element has one result type, fixed while parsing, and the surrounding checks rely on it
    // whichever branch is chosen later.
    if (thenBranch->resultType != elseBranch->resultType)
        failHere(QStringLiteral("Oba možné výsledky musí být stejného typu"));
    expect(tkRight, kRightBracket);
    TEvaluatorElement *e = node(TEvaluatorElement::Condition, thenBranch->resultType);
    e->condition = condition;
    e->thenBranch = thenBranch;
    e->elseBranch = elseBranch;
    seal(e);
    return e;
}

// op and argCount come by value because nextToken() clears m_op and m_argCount. The count is
// exact: with too few arguments the semicolon is missed, with too many the right bracket. It must
// not exceed the size of args.
TEvaluatorElement *TFormulaParser::fixedForm(int op, int argCount)
{
    nextToken();
    expect(tkLeft, kLeftBracket);
    TEvaluatorElement *e = node(TEvaluatorElement::Function, ftNumber, op);
    for (int i = 0; i < argCount; ++i) {
        if (i > 0)
            expect(tkSemicolon, kSemicolon);
        e->args[size_t(i)] = expression();
    }
    expect(tkRight, kRightBracket);
    seal(e);
    return e;
}

TEvaluatorElement *TFormulaParser::roundForm()
{
    nextToken();
    TEvaluatorElement *e = node(TEvaluatorElement::Function, ftNumber, opRound);
    // Without a bracket the word takes one signed operand and no second argument. A bracket always
    // encloses the arguments, so "round (1+2)*3" rounds 1+2 and multiplies the result by 3.
    if (m_token != tkLeft) {
        const int at = m_tokenPos;
        e->left = signedOperand();
        requireNumeric(e->left, false, false, at);
        seal(e);
        return e;
    }
    nextToken();
    int at = m_tokenPos;
    e->left = expression();
    requireNumeric(e->left, false, false, at);
    if (m_token == tkSemicolon) {
        nextToken();
        at = m_tokenPos;
        e->right = expression();
        requireNumeric(e->right, false, false, at);
    }
    expect(tkRight, kRightBracket);
    seal(e);
    return e;
}

// The selector goes to left and the first branch to right; further branches hang on elseBranch.
// "case x of (1..3: 10; 5: 20)" gives a range alternative leading to 10, whose elseBranch is the
// alternative 5 leading to 20. The last branch has a null elseBranch.
TEvaluatorElement *TFormulaParser::caseForm()
{
    nextToken();
    TEvaluatorElement *e = node(TEvaluatorElement::Case, ftNumber);
    e->left = expression();
    expect(tkOf, QStringLiteral("Očekává se \"of\""));
    expect(tkLeft, kLeftBracket);
    TEvaluatorElement *last = nullptr;
    for (;;) {
        TEvaluatorElement *branch = caseBranch();
        if (last)
            last->elseBranch = branch;
        else
            e->right = branch;
        last = branch;
        if (m_token != tkSemicolon)
            break;
        nextToken();
    }
    expect(tkRight, kRightBracket);
    seal(e);
    return e;
}

// Parses the alternatives before one colon and chains them through left. Only the first carries
// thenBranch, so a reader of the chain must keep the first to find the result.
TEvaluatorElement *TFormulaParser::caseBranch()
{
    TEvaluatorElement *first = nullptr;
    TEvaluatorElement *last = nullptr;
    for (;;) {
        TEvaluatorElement *alternative = node(TEvaluatorElement::CaseAlternative, ftNumber);
        alternative->condition = expression();
        if (m_token == tkRange) {
            nextToken();
            alternative->isRange = true;
            alternative->secondValue = expression();
        }
        if (last)
            last->left = alternative;
        else
            first = alternative;
        last = alternative;
        if (m_token != tkComma)
            break;
        nextToken();
    }
    expect(tkColon, QStringLiteral("Očekává se dvojetčka"));
    first->thenBranch = expression();
    // Sealing waits until now because the first alternative's height must include thenBranch,
    // which is parsed last. caseForm() then reads these heights.
    for (TEvaluatorElement *alternative = first; alternative; alternative = alternative->left)
        seal(alternative);
    return first;
}
