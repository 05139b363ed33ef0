/*
 * Cuts a formula into coloured tokens for the editor and swaps its reserved words between the two
 * spellings. BuildFormulaTokens groups neighbouring characters of one class, names the words from
 * the shared tables, and in a second pass settles sub-queries and bracket depth, because both
 * depend on what came before. TranslateFormula runs the same split and replaces words by their
 * position, so the lists of both spellings must keep the same order. Nothing here checks whether a
 * formula is valid.
 */
#include "FormulaEditorSyntax.h"

namespace {

// Judges single characters: letters, digits, quotes, points and commas all end up in 13, so a name
// or "1,5" stays in one piece until the whole word is looked at.
int charClass(QChar c)
{
    switch (c.unicode()) {
    case '\t': case '\n': case '\r': case ' ': return 12;
    case '(': case '[': case '{': return 2;
    case ')': case ']': case '}': return 3;
    case '*': case '+': case '-': case '/': return 1;
    case ';': return 4;
    case '<': case '=': case '>': return 0;
    default: return 13;
    }
}

// At most one separator and at least one digit: "1,5" and "5." pass, "1.2.3" and a lone "." do
// not. A sign is a token of its own and does not get here.
bool isNumber(const QString &text)
{
    int separators = 0;
    for (QChar c : text) {
        if (c == u'.' || c == u',')
            ++separators;
        else if (!c.isDigit())
            return false;
    }
    return !text.isEmpty() && separators <= 1 && text.size() > separators;
}

QColor classColor(int tokenClass, const QColor &text)
{
    switch (tokenClass) {
    case 0: return QColor(0x00, 0x00, 0xFF);
    case 1: return QColor(0x80, 0x00, 0x00);
    case 5: return QColor(0xFF, 0x00, 0xFF);
    case 7: return QColor(0x00, 0x00, 0x80);
    case 8: return QColor(0x00, 0x80, 0x80);
    case 9: case 10: return QColor(0x80, 0x00, 0x80);
    default: return text;
    }
}

// Depth counts from 1 and the five colours repeat, so depth 6 looks like depth 1. A depth of 0
// would index before the array, so callers must pass 1 or more.
QColor depthColor(int depth)
{
    static const QColor colors[] = {QColor(0x00, 0x80, 0x00), QColor(0x80, 0x80, 0x00), QColor(0xFF, 0x00, 0xFF),
                                    QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x00, 0x00)};
    return colors[(depth - 1) % 5];
}

// The word is upper-cased first, so the lists must hold upper-case entries; -1 means not found.
int indexOfWord(const QStringList &words, const QString &word)
{
    return int(words.indexOf(word.toUpper()));
}

QStringList functionNames(bool czech)
{
    QStringList names;
    for (const TFunctionDescription &f : FormulaFunctions())
        names << (czech ? f.czech : f.international);
    return names;
}

} // namespace

const QList<TFunctionDescription> &FormulaFunctions()
{
    // The date increments take their arguments with ";" as every function of
    // the language does.
    static const QList<TFunctionDescription> functions = {
        {"KDYZ", "IF", "(podmínka;ano;ne)", "Když je splněna podmínka, proveď ano, jinak proveď ne"},
        {"PRUMER", "AVERAGE", "(cislo;...)", "Vrací průměr argumentů"},
        {"MAX", "MAX", "(cislo;...)", "Vrací maximum z argumentů"},
        {"MIN", "MIN", "(cislo;...)", "Vrací minimum z argumentů"},
        {"SUMA", "SUM", "(cislo;...)", "Vrací sumu argumentů"},
        {"SOUCIN", "MULT", "(cislo;...)", "Vrací součin argumentů"},
        {"CELACAST", "INT", "(cislo)", "Vrací celou část"},
        {"USEKNOUT", "TRUNC", "(cislo)", "Odstraní desetinnou část"},
        {"ZAOKROUHLIT", "ROUND", "(cislo;cislice)", "Zaokrouhlí na zadaný počet číslic"},
        {"CASE", "CASE", " výraz OF (podmínka:výsledek1; od .. do:výsledek2; ...)",
         "Vybere výsledek podle hodnoty výrazu"},
        {"FLTROUNDTOINCREMENT", "FLTROUNDTOINCREMENT", "(cislo; smer; nasobek)",
         "Zaokrouhlí číslo na násobek hodnoty \"násobek\" podle směru (-1 dolů/0 normálně/1 nahoru)"},
        {"DESETINNACAST", "FRAC", "(cislo)", "Vrací desetinnou část čísla"},
        {"DENVTYDNU", "DAYOFWEEK", "(datum)", "Vrací den v týdnu: 1=neděle, 2=pondělí, ..."},
        {"DEN", "DAYOF", "(datum)", "Vrací den v měsíci pro zadané datum (1 - 31)"},
        {"MESIC", "MONTHOF", "(datum)", "Vrací měsíc (1 - 12)"},
        {"ROK", "YEAROF", "(datum)", "Vrací rok pro zadané datum"},
        {"INCDAY", "INCDAY", "(datum; počet_dnů)", "Vrací datum zvýšený o zadaný počet dnů"},
        {"INCMONTH", "INCMONTH", "(datum; počet_měsíců)", "Vrací datum zvýšený o zadaný počet měsíců"},
        {"INCYEAR", "INCYEAR", "(datum; počet_roků)", "Vrací datum zvýšený o zadaný počet roků"},
    };
    return functions;
}

