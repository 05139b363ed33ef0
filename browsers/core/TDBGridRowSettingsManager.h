#pragma once
// Row colours of a list's grid: an ordered list of rules (odd or even rows,
// rows whose field holds a value or range, rows for which a formula holds),
// each giving a background and a text colour; later matching rules win. The
// rules are kept per user in the list's "\RowSettings" container, in ".rowset"
// files, and as rules shared by every user of a list; a list without rules
// shades its even rows light grey.
//
// Rule containers are named by position ("0", "1", ...) and hold
// "description", "ignorecolumns", "background", "textcolor", "rowtype",
// "conditiontype", "fieldname", "values" and "formula" (defaults not stored).

#include "Formula.h"
#include "GConsts.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TGConfigurationContainer;

enum TDBGridRowType : quint8 { rrtALL = 0, rrtODD = 1, rrtEVEN = 2 };
enum TDBGridConditionType : quint8 { rctNONE = 0, rctVALUES = 1, rctFORMULA = 2 };

struct TDBGridRowSettingsRec {
    QString description;
    qint32 backgroundcolor = -1; // -1: leave the background
    qint32 textcolor = -1;       // -1: leave the text colour
    TDBGridRowType rowtype = rrtALL;
    TDBGridConditionType conditiontype = rctNONE;
    QString fieldname;
    QString values;
    QString formulastr;
    bool ignorecolumns = false;
    // The prepared formula of a formula rule; never stored.
    std::shared_ptr<TExpressionEvaluator> evaluator;
};

using TDBGridRowSettingsArray = std::vector<TDBGridRowSettingsRec>;

// The colours a painted cell takes; -1 where no rule set one.
struct TRowCellColors {
    qint32 background = -1;
    qint32 text = -1;
};

class TDBGridRowSettingsManager {
public:
    // Whether a field's value matches one restriction item (a value, a range
    // "a..b" with either end optional, or "NULL"), compared by the field's
    // type: the security object's test.
    using TValueTest = std::function<bool(const TField &field, const QString &item)>;
    // Adds the application's variables to an evaluator made for row rules.
    using TVariablesHook = std::function<void(TExpressionEvaluator &)>;
    // The question before loading rules saved for another list (true: go on).
    using TForeignListQuestion = std::function<bool(const QString &text)>;

    TDBGridRowSettingsManager(TGConfigurationContainer *container, TDataSet *dataSet);
    ~TDBGridRowSettingsManager();

    void setValueTest(TValueTest f) { m_valueTest = std::move(f); }
    void setVariablesHook(TVariablesHook f) { m_variablesHook = std::move(f); }
    void setForeignListQuestion(TForeignListQuestion f) { m_question = std::move(f); }

    TGConfigurationContainer *container() const { return m_container; }
    int getRuleCount() const { return int(m_rules.size()); }
    const TDBGridRowSettingsRec &rule(int i) const { return m_rules.at(size_t(i)); }
    TDBGridRowSettingsRec &rule(int i) { return m_rules.at(size_t(i)); }
    void clearRules();
    void loadRules(const TGConfigurationContainer &container);
    void storeRules(TGConfigurationContainer &container) const;
    void saveToFile(const QString &fileName, const QString &browserName) const;
    // False when the user declined rules of another list.
    bool loadFromFile(const QString &fileName, const QString &browserName);
    void setRules(const TDBGridRowSettingsArray &rules);
    void appendRules(const TDBGridRowSettingsArray &rules);
    void addRule();
    void deleteRule(int index);
    void moveRule(int index, int target);
    QString getRuleSummary(int index) const;
    // A new evaluator for each formula rule, its formula parsed (a parse error
    // is kept: the rule then fails when evaluated).
    void prepareEvaluators();
    std::unique_ptr<TExpressionEvaluator> createEvaluator() const;
    QStringList getRulesSourceText() const;

    // Whether rule i matches the data set's current record (the row shown).
    bool ruleMatches(int index, bool oddRow);
    // The colours of a cell of the current record: rules in order, skipping a
    // rule for a column with its own colour unless it ignores columns; an
    // error in a rule ends the walk with the colours found so far.
    TRowCellColors cellColors(bool oddRow, bool columnHasOwnColor);
    // While a paint pass is open, each formula's sub-queries run once per row.
    void beginPaintPass();
    void endPaintPass();

    // The rules of a list without its own or shared rules.
    static TDBGridRowSettingsArray defaultRules();

private:
    TGConfigurationContainer *m_container;
    TDataSet *m_dataSet;
    TDBGridRowSettingsArray m_rules;
    TValueTest m_valueTest;
    TVariablesHook m_variablesHook;
    TForeignListQuestion m_question;
};
