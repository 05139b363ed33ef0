#pragma once
// The expressions of a report: what stands in square brackets in a text, a
// group's condition, a chart's values. Pascal operators and literals, function
// calls, and references: a data field as <MainDataSet."Name"> or MainDataSet."Name",
// a variable as <S_ReportName> or S_ReportName, the system values PAGE#, LINE#,
// DATE and TIME, and the totals SUM, COUNT, AVG, MIN and MAX over a data band
// (<SUM(<MainDataSet."Castka">, MasterDataBand)>). IIF(condition, a, b)
// evaluates only the branch it takes.
//
// An expression is parsed once (parse raises EReportExpressionError with the
// column of the fault), bound once to what its names mean in a report run
// (bind: every name resolved, so evaluating looks nothing up), and evaluated
// as often as needed. Values are the script engine's variants, and operators
// follow its variant rules.

#include "TGException.h"
#include "TScriptFormatSettings.h"
#include "TScriptValue.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TReportExpressionError : public TGException {
public:
    TReportExpressionError(const QString &message, int column) : TGException(message), m_column(column) {}
    // 1-based column in the expression text; 0 when the fault has no place.
    int column() const { return m_column; }

private:
    int m_column;
};

namespace kvorix::report {
struct ExprNode;
}

// A total over the rows a data band prints. The engine owns it and feeds it.
class TReportAggregate {
public:
    enum Function { Sum, Count, Avg, Min, Max };
    static bool functionOfName(const QString &name, Function &function);

    Function function = Sum;
    QString bandName;
    std::shared_ptr<class TReportExpression> argument; // none for COUNT without one
    void reset();
    void add(const TScriptValue &value, const TScriptFormatSettings &fs);
    TScriptValue value() const;

private:
    double m_sum = 0;
    qint64 m_count = 0;
    TScriptValue m_extreme;
    bool m_intOnly = true;
};

using TValueGetter = std::function<TScriptValue()>;
using TTextGetter = std::function<QString(const TScriptFormatSettings &fs)>;
// A value in the printed form of a field (a total of the field's values).
using TValueForm = std::function<QString(const TScriptValue &value, const TScriptFormatSettings &fs)>;
using TFunctionCall = std::function<TScriptValue(std::vector<TScriptValue> &args)>;

// What names mean while a report runs. Each answer is kept by the bound
// expression; an empty answer makes bind fail with the name.
class TExpressionScope {
public:
    virtual ~TExpressionScope() = default;
    virtual TValueGetter field(const QString &dataSet, const QString &field) = 0;
    // The text of a field printed as it stands, where the field has a form of
    // its own (a number's display format or decimal places); none: its value's text.
    virtual TTextGetter fieldText(const QString &, const QString &) { return {}; }
    // The same form for any value, where the field has one.
    virtual TValueForm fieldForm(const QString &, const QString &) { return {}; }
    // A variable or system value ("PAGE#", "DATE").
    virtual TValueGetter variable(const QString &name) = 0;
    virtual TFunctionCall function(const QString &name, int argumentCount) = 0;
    // A total: the scope binds its argument and feeds it; the expression reads it.
    virtual TReportAggregate *aggregate(TReportAggregate::Function function,
                                        std::shared_ptr<TReportExpression> argument, const QString &bandName) = 0;
    virtual const TScriptFormatSettings &formatSettings() = 0;
};

class TReportExpression {
public:
    // Raises TReportExpressionError for a text that is no expression.
    static std::shared_ptr<TReportExpression> parse(const QString &text);
    ~TReportExpression();

    const QString &text() const { return m_text; }
    // Resolves every name; raises TReportExpressionError naming what is unknown.
    void bind(TExpressionScope &scope);
    bool bound() const { return m_fs != nullptr; }
    // Raises what functions and conversions raise.
    TScriptValue evaluate() const;

    // The data fields the expression names ("MainDataSet", "Prijmeni"), in order.
    std::vector<std::pair<QString, QString>> fieldReferences() const;
    // Whether the expression is a data field alone (MainDataSet."Castka").
    bool isFieldAlone() const;
    // Whether the expression is a total of a data field alone other than a
    // count (SUM(<MainDataSet."Castka">, Band)), and which field it totals.
    bool totalsField(std::pair<QString, QString> &field) const;

private:
    TReportExpression() = default;
    QString m_text;
    std::unique_ptr<kvorix::report::ExprNode> m_root;
    const TScriptFormatSettings *m_fs = nullptr;
};

// A text with expressions in square brackets: literal runs and expressions,
// in order. Brackets inside quoted texts of an expression do not count; a "["
// without its "]" is plain text.
class TReportTextTemplate {
public:
    // Raises TReportExpressionError (with the column in the whole text) for an
    // expression in brackets that does not parse.
    explicit TReportTextTemplate(const QString &text, bool allowExpressions = true);
    const QString &source() const { return m_source; }
    bool hasExpressions() const;
    void bind(TExpressionScope &scope);
    // The text with every expression replaced by its value as text.
    QString evaluate(const TScriptFormatSettings &fs) const;

    struct Part {
        QString literal;
        std::shared_ptr<TReportExpression> expression;
        int start = 0; // the expression's place in the text (0-based)
    };
    const std::vector<Part> &parts() const { return m_parts; }
    // The value of a part's expression as the text shows it: a field alone,
    // and a total of a field alone, in the field's own form (bound).
    QString valueText(size_t part, const TScriptFormatSettings &fs) const;

    // Where the expressions of a text stand: (start of "[", length with "]").
    static std::vector<std::pair<int, int>> expressionSpans(const QString &text);

private:
    QString m_source;
    std::vector<Part> m_parts;
    std::vector<TTextGetter> m_fieldTexts; // by part, once bound
    std::vector<TValueForm> m_totalForms;  // by part, once bound
};

// A value as a text shows it: null and unassigned as nothing.
QString reportValueText(const TScriptValue &value, const TScriptFormatSettings &fs);
