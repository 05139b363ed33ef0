#pragma once
// What the formula editor knows of the language apart from its window: the
// function and conjunction tables in both spellings, the split of a formula
// into coloured tokens, and the translation of a formula between the Czech
// and the international spelling of its reserved words.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

struct TFunctionDescription {
    QString czech;
    QString international;
    QString pattern; // inserted after the name; a hint, arguments separated by ";"
    QString description;
};

// The 19 functions in the editor's order.
const QList<TFunctionDescription> &FormulaFunctions();
// "A", "NEBO", "NE" or "AND", "OR", "NOT".
QStringList FormulaConjunctions(bool czech);

// Token classes: 0 comparison, 1 arithmetic, 2 opening bracket, 3 closing
// bracket, 4 ";", 5 conjunction, 6 variable, 7 function, 8 number, 9 "SQL",
// 10 "SQLEND", 11 inside a sub-query, 12 blanks, 13 anything else.
struct TFormulaToken {
    QString text;
    int start = 0; // 0-based character offset
    int end = 0;   // start plus length
    int tokenClass = 13;
    QColor color;
    bool operator==(const TFormulaToken &) const = default;
};

// Splits the formula as written in the given spelling; isVariable says
// whether a word names a variable. Colours: tokens by class, brackets by
// their depth, a closing bracket without an opening one red; the text colour
// stands for the window's text colour.
QList<TFormulaToken> BuildFormulaTokens(const QString &formula, bool czech,
                                        const std::function<bool(const QString &)> &isVariable,
                                        const QColor &textColor = Qt::black);

// The formula with its conjunctions and function names in the other spelling
// (upper case); fromCzech is the spelling it is written in.
QString TranslateFormula(const QString &formula, bool fromCzech);

// Where the caret goes after a function's name and pattern are inserted at
// the given position: right after the pattern's first character.
int FunctionInsertCaret(int insertedAt, const TFunctionDescription &function, bool czech);
