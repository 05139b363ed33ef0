#pragma once
// The expression language of row-colour rules and the formula editor: a formula
// over named variables (the fields of a list's current row, today's date and
// whatever the application adds) is parsed once into a tree of elements and
// then evaluated as often as needed, each time reading the variables anew.
//
// The language has Czech and international words ("nebo"/"or", "kdyz"/"if",
// "zaokrouhlit"/"round" ...), numbers with a decimal point or comma, strings in
// single or double quotes, the four operations and comparisons, if and case,
// list functions (max, min, sum, average ...), date parts and "sql ...
// SQLEND" sub-queries whose ":name" parameters are bound to variables.
//
// Null takes part as the zero of the other operand's type ("x = 0" holds for
// an empty x), and counts as false where a truth value is needed.

#include "TGException.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class TConnection;
class TField;

// A parse or evaluation failure with the 1-based character position of the
// fault in the formula (0 when none).
class TEvaluatorException : public TGException {
public:
    explicit TEvaluatorException(const QString &message, int position = 0)
        : TGException(message), m_position(position)
    {
    }
    int position() const { return m_position; }

private:
    int m_position;
};

// Division by zero in a formula.
KVORIX_EXCEPTION(EZeroDivide, TGException)

// A named value of formulas: bound to a data-set field (read at every
// evaluation) or holding a value of its own.
class TEvaluatorVariable {
public:
    TEvaluatorVariable(const QString &name, const QString &title, const QVariant &value, const TField *field);
    const QString &name() const { return m_name; }
    const QString &title() const { return m_title; }
    const TField *field() const { return m_field; }
    void setValue(const QVariant &value) { m_value = value; }
    // The field's current value (null for an empty field), else the stored value.
    QVariant getValue() const;

private:
    QString m_name;
    QString m_title;
    const TField *m_field;
    QVariant m_value;
};

// The variables of an evaluator in the order they were added; names are found
// without regard to case (the first of equal names wins).
class TEvaluatorVariablesList {
public:
    TEvaluatorVariable &addVariable(const QString &name, const QString &title, const QVariant &value,
                                    const TField *field);
    int count() const { return int(m_items.size()); }
    TEvaluatorVariable &getVariable(int index) const { return *m_items.at(size_t(index)); }
    // None when the name is not in the list.
    TEvaluatorVariable *find(const QString &name) const;
    // Raises the variable error for a name not in the list.
    TEvaluatorVariable &findVariable(const QString &name) const;
    QVariant getValueOf(const QString &name) const { return findVariable(name).getValue(); }
    void clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TEvaluatorVariable>> m_items;
};

// The message of a name that is not a variable.
QString variableNotFoundMessage(const QString &name);

struct TEvaluatorElement;
class TFormulaParser;
class TFormulaEvaluation;

class TExpressionEvaluator {
public:
    TExpressionEvaluator();
    ~TExpressionEvaluator();
    TExpressionEvaluator(const TExpressionEvaluator &) = delete;
    TExpressionEvaluator &operator=(const TExpressionEvaluator &) = delete;

    // The connection of "sql" sub-queries; set it before parsing such a formula.
    void setConnection(TConnection *connection) { m_connection = connection; }
    TConnection *connection() const { return m_connection; }

    // Variables must be added before the formula that names them is parsed.
    TEvaluatorVariable &addVariable(const QString &name, const QString &title, const QVariant &value,
                                    const TField *field = nullptr);
    TEvaluatorVariablesList &getVariables() { return m_variables; }
    const TEvaluatorVariablesList &getVariables() const { return m_variables; }
    TEvaluatorVariable &findVariable(const QString &name) const { return m_variables.findVariable(name); }

    // Parses the formula; an empty text changes nothing. On any error the
    // evaluator keeps no formula and the error passes on.
    void setExpression(const QString &text);
    QString expression() const { return m_text; }
    bool hasFormula() const { return m_root != nullptr; }

    // The value of the parsed formula: null, bool, qint64, double, QDateTime
    // (wall clock) or QString.
    QVariant evaluate();
    // evaluate, then: numbers and dates are true when not 0, strings when not
    // empty, null is false.
    bool evaluateAsBoolean();

    // While a pass is open, an "sql" sub-query runs once for each set of
    // parameter values and its result serves every evaluation of the pass (the
    // cells of one painted row). Outside a pass every evaluation runs it anew.
    void beginPass();
    void endPass();

private:
    friend class TFormulaParser;
    friend class TFormulaEvaluation;
    TConnection *m_connection = nullptr;
    TEvaluatorVariablesList m_variables;
    std::vector<std::unique_ptr<TEvaluatorElement>> m_elements;
    TEvaluatorElement *m_root = nullptr;
    QString m_text;
    struct CachedSQL;
    std::vector<CachedSQL> m_sqlCache;
    bool m_passOpen = false;
};

// Opens a pass for its lifetime.
class TFormulaPass {
public:
    explicit TFormulaPass(TExpressionEvaluator &e) : m_e(e) { m_e.beginPass(); }
    ~TFormulaPass() { m_e.endPass(); }
    TFormulaPass(const TFormulaPass &) = delete;
    TFormulaPass &operator=(const TFormulaPass &) = delete;

private:
    TExpressionEvaluator &m_e;
};