QStringList FormulaConjunctions(bool czech)
{
    return czech ? QStringList{QStringLiteral("A"), QStringLiteral("NEBO"), QStringLiteral("NE")}
                 : QStringList{QStringLiteral("AND"), QStringLiteral("OR"), QStringLiteral("NOT")};
}

QList<TFormulaToken> BuildFormulaTokens(const QString &formula, bool czech,
                                        const std::function<bool(const QString &)> &isVariable,
                                        const QColor &textColor)
{
    const QStringList conjunctions = FormulaConjunctions(czech);
    const QStringList functions = functionNames(czech);
    QList<TFormulaToken> tokens;
    // Each round takes the longest run of one class from i, so the tokens cover the text without
    // gaps. In "x>=1,5" they are "x" (0 to 1), ">=" (1 to 3) and "1,5" (3 to 6).
    for (int i = 0; i < formula.size();) {
        const int cls = charClass(formula[i]);
        int j = i + 1;
        // Brackets are tokens of their own.
        if (cls != 2 && cls != 3)
            while (j < formula.size() && charClass(formula[j]) == cls)
                ++j;
        TFormulaToken t;
        t.text = formula.mid(i, j - i);
        t.start = i;
        t.end = j;
        t.tokenClass = cls;
        // The order decides for words that fit several classes: a variable named like a function
        // is shown as the function. The callback may be empty; then no word counts as a variable.
        if (cls == 13) {
            if (t.text == u"SQL")
                t.tokenClass = 9;
            else if (t.text == u"SQLEND")
                t.tokenClass = 10;
            else if (indexOfWord(conjunctions, t.text) >= 0)
                t.tokenClass = 5;
            else if (indexOfWord(functions, t.text) >= 0)
                t.tokenClass = 7;
            else if (isVariable && isVariable(t.text))
                t.tokenClass = 6;
            else if (isNumber(t.text))
                t.tokenClass = 8;
        }
        tokens << t;
        i = j;
    }
    bool inSQL = false;
    int depth = 0;
    for (TFormulaToken &t : tokens) {
        // Everything after "SQL" up to "SQLEND" becomes class 11, brackets included, so they leave
        // the depth outside untouched. Without an "SQLEND" this lasts to the end of the formula.
        if (inSQL && t.tokenClass != 10)
            t.tokenClass = 11;
        else if (t.tokenClass == 9)
            inSQL = true;
        else if (t.tokenClass == 10)
            inSQL = false;
        if (t.tokenClass == 2)
            t.color = depthColor(++depth);
        else if (t.tokenClass == 3)
            t.color = depth > 0 ? depthColor(depth--) : QColor(0xFF, 0x00, 0x00);
        else
            t.color = classColor(t.tokenClass, textColor);
    }
    return tokens;
}

QString TranslateFormula(const QString &formula, bool fromCzech)
{
    const QStringList fromConj = FormulaConjunctions(fromCzech), toConj = FormulaConjunctions(!fromCzech);
    const QStringList fromFunc = functionNames(fromCzech), toFunc = functionNames(!fromCzech);
    QString out;
    // Tokens that are not translated are copied as they stand, so blanks and sub-queries keep
    // their text: "x>1 nebo y" becomes "x>1 OR y".
    for (const TFormulaToken &t : BuildFormulaTokens(formula, fromCzech, {})) {
        int at = -1;
        if (t.tokenClass == 5 && (at = indexOfWord(fromConj, t.text)) >= 0)
            out += toConj[at];
        else if (t.tokenClass == 7 && (at = indexOfWord(fromFunc, t.text)) >= 0)
            out += toFunc[at];
        else
            out += t.text;
    }
    return out;
}

int FunctionInsertCaret(int insertedAt, const TFunctionDescription &function, bool czech)
{
    // For "KDYZ" inserted at 10 this gives 10 + 4 + 1 = 15, just behind the opening bracket.
    return insertedAt + int((czech ? function.czech : function.international).size()) + 1;
}
