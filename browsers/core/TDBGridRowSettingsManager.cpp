/*
 * Colours the rows of a grid by an ordered list of rules, each with a row type, a condition and
 * two colours. Rules come from a container, a file or a caller's array and are written back only
 * when storeRules or saveToFile is called. Formula conditions need an evaluator, which
 * prepareEvaluators builds from the data set's fields; it has to run after the rules change and
 * before painting. While painting, cellColors asks ruleMatches rule by rule and merges the colours
 * of those that match.
 */
#include "TDBGridRowSettingsManager.h"

#include "GTranslate.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <algorithm>

namespace {

// A missing entry gives the neutral value: -1 for no colour, 0 for all rows and for no condition.
// The clamp keeps the types within the names that getRulesSourceText indexes by them; a stored
// rowtype of 7 is read as 2, even rows.
TDBGridRowSettingsRec readRule(const TGConfigurationContainer &c)
{
    TDBGridRowSettingsRec r;
    r.description = c.currentGetStringDefault(QStringLiteral("description"), QString());
    r.ignorecolumns = c.currentGetBooleanDefault(QStringLiteral("ignorecolumns"), false);
    r.backgroundcolor = c.currentGetIntegerDefault(QStringLiteral("background"), -1);
    r.textcolor = c.currentGetIntegerDefault(QStringLiteral("textcolor"), -1);
    r.rowtype = TDBGridRowType(std::clamp(c.currentGetIntegerDefault(QStringLiteral("rowtype"), 0), 0, 2));
    r.conditiontype =
        TDBGridConditionType(std::clamp(c.currentGetIntegerDefault(QStringLiteral("conditiontype"), 0), 0, 2));
    r.fieldname = c.currentGetStringDefault(QStringLiteral("fieldname"), QString());
    r.values = c.currentGetStringDefault(QStringLiteral("values"), QString());
    r.formulastr = c.currentGetStringDefault(QStringLiteral("formula"), QString());
    return r;
}

// Keys and defaults must stay equal to those in readRule, because an entry left out reads back as
// the default given there.
void writeRule(TGConfigurationContainer &c, const TDBGridRowSettingsRec &r)
{
    c.currentSetStringDefault(QStringLiteral("description"), r.description, QString());
    c.currentSetBooleanDefault(QStringLiteral("ignorecolumns"), r.ignorecolumns, false);
    c.currentSetIntegerDefault(QStringLiteral("background"), r.backgroundcolor, -1);
    c.currentSetIntegerDefault(QStringLiteral("textcolor"), r.textcolor, -1);
    c.currentSetIntegerDefault(QStringLiteral("rowtype"), r.rowtype, 0);
    c.currentSetIntegerDefault(QStringLiteral("conditiontype"), r.conditiontype, 0);
    c.currentSetStringDefault(QStringLiteral("fieldname"), r.fieldname, QString());
    c.currentSetStringDefault(QStringLiteral("values"), r.values, QString());
    c.currentSetStringDefault(QStringLiteral("formula"), r.formulastr, QString());
}

// A colour number as the platform's colour-to-text conversion writes it.
QString colorText(qint32 colour)
{
    // Red is the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    static const std::pair<qint32, const char *> names[] = {
        {0x000000, "clBlack"},  {0x000080, "clMaroon"}, {0x008000, "clGreen"}, {0x008080, "clOlive"},
        {0x800000, "clNavy"},   {0x800080, "clPurple"}, {0x808000, "clTeal"},  {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"}, {0x0000FF, "clRed"},    {0x00FF00, "clLime"},  {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},   {0xFF00FF, "clFuchsia"}, {0xFFFF00, "clAqua"}, {0xFFFFFF, "clWhite"},
    };
    for (const auto &[value, name] : names)
        if (value == colour)
            return QLatin1String(name);
    // Other colours become eight upper-case hexadecimal digits after a dollar sign: 0xE1E1E1 gives
    // $00E1E1E1.
    return QStringLiteral("$%1").arg(quint32(colour), 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Without a container the list starts empty. The data set is kept as a plain pointer and read
// whenever rules are tested, so it must live as long as they are.
TDBGridRowSettingsManager::TDBGridRowSettingsManager(TGConfigurationContainer *container, TDataSet *dataSet)
    : m_container(container), m_dataSet(dataSet)
{
    if (container)
        loadRules(*container);
}

TDBGridRowSettingsManager::~TDBGridRowSettingsManager() = default;

TDBGridRowSettingsArray TDBGridRowSettingsManager::defaultRules()
{
    TDBGridRowSettingsRec r;
    r.description = QStringLiteral("Sudé řádky");
    r.backgroundcolor = 0xE1E1E1;
    r.rowtype = rrtEVEN;
    return {r};
}

void TDBGridRowSettingsManager::clearRules()
{
    m_rules.clear();
}

void TDBGridRowSettingsManager::loadRules(const TGConfigurationContainer &container)
{
    clearRules();
    std::vector<std::pair<int, const TGConfigurationContainer *>> numbered;
    for (int i = 0; i < container.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *e = container.currentGetElement(i);
        bool ok = false;
        // Only containers named by a whole number are rules; other elements are passed over.
        const int n = container.currentGetNameOfElement(i).toInt(&ok);
        if (e->isContainer() && ok)
            numbered.emplace_back(n, e);
    }
    // Sorting by number rather than by text puts "10" behind "2". The order matters, since later
    // rules override earlier ones in cellColors.
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[n, e] : numbered)
        m_rules.push_back(readRule(*e));
}

void TDBGridRowSettingsManager::storeRules(TGConfigurationContainer &container) const
{
    // Empties the whole container first, so it must hold nothing but rules. The rules are numbered
    // anew from 0, which closes the gaps left by deleted ones.
    container.currentClear();
    for (size_t i = 0; i < m_rules.size(); ++i) {
        auto c = TGConfigurationContainer::Create();
        writeRule(*c, m_rules[i]);
        container.currentAddItem(QString::number(i), std::move(c));
    }
}

void TDBGridRowSettingsManager::saveToFile(const QString &fileName, const QString &browserName) const
{
    TGConfigurationContainer file;
    file.currentSetStringDefault(QStringLiteral("browsername"), browserName, QString());
    // The rules get a container of their own within the file, because storeRules clears what it is
    // given and would otherwise remove browsername.
    file.currentAddItem(QStringLiteral("rowsettings"), TGConfigurationContainer::Create());
    storeRules(*file.currentFindElement(QStringLiteral("rowsettings")));
    file.saveToFile(fileName);
}

// Returns false only when the user declines to load the rules of another list; the present rules
// then stay. With an empty browserName or no question callback the rules are loaded unasked. A
// file without a rowsettings container counts as loaded and leaves no rules.
bool TDBGridRowSettingsManager::loadFromFile(const QString &fileName, const QString &browserName)
{
    TGConfigurationContainer file;
    file.loadFromFile(fileName);
    const QString stored = file.currentGetStringDefault(QStringLiteral("browsername"), QString());
    if (!browserName.isEmpty() && browserName != stored && m_question
        && !m_question(QStringLiteral("Nastavení nepatří k aktuálnímu seznamu. Je pravděpodobné, že nebude fungovat "
                                      "správně. Přejete si pokračovat?")))
        return false;
    const TGConfigurationContainer *rules = file.currentFindElement(QStringLiteral("rowsettings"));
    if (rules && rules->isContainer())
        loadRules(*rules);
    else
        clearRules();
    return true;
}

void TDBGridRowSettingsManager::setRules(const TDBGridRowSettingsArray &rules)
{
    clearRules();
    appendRules(rules);
}

void TDBGridRowSettingsManager::appendRules(const TDBGridRowSettingsArray &rules)
{
    for (TDBGridRowSettingsRec r : rules) {
        // A copied rule shares its evaluator with the source, and that one may be bound to another
        // data set. The rule therefore has none until prepareEvaluators runs.
        r.evaluator.reset();
        m_rules.push_back(std::move(r));
    }
}

void TDBGridRowSettingsManager::addRule()
{
    TDBGridRowSettingsRec r;
    r.description = gtr("Nové nastavení");
    m_rules.push_back(r);
}

void TDBGridRowSettingsManager::deleteRule(int index)
{
    if (index < 0 || index >= getRuleCount())
        return;
    m_rules.erase(m_rules.begin() + index);
}

// The target is the place in the finished list. Moving 0 to 2 in A, B, C, D first leaves B, C, D
// and then gives B, C, A, D. A target past the end means the last place; an invalid index changes
// nothing.
void TDBGridRowSettingsManager::moveRule(int index, int target)
{
    if (index < 0 || index >= getRuleCount())
        return;
    target = std::clamp(target, 0, getRuleCount() - 1);
    TDBGridRowSettingsRec r = std::move(m_rules[size_t(index)]);
    m_rules.erase(m_rules.begin() + index);
    m_rules.insert(m_rules.begin() + target, std::move(r));
}

// A rule for all rows without a condition gives an empty text. For all rows with the values "1;2"
// on a field captioned Stav it gives "Stav = [1;2]".
QString TDBGridRowSettingsManager::getRuleSummary(int index) const
{
    const TDBGridRowSettingsRec &r = rule(index);
    QString text;
    if (r.rowtype == rrtODD)
        text = gtr("Liché řádky");
    else if (r.rowtype == rrtEVEN)
        text = gtr("Sudé řádky");
    if (r.conditiontype == rctVALUES) {
        // The field by its caption, as the grid's columns name it.
        const TField *field = m_dataSet ? m_dataSet->findField(r.fieldname) : nullptr;
        text += (field ? field->displayLabel() : r.fieldname) + QStringLiteral(" = [") + r.values + u']';
    }
    else if (r.conditiontype == rctFORMULA)
        text += r.formulastr;
    return text;
}

// Each field becomes a variable with its name, its caption and the field itself, so the evaluator
// depends on the fields the data set has now. The date in "today" is fixed here and stays until
// the evaluators are prepared again. The hook comes last, when these variables already exist.
std::unique_ptr<TExpressionEvaluator> TDBGridRowSettingsManager::createEvaluator() const
{
    auto e = std::make_unique<TExpressionEvaluator>();
    if (m_dataSet) {
        e->setConnection(m_dataSet->connection());
        for (int i = 0; i < m_dataSet->fieldCount(); ++i) {
            const TField *f = m_dataSet->field(i);
            e->addVariable(f->fieldName(), f->displayLabel(), QVariant(), f);
        }
    }
    e->addVariable(QStringLiteral("today"), gtr("Aktuální datum"), dateTimeToQDateTime(Date()));
    if (m_variablesHook)
        m_variablesHook(*e);
    return e;
}

void TDBGridRowSettingsManager::prepareEvaluators()
{
    for (auto &r : m_rules) {
        r.evaluator.reset();
        if (r.conditiontype != rctFORMULA)
            continue;
        r.evaluator = createEvaluator();
        // A formula that is refused does not keep the other rules from being prepared. Its
        // evaluator stays assigned, so ruleMatches goes on to evaluate it.
        try {
            r.evaluator->setExpression(r.formulastr);
        } catch (const TGException &) {
        }
    }
}

QStringList TDBGridRowSettingsManager::getRulesSourceText() const
{
    QStringList lines;
    // An empty list gives no text at all, as the array bounds would otherwise read 0..-1. Two
    // rules give array[0..1], with a comma after the first only.
    if (m_rules.empty())
        return lines;
    lines << QStringLiteral("const")
          << QStringLiteral("   NewDBGridRowSet : array[0..%1] of TDBGridRowSettingsRec =").arg(m_rules.size() - 1)
          << QStringLiteral("   (");
    // Indexed by the numeric values of the two types, so the order here must follow theirs.
    static const char *const rowTypes[] = {"rrtALL", "rrtODD", "rrtEVEN"};
    static const char *const conditionTypes[] = {"rctNONE", "rctVALUES", "rctFORMULA"};
    for (size_t i = 0; i < m_rules.size(); ++i) {
        const TDBGridRowSettingsRec &r = m_rules[i];
        auto colour = [](qint32 c) { return c < 0 ? QStringLiteral("-1") : colorText(c); };
        QString line = QStringLiteral("      (description:'") + r.description + QStringLiteral("'; ")
            + QStringLiteral(" backgroundcolor:") + colour(r.backgroundcolor) + QStringLiteral("; ")
            + QStringLiteral(" textcolor:") + colour(r.textcolor) + QStringLiteral("; ")
            + QStringLiteral("rowtype:") + QLatin1String(rowTypes[r.rowtype]) + QStringLiteral("; ")
            + QStringLiteral("conditiontype:") + QLatin1String(conditionTypes[r.conditiontype]) + QStringLiteral("; ")
            + QStringLiteral("fieldname:'") + r.fieldname + QStringLiteral("'; ")
            + QStringLiteral("values:'") + r.values + QStringLiteral("'; ")
            + QStringLiteral("formulastr:'") + r.formulastr + QStringLiteral("'; ")
            + (r.ignorecolumns ? QStringLiteral("ignorecolumns:true)") : QStringLiteral("ignorecolumns:false)"));
        if (i + 1 < m_rules.size())
            line += u',';
        lines << line;
    }
    lines << QStringLiteral("   );");
    return lines;
}

bool TDBGridRowSettingsManager::ruleMatches(int index, bool oddRow)
{
    TDBGridRowSettingsRec &r = m_rules.at(size_t(index));
    // The row type is tested first, which spares the field and formula work on rows the rule does
    // not cover.
    if ((r.rowtype == rrtODD && !oddRow) || (r.rowtype == rrtEVEN && oddRow))
        return false;
    switch (r.conditiontype) {
    case rctNONE:
        return true;
    case rctVALUES:
        try {
            if (!m_dataSet)
                return false;
            const TField &f = m_dataSet->fieldByName(r.fieldname);
            // "!NULL" matches a field that has a value. Any other text, and "!NULL" on a null
            // field, goes to the value test callback; without one the rule does not match.
            if (r.values.compare(QLatin1String("!NULL"), Qt::CaseInsensitive) == 0 && !f.isNull())
                return true;
            return m_valueTest && m_valueTest(f, r.values);
        } catch (const TGException &) {
            return false;
        }
    case rctFORMULA:
        // The formula rule has not been prepared. In cellColors this exception ends the evaluation
        // of the cell.
        if (!r.evaluator)
            throw TEvaluatorException(QStringLiteral("Není zadán správný vzorec"), 0);
        return r.evaluator->evaluateAsBoolean();
    }
    return false;
}

// Every matching rule counts, and background and text are merged separately. If the first rule
// sets background 0xE1E1E1 and the second only text 0x0000FF, the cell gets both; a third with a
// background replaces the first one's. An exception stops the loop, so the colours found so far
// are kept and later rules are not asked.
TRowCellColors TDBGridRowSettingsManager::cellColors(bool oddRow, bool columnHasOwnColor)
{
    TRowCellColors colors;
    try {
        for (int i = 0; i < getRuleCount(); ++i) {
            const TDBGridRowSettingsRec &r = m_rules[size_t(i)];
            // A column's own colour wins over a rule unless the rule has ignorecolumns set.
            if (columnHasOwnColor && !r.ignorecolumns)
                continue;
            if (!ruleMatches(i, oddRow))
                continue;
            // Zero is black and a real colour; only negative values leave the earlier one in
            // place.
            if (r.backgroundcolor >= 0)
                colors.background = r.backgroundcolor;
            if (r.textcolor >= 0)
                colors.text = r.textcolor;
        }
    } catch (const std::exception &) {
    }
    return colors;
}

// Pairs with endPaintPass around the painting. Calling prepareEvaluators between the two would
// bring in new evaluators that have had no beginPass.
void TDBGridRowSettingsManager::beginPaintPass()
{
    for (auto &r : m_rules)
        if (r.evaluator)
            r.evaluator->beginPass();
}

void TDBGridRowSettingsManager::endPaintPass()
{
    for (auto &r : m_rules)
        if (r.evaluator)
            r.evaluator->endPass();
}
