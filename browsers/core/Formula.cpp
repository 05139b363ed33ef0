// The evaluator's public operations and its variables.

#include "Formula.h"

#include "FormulaElements.h"
#include "TField.h"

namespace {

// Changes only a to z: "plat" becomes "PLAT", while "č" stays as it is. Variable names that differ
// in the case of an accented letter are therefore different names.
QString asciiUpper(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return r;
}

} // namespace

QString variableNotFoundMessage(const QString &name)
{
    return QStringLiteral("Chyba hledání proměnné:") + name
        + QStringLiteral("\rtaková proměnná v seznamu proměnných neexistuje!");
}

TEvaluatorVariable::TEvaluatorVariable(const QString &name, const QString &title, const QVariant &value,
                                       const TField *field)
    : m_name(name), m_title(title), m_field(field), m_value(value)
{
}

// A variable bound to a field reads it anew on each call, so it follows the field's current value,
// and the value given at creation is not used. A NULL field gives an invalid QVariant.
QVariant TEvaluatorVariable::getValue() const
{
    if (!m_field)
        return m_value;
    return m_field->isNull() ? QVariant() : m_field->value();
}

// Duplicate names are not refused; find returns the one added first. Each variable is allocated
// separately, so the returned reference stays valid as the list grows.
TEvaluatorVariable &TEvaluatorVariablesList::addVariable(const QString &name, const QString &title,
                                                         const QVariant &value, const TField *field)
{
    m_items.push_back(std::make_unique<TEvaluatorVariable>(name, title, value, field));
    return *m_items.back();
}

TEvaluatorVariable *TEvaluatorVariablesList::find(const QString &name) const
{
    const QString key = asciiUpper(name);
    for (const auto &v : m_items)
        if (asciiUpper(v->name()) == key)
            return v.get();
    return nullptr;
}

TEvaluatorVariable &TEvaluatorVariablesList::findVariable(const QString &name) const
{
    if (TEvaluatorVariable *v = find(name))
        return *v;
    throw TEvaluatorException(variableNotFoundMessage(name), 0);
}

TExpressionEvaluator::TExpressionEvaluator() = default;

// Between beginPass and endPass the evaluations share m_sqlCache. Outside a pass each evaluation
// starts by clearing it. The flag is no counter, so the first endPass closes the pass.
void TExpressionEvaluator::beginPass()
{
    m_sqlCache.clear();
    m_passOpen = true;
}

void TExpressionEvaluator::endPass()
{
    m_passOpen = false;
    m_sqlCache.clear();
}
TExpressionEvaluator::~TExpressionEvaluator() = default;

TEvaluatorVariable &TExpressionEvaluator::addVariable(const QString &name, const QString &title,
                                                      const QVariant &value, const TField *field)
{
    return m_variables.addVariable(name, title, value, field);
}

// An empty text leaves the previous expression in force. Otherwise the old one is dropped before
// parsing, and if the parser throws, the evaluator is left without an expression, so evaluate
// raises an error until a valid one is set.
void TExpressionEvaluator::setExpression(const QString &text)
{
    if (text.isEmpty())
        return;
    m_root = nullptr;
    m_sqlCache.clear();
    m_elements.clear();
    m_text = text;
    try {
        TFormulaParser parser(*this, text);
        m_root = parser.parse();
    } catch (...) {
        m_root = nullptr;
        m_elements.clear();
        throw;
    }
}

QVariant TExpressionEvaluator::evaluate()
{
    if (!m_root)
        throw TEvaluatorException(QStringLiteral("Není zadán správný vzorec"), 0);
    if (!m_passOpen)
        m_sqlCache.clear();
    TFormulaEvaluation pass(*this);
    return pass.value(m_root).toVariant();
}

// Reduces the result to a truth value: NULL is false, numbers and dates are true unless 0, and a
// string is true unless empty. The text "0" is therefore true.
bool TExpressionEvaluator::evaluateAsBoolean()
{
    if (!m_root)
        throw TEvaluatorException(QStringLiteral("Není zadán správný vzorec"), 0);
    if (!m_passOpen)
        m_sqlCache.clear();
    TFormulaEvaluation pass(*this);
    const TFormulaValue v = pass.value(m_root);
    switch (v.kind) {
    case TFormulaValue::Null:
        return false;
    case TFormulaValue::Boolean:
        return v.b;
    case TFormulaValue::Integer:
        return v.i != 0;
    case TFormulaValue::Float:
    case TFormulaValue::Date:
        return v.f != 0;
    case TFormulaValue::String:
        return !v.s.isEmpty();
    case TFormulaValue::Other:
        break;
    }
    throw TEvaluatorException(QStringLiteral("Výraz nemá číselnou hodnotu"), 0);
}
