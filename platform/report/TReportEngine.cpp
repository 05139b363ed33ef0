/*
 * Turns a report template and its data sources into prepared pages. prepare() sorts the bands into
 * runs and pairs group headers with footers, then opens the queries, starts the script, binds the
 * expressions, collects the chart data and lays out the pages; the order counts, because names are
 * resolved against the sources and the script, and charts are evaluated through bound expressions.
 * printBand() is the centre of the layout: prepareBand() runs the events and evaluates the
 * contents, then the band is placed whole, moved on or split. The position on the page lives in
 * State, which these methods share, while ObjectRun and BandRun keep what was bound and last
 * printed.
 */
#include "TReportEngine.h"

#include "CzechOrderKey.h"
#include "ReportErrorText.h"
#include "ReportScriptBinding.h"
#include "ReportUnits.h"
#include "ScriptNodes.h"
#include "ScriptRuntime.h"
#include "ScriptSignature.h"
#include "TDataSet.h"
#include "TDbTypes.h"
#include "TReportRenderer.h"
#include "TScriptEngine.h"
#include "TScriptObject.h"
#include "TScriptUnit.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <algorithm>

namespace {

// A group goes on while its value stays the same as the rows were ordered:
// a text in its compared form (composed letters, no blanks at the end).
bool sameGroupValue(const TScriptValue &a, const TScriptValue &b)
{
    if (a.isString() && b.isString())
        return czechComparedForm(a.toString()) == czechComparedForm(b.toString());
    return a == b;
}

// While a report runs, its script reads the data sets it reaches as the user
// may read them, and only reads them: the fields he may not read are concealed
// (they read as NULL, to lookups, locates and filters too), and the data sets
// are read-only, whoever the user is. A data set the report borrows (a list's)
// gets its concealment, its filter, its writability and its fields' labels,
// visibility, read-only and required marks back when the report ends, so
// nothing the script asked of it outlives the report.
class ScriptReadLimit {
public:
    ScriptReadLimit() = default;
    ScriptReadLimit(const ScriptReadLimit &) = delete;
    ScriptReadLimit &operator=(const ScriptReadLimit &) = delete;
    // Call it on an open data set, because the rights are asked and the marks recorded field by
    // field. The record must be taken before the limits are set, or the destructor would put the
    // report's own limits back.
    void limit(TDataSet &dataSet, const TFieldReadRight &readable)
    {
        // Starting from the fields concealed already, the report can add to them but does not
        // reveal one.
        QSet<QString> names = dataSet.concealedFields();
        if (readable)
            for (int i = 0; i < dataSet.fieldCount(); ++i)
                if (!readable(*dataSet.field(i)))
                    names.insert(dataSet.field(i)->fieldName());
        // A row the list was editing is posted first, as walking the rows would.
        dataSet.checkBrowseMode();
        m_kept.push_back(
            {&dataSet, dataSet.concealedFields(), dataSet.filter(), dataSet.filtered(), dataSet.readOnly(), {}});
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            const TField &f = *dataSet.field(i);
            m_kept.back().fields.push_back({f.fieldName(), f.displayLabel(), f.visible(), f.readOnly(), f.required()});
        }
        dataSet.setConcealedFields(names);
        dataSet.setReadOnly(true);
    }
    // Runs however prepare() is left. The filter and the concealment come last, inside the try, so
    // the marks are back even when one of them fails; an exception leaving a destructor would end
    // the program.
    ~ScriptReadLimit()
    {
        // Backwards, because two sources may stand on one data set, which is then recorded twice.
        // The second record already holds readOnly = true, the first the value from before the
        // report, so the first must be applied last.
        for (auto k = m_kept.rbegin(); k != m_kept.rend(); ++k) {
            if (!k->dataSet)
                continue;
            k->dataSet->setReadOnly(k->readOnly);
            // By name: a script that closed and opened the data set may have
            // made its fields anew.
            for (const FieldLook &look : k->fields)
                if (TField *f = k->dataSet->findField(look.name)) {
                    f->setDisplayLabel(look.displayLabel);
                    f->setVisible(look.visible);
                    f->setReadOnly(look.readOnly);
                    f->setRequired(look.required);
                }
            try {
                if (k->dataSet->filter() != k->filter)
                    k->dataSet->setFilter(k->filter);
                k->dataSet->setConcealedFields(k->concealed);
                k->dataSet->setFiltered(k->filtered);
            } catch (const TGException &) {
                // The rows stay as the report left them; the data set is whole.
            }
        }
    }

private:
    // What a script may change of a field beside its value.
    struct FieldLook {
        QString name;
        QString displayLabel;
        bool visible = true;
        bool readOnly = false;
        bool required = false;
    };
    struct Kept {
        // Turns null when the data set is deleted, which the destructor checks.
        QPointer<TDataSet> dataSet;
        QSet<QString> concealed;
        QString filter;
        bool filtered = false;
        bool readOnly = false;
        std::vector<FieldLook> fields;
    };
    std::vector<Kept> m_kept;
};

QString trEngine(const char *text)
{
    return QCoreApplication::translate("TReportEngine", text);
}

// Letters are meant in the Unicode sense, so "Částka" passes; "2x", "PAGE#" and a category heading
// such as " APP" do not. startScript() publishes a band, object, source or variable by name only
// when its name passes here.
bool isIdentifier(const QString &name)
{
    if (name.isEmpty() || !(name.at(0).isLetter() || name.at(0) == u'_'))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What TOTALPAGES# prints while the pages are made; the number replaces it
// once every page is prepared. A character of the private use area: no text
// of the data holds it.
constexpr QChar kTotalPagesMark = QChar(0xF8FF);

// The number of pages in place of the mark in every text of the report.
void fillTotalPages(TPreparedReport &report)
{
    // The page count is final only after the last page has been laid out, so prepare() calls this
    // at its end.
    const QString total = QString::number(report.pageCount());
    for (TPreparedPage &page : report.pages) {
        if (!page.texts.contains(kTotalPagesMark))
            continue;
        QString texts;
        texts.reserve(page.texts.size());
        // The mark is one character and the number may be longer, so the offsets of the texts that
        // follow shift. With 12 pages "Strana 1 z " and the mark grow from 12 to 13 characters,
        // and the next item starts one further on. The buffer is therefore rebuilt in item order
        // and each item gets its new start and length.
        for (TPreparedItem &item : page.items) {
            QString text = page.text(item);
            text.replace(kTotalPagesMark, total);
            item.textStart = quint32(texts.size());
            item.textLength = quint32(text.size());
            texts += text;
        }
        page.texts = std::move(texts);
    }
}

} // namespace

// One template object during a run: the expressions bound from it, the content of its current
// print, and the style and picture it used last, so that repeated rows need not search the
// report's tables.
struct TReportEngine::ObjectRun {
    TReportObject *object = nullptr;
    QString source; // the text the template was made from
    std::unique_ptr<TReportTextTemplate> text;
    std::shared_ptr<TReportExpression> expression;
    // Label and value expression of the chart's series that have a data set, in series order; the
    // label is null where the series has none.
    std::vector<std::pair<std::shared_ptr<TReportExpression>, std::shared_ptr<TReportExpression>>> series;
    // Passed to the object's event procedure as its sender.
    TScriptValue handle;
    // The content of the current print.
    QString shown;
    // A memo's font, made smaller for a text that would not fit (shrinkToFit).
    TReportFont font;
    bool checked = false;
    // The height this print takes: that of the template, or more for a stretching text.
    double height = 0;
    // The style of the last print, used again while the object stays the same.
    TPreparedStyle style;
    // -1 until the first print; then an index into the styles of the prepared report.
    int styleIndex = -1;
    // The picture of the last print and where the report keeps it.
    QByteArray picture;
    int pictureIndex = -1;
};

// One band during a run, with its bound objects. Aggregates and data groups point at these, so
// they are held by unique_ptr and stay where they are while the list grows.
struct TReportEngine::BandRun {
    TReportBand *band = nullptr;
    std::vector<ObjectRun> objects;
    // Set for group headers only, by bindAll().
    std::shared_ptr<TReportExpression> condition;
    TScriptValue lastValue;
    // Null for a data band without a data set name, which runPage() prints once.
    TReportDataSource *source = nullptr;
    std::vector<TReportAggregate *> feeds; // totals over this data band
    TScriptValue handle;
    // Set by the last prepareBand(); printBand() places the band by it.
    double height = 0;
};

// A template page with its bands sorted by what they are for. The plain pointers refer to entries
// of bands, which owns them.
struct TReportEngine::PageRun {
    TReportPage *page = nullptr;
    std::vector<std::unique_ptr<BandRun>> bands;
    BandRun *title = nullptr, *summary = nullptr, *pageHeader = nullptr, *pageFooter = nullptr,
            *columnHeader = nullptr;
    struct DataGroup {
        BandRun *data = nullptr;
        std::vector<BandRun *> headers; // outer first
        std::vector<BandRun *> footers; // per header level; none where a group has no footer
    };
    std::vector<DataGroup> data;
};

// Where the layout stands. Lengths are report units counted from the top and left margins;
// emitObject() adds the margins.
struct TReportEngine::State {
    int pageNo = 0;
    // The row number within the current data band, from 1; 0 while no row has been counted. LINE#
    // and the error messages read it.
    int line = 0;
    // Rows printed in the whole run, reported to the pulse; unlike line it does not start again
    // with each data band.
    int rows = 0;
    double y = 0;
    // Where the columns of this page begin: under the page header, or under the report title.
    double columnTop = 0;
    // The lowest point the columns of this page have reached; page-wide bands that follow go below
    // it.
    double maxY = 0;
    int column = 0;
    // True while the column holds nothing but headers. A band that does not fit such a column is
    // not moved on, since the next one would offer no more room and the breaks would not end.
    bool columnEmpty = true;
    // While the page footer prints, bandLimit() must not keep the footer's room free, or the
    // footer would have no place of its own.
    bool inFooter = false;
    // Taken once in prepare(), so that DATE and TIME are the same on the first and the last page.
    TDateTime date = 0, time = 0;
};

// The engine works on its own copy of the template, so what a script changes in bands and objects
// does not reach the caller's report.
TReportEngine::TReportEngine(const TBandReport &report)
    : m_report(std::make_unique<TBandReport>(report)), m_fs(TScriptFormatSettings::defaults())
{
    ReportScript::registerClasses();
    m_unit = &TScriptUnit::global();
}

TReportEngine::~TReportEngine()
{
    // Cleared first, so that requestStop() no longer finds a script that is about to be destroyed.
    m_runningScript.store(nullptr);
    m_pageRuns.clear(); // script handles go before the engine that owns them
    m_script.reset();
}

// The source is not owned; it must live as long as the engine uses it, because bound expressions
// keep pointers to it.
void TReportEngine::addDataSource(TReportDataSource *source)
{
    m_sources.push_back(source);
}

void TReportEngine::setPicture(const QString &name, const QByteArray &data)
{
    // The key is folded the same way as the picture's source in emitObject(), so the name matches
    // without regard to case.
    m_pictures.insert(name.toCaseFolded(), data);
}

void TReportEngine::setConnection(TConnection *connection)
{
    m_connection = connection;
}

void TReportEngine::setFieldReadRight(TFieldReadRight readable)
{
    m_readRight = std::move(readable);
}

void TReportEngine::setScriptUnit(TScriptUnit *unit)
{
    m_unit = unit ? unit : &TScriptUnit::global();
}

void TReportEngine::setFormatSettings(const TScriptFormatSettings &fs)
{
    m_fs = fs;
}

QString TReportEngine::cancelledMessage()
{
    return trEngine("Příprava sestavy byla přerušena.");
}

TReportDataSource *TReportEngine::findSource(const QString &name) const
{
    // The first source of a name wins. openQueries() appends its sources at the end, so one added
    // by the caller hides a query of the same name.
    for (TReportDataSource *s : m_sources)
        if (sameName(s->name(), name))
            return s;
    return nullptr;
}

// ---- names ----------------------------------------------------------------

TValueGetter TReportEngine::field(const QString &dataSet, const QString &fieldName)
{
    // An empty getter says that the name is unknown. A getter keeps the source and the field index
    // and reads the current row at each call, so one binding serves the whole walk through the
    // rows.
    TReportDataSource *source = findSource(dataSet);
    if (!source)
        return {};
    const int index = source->fieldIndex(fieldName);
    if (index < 0)
        return {};
    return [source, index] { return source->value(index); };
}

TTextGetter TReportEngine::fieldText(const QString &dataSet, const QString &fieldName)
{
    // Empty both for an unknown field and for a field without a form of its own.
    TReportDataSource *source = findSource(dataSet);
    const int index = source ? source->fieldIndex(fieldName) : -1;
    return index < 0 ? TTextGetter() : source->fieldText(index);
}

TValueForm TReportEngine::fieldForm(const QString &dataSet, const QString &fieldName)
{
    TReportDataSource *source = findSource(dataSet);
    const int index = source ? source->fieldIndex(fieldName) : -1;
    return index < 0 ? TValueForm() : source->fieldForm(index);
}

// The order of the search decides which meaning wins: the built-in names, then the report's
// variables, the script's variables and last the constants. A report variable called DATE is
// therefore not reached from an expression. The getters read the state when they are called, not
// when they are bound, which lets one bound expression print a new page number on each page.
TValueGetter TReportEngine::variable(const QString &name)
{
    const QString key = name.toUpper();
    if (key == QLatin1String("PAGE#") || key == QLatin1String("PAGE"))
        return [this] { return TScriptValue(m_state->pageNo); };
    if (key == QLatin1String("LINE#") || key == QLatin1String("LINE"))
        return [this] { return TScriptValue(m_state->line); };
    // The number of pages, known once they are all made: the texts that print it
    // get it then ("Strana 2 z 5").
    if (key == QLatin1String("TOTALPAGES#") || key == QLatin1String("TOTALPAGES"))
        return [] { return TScriptValue(QString(kTotalPagesMark)); };
    if (key == QLatin1String("DATE"))
        return [this] { return TScriptValue::dateTime(m_state->date); };
    if (key == QLatin1String("TIME"))
        return [this] { return TScriptValue::dateTime(m_state->time); };
    if (const TReportVariable *v = m_report->findVariable(name)) {
        // The name is kept rather than a pointer into the vector, which would dangle when the
        // vector grows. If the variable is gone by the time of the call, the getter gives an empty
        // value.
        const QString varName = v->name;
        return [this, varName] {
            const TReportVariable *var = m_report->findVariable(varName);
            return var ? variableValue(*var) : TScriptValue();
        };
    }
    if (m_script) {
        if (TScriptUnit::Variable *published = m_script->unit().findVariable(name))
            return [published] { return published->value; };
    }
    // The constants scripts know (ffFixed for FloatToStrF, mrOk, MaxInt) mean
    // the same in an expression.
    const TScriptUnit &unit = m_script ? m_script->unit() : *m_unit;
    if (const TScriptUnit::Constant *constant = unit.findConstant(name)) {
        const TScriptValue value = constant->value;
        return [value] { return value; };
    }
    return {};
}

// Evaluates a report variable, whose value is itself an expression. The parsed form is cached
// under the folded name and parsed again when the text has changed; a blank text gives an empty
// string, not null.
TScriptValue TReportEngine::variableValue(const TReportVariable &variable)
{
    if (variable.value.trimmed().isEmpty())
        return TScriptValue(QString());
    const QString key = variable.name.toCaseFolded();
    auto it = m_variableExpressions.find(key);
    if (it == m_variableExpressions.end() || it.value()->text() != variable.value) {
        std::shared_ptr<TReportExpression> e;
        try {
            e = TReportExpression::parse(variable.value);
        } catch (const TReportExpressionError &error) {
            throw EReportError(trEngine("Chybná hodnota proměnné %1: %2").arg(variable.name, error.message()));
        }
        it = m_variableExpressions.insert(key, e);
        e->bind(*this);
    }
    // A variable that leads back to itself, directly or through others, comes here again from
    // evaluate(). Depths 0 to 32 are let in, so the 34th nested evaluation ends in the error
    // instead of exhausting the stack.
    if (m_variableDepth > 32)
        throw EReportError(trEngine("Proměnná %1 odkazuje sama na sebe.").arg(variable.name));
    ++m_variableDepth;
    // Lowers the depth on the way out even when evaluate() throws; otherwise later variables would
    // start from a depth that is too high.
    struct Leave {
        int &d;
        ~Leave() { --d; }
    } leave{m_variableDepth};
    return it.value()->evaluate();
}

// A routine of the compiled script hides a unit function of the same name. An empty result means
// that no function of that name takes this number of arguments: with three parameters, one of them
// required, calls with 1 to 3 arguments are accepted, calls with 0 or 4 are not.
TFunctionCall TReportEngine::function(const QString &name, int argumentCount)
{
    if (m_script && m_script->compiled() && m_script->hasRoutine(name)) {
        TScriptEngine *engine = m_script.get();
        return [engine, name](std::vector<TScriptValue> &args) { return engine->call(name, args); };
    }
    const TScriptUnit &unit = m_script ? m_script->unit() : *m_unit;
    const TScriptUnit::Function *fn = unit.findFunction(name);
    if (!fn || !fn->signature)
        return {};
    const kvorix::script::ScriptSignature &sig = *fn->signature;
    if (argumentCount < sig.requiredCount() || argumentCount > int(sig.params.size()))
        return {};
    TScriptEngine *engine = m_script.get();
    const TScriptFormatSettings *fs = &m_fs;
    return [fn, engine, fs](std::vector<TScriptValue> &args) {
        const auto &params = fn->signature->params;
        // One value per parameter, so the handler finds those left out too: with three parameters
        // and one argument, the second and third come from their defaults.
        std::vector<TScriptValue> values(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const TScriptValue &given = i < args.size() ? args[i] : params[i].defaultValue;
            // A NULL field passed where a text, number or date is wanted makes
            // the call's value NULL (an empty cell), not a conversion error.
            if (given.isNull() && params[i].type->kind != kvorix::script::TypeKind::Variant)
                return TScriptValue::null();
            // Converted to the parameter's type with the report's format settings, as the result
            // is below.
            values[i] = kvorix::script::publicValue(kvorix::script::slotValueOf(given, params[i].type, *fs),
                                                    params[i].type);
        }
        TScriptCall call(engine, fn->name, values.data(), int(values.size()));
        const TScriptValue result = fn->handler(call);
        const auto *type = fn->signature->result;
        if (type->kind == kvorix::script::TypeKind::Void)
            return TScriptValue();
        return kvorix::script::publicValue(kvorix::script::slotValueOf(result, type, *fs), type);
    };
}

// Registers a total while an expression is being bound. Two bands take part: the data band of the
// given name feeds it after each row, and the band being bound owns it and sets it back after
// printing. Null when no data band has that name.
TReportAggregate *TReportEngine::aggregate(TReportAggregate::Function function,
                                           std::shared_ptr<TReportExpression> argument, const QString &bandName)
{
    BandRun *data = nullptr;
    for (const auto &page : m_pageRuns)
        for (const auto &band : page->bands)
            if (band->band->kind == TBandKind::MasterData && sameName(band->band->name, bandName))
                data = band.get();
    if (!data)
        return nullptr;
    // Bound here, so that feedAggregates() can evaluate it for each row.
    if (argument)
        argument->bind(*this);
    auto agg = std::make_unique<TReportAggregate>();
    agg->function = function;
    agg->bandName = bandName;
    agg->argument = std::move(argument);
    // The aggregate is held by unique_ptr, so this address stays valid for the owner list and the
    // data band while m_aggregates grows.
    TReportAggregate *slot = agg.get();
    m_aggregates.push_back(std::move(agg));
    m_aggregateOwners.emplace_back(slot, m_bindingBand);
    data->feeds.push_back(slot);
    return slot;
}

// ---- setting up -------------------------------------------------------------

void TReportEngine::openQueries()
{
    // Runs before the expressions are bound, so that they find the queries by name like any other
    // source.
    for (const TReportQuery &q : m_report->queries) {
        if (!m_connection)
            throw EReportError(trEngine("Sestava %1 nemá databázové spojení pro dotaz %2.").arg(m_report->name, q.name));
        auto query = std::make_unique<TDataSet>(m_connection);
        query->setSQL(q.sql);
        query->setParamCheck(false);
        query->setReadOnly(true);
        try {
            query->open();
        } catch (const TGException &e) {
            throw EReportError(trEngine("Chyba při otevření dotazu %1 sestavy:\r\n%2").arg(q.name, e.message()));
        }
        auto source = std::make_unique<TDataSetReportSource>(*query, q.name);
        // After open(), since the rights are recorded by the fields the query turned out to have.
        source->setReadRight(m_readRight);
        m_sources.push_back(source.get());
        m_ownSources.push_back(std::move(source));
        // The source refers to the data set, so the query must be kept as long as the source.
        m_queries.push_back(std::move(query));
    }
}

void TReportEngine::startScript()
{
    // The script engine is made even for a template without a script, because names and functions
    // in expressions are looked up in its unit. The steps must keep their order: objects, data
    // sets and variables are published before the source is compiled, so that it can name them.
    m_script = std::make_unique<TScriptEngine>(m_unit);
    m_script->formatSettings() = m_fs;
    m_script->setOutsideAccess(m_scriptOutsideAccess);
    // The script's loops pulse too, and a stop asked while it runs ends it at its next step.
    if (m_pulse)
        m_script->setPulse(
            [this] {
                // Tested again at each call, since setPulse() can replace the function after the
                // script was given this lambda.
                if (m_pulse)
                    m_pulse(m_state ? m_state->rows : 0);
            },
            int(qMax<qint64>(1, m_pulseIntervalNs / 1000000)));
    m_runningScript.store(m_script.get());
    if (stopRequested())
        m_script->requestStop();
    for (const auto &page : m_pageRuns)
        for (const auto &band : page->bands) {
            if (isIdentifier(band->band->name))
                m_script->addObject(band->band->name, band->band, ReportScript::bandClass());
            // The handle is made whether or not the name is an identifier, so a band the script
            // cannot call by name can still be the sender of its event.
            band->handle = TScriptValue(TScriptObject::create(band->band, ReportScript::bandClass(), false));
            for (ObjectRun &o : band->objects) {
                const TScriptClass *cls = ReportScript::classOf(*o.object);
                if (isIdentifier(o.object->name))
                    m_script->addObject(o.object->name, o.object, cls);
                o.handle = TScriptValue(TScriptObject::create(o.object, cls, false));
            }
        }
    for (TReportDataSource *source : m_sources)
        if (TDataSet *ds = source->scriptDataSet())
            if (isIdentifier(source->name()))
                m_script->addObject(source->name(), ds);
    // A name the unit already has as a variable is left alone. The value is worked out at this
    // moment, before any page or row: one made from PAGE# or LINE# gives the script 0.
    for (const TReportVariable &v : m_report->variables)
        if (isIdentifier(v.name) && !m_script->unit().findVariable(v.name))
            m_script->addVariable(v.name, QStringLiteral("Variant"), variableValue(v));
    // Without a script nothing is compiled; an event name set on a band or object then ends in the
    // error of callEvent().
    if (!m_report->hasScript())
        return;
    m_script->setSource(m_report->scriptText);
    if (!m_script->compile())
        throw EReportError(trEngine("Chyba ve skriptu sestavy %1: %2 na %3")
                               .arg(m_report->name, m_script->errorMessage(), m_script->errorPosition()));
    try {
        // Runs the main body once, before bindAll(), so texts and conditions it changes in the
        // template are the ones that get bound.
        m_script->execute();
    } catch (const EScriptRuntimeError &e) {
        // A stop ends the script with a runtime error like any other; only the flag tells the two
        // apart.
        if (stopRequested())
            throw EReportCancelled(cancelledMessage());
        throw EReportError(trEngine("Chyba ve skriptu sestavy %1: %2 na %3")
                               .arg(m_report->name, ReportErrorText::inCzech(e.message()), e.position()));
    }
}

QString TReportEngine::recordPlace() const
{
    // Empty until a row has been counted, so errors from setting up name no record; at row 3 it
    // gives ", záznam 3".
    return m_state && m_state->line > 0 ? trEngine(", záznam %1").arg(m_state->line) : QString();
}

// An empty name means that no event is set. A name that is set must exist as a routine of the
// compiled script: a misspelt one stops the report instead of being passed over.
void TReportEngine::callEvent(const QString &procedure, const TScriptValue &sender, const QString &where)
{
    if (procedure.isEmpty() || !m_script)
        return;
    if (!m_script->compiled() || !m_script->hasRoutine(procedure))
        throw EReportError(trEngine("Procedura %1 (%2) ve skriptu sestavy neexistuje.").arg(procedure, where));
    try {
        m_script->call(procedure, {sender});
    } catch (const EScriptRuntimeError &e) {
        if (stopRequested())
            throw EReportCancelled(cancelledMessage());
        throw EReportError(trEngine("Chyba ve skriptu sestavy (%1%2): %3 na %4")
                               .arg(where, recordPlace(), ReportErrorText::inCzech(e.message()), e.position()));
    }
}

// Parses and binds the expressions of one object. bindAll() calls it once for each object;
// prepareBand() calls it again when a script has changed the text, which it finds by comparing the
// object with run.source.
void TReportEngine::bindObject(ObjectRun &run)
{
    TReportObject *o = run.object;
    try {
        switch (o->kind()) {
        case TReportObjectKind::Memo: {
            auto *memo = static_cast<TReportMemo *>(o);
            run.source = memo->text;
            run.text = std::make_unique<TReportTextTemplate>(memo->text, memo->allowExpressions);
            run.text->bind(*this);
            break;
        }
        case TReportObjectKind::Barcode:
            run.source = static_cast<TReportBarcode *>(o)->text;
            run.text = std::make_unique<TReportTextTemplate>(run.source);
            run.text->bind(*this);
            break;
        case TReportObjectKind::RichText:
            run.source = static_cast<TReportRichText *>(o)->text;
            run.text = std::make_unique<TReportTextTemplate>(run.source);
            run.text->bind(*this);
            break;
        case TReportObjectKind::CheckBox: {
            run.source = static_cast<TReportCheckBox *>(o)->expression;
            // Dropped first, so that an expression the script has emptied leaves null, which
            // prints as not checked.
            run.expression.reset();
            if (!run.source.trimmed().isEmpty()) {
                run.expression = TReportExpression::parse(run.source);
                run.expression->bind(*this);
            }
            break;
        }
        case TReportObjectKind::Chart:
            // The pairs are appended, so a chart must be bound once per run; prepareBand() does
            // not bind charts again. Series without a data set are skipped, and collectChartData()
            // has to skip the same ones.
            for (const auto &s : static_cast<TReportChart *>(o)->series) {
                if (s->dataSet.isEmpty())
                    continue;
                if (!findSource(s->dataSet))
                    throw TReportExpressionError(trEngine("Neznámý zdroj dat: %1").arg(s->dataSet), 0);
                auto label = s->labelExpression.isEmpty() ? nullptr : TReportExpression::parse(s->labelExpression);
                auto value = TReportExpression::parse(s->valueExpression);
                if (label)
                    label->bind(*this);
                value->bind(*this);
                run.series.emplace_back(label, value);
            }
            break;
        case TReportObjectKind::Line:
        case TReportObjectKind::Picture: break;
        }
    } catch (const TReportExpressionError &e) {
        QString where = o->name;
        // Column 0 stands for an error without a position, such as an unknown data source, and is
        // left out of the message.
        if (e.column() > 0)
            where += trEngine(", sloupec %1").arg(e.column());
        throw EReportError(trEngine("Chyba ve výrazu objektu %1: %2").arg(where, e.message()));
    }
}

// Binds every band once the sources and the script are there. m_bindingBand tells aggregate()
// which band the totals found on the way belong to, so it must be set before bindObject().
void TReportEngine::bindAll()
{
    for (const auto &page : m_pageRuns)
        for (const auto &band : page->bands) {
            m_bindingBand = band.get();
            for (ObjectRun &o : band->objects)
                bindObject(o);
            const TReportBand &b = *band->band;
            if (b.kind == TBandKind::GroupHeader) {
                try {
                    // A blank condition becomes the constant empty text. Its value does not change
                    // from row to row, so all rows of the data band form one group.
                    band->condition = TReportExpression::parse(b.condition.trimmed().isEmpty()
                                                                   ? QStringLiteral("''")
                                                                   : b.condition);
                    band->condition->bind(*this);
                } catch (const TReportExpressionError &e) {
                    throw EReportError(trEngine("Chyba v podmínce skupiny %1: %2").arg(b.name, e.message()));
                }
            }
            // A band without a data set name keeps a null source and prints once; a name that is
            // set but unknown is an error.
            if (b.kind == TBandKind::MasterData && !b.dataSet.isEmpty()) {
                band->source = findSource(b.dataSet);
                if (!band->source)
                    throw EReportError(trEngine("Band %1: neznámý zdroj dat %2.").arg(b.name, b.dataSet));
            }
        }
    m_bindingBand = nullptr;
}

// Walks the data set of each chart series from the first row to the end and stores its points in
// the template's chart. It runs before the pages, whose data bands start again with first().
void TReportEngine::collectChartData()
{
    for (const auto &page : m_pageRuns)
        for (const auto &band : page->bands)
            for (ObjectRun &o : band->objects) {
                if (o.object->kind() != TReportObjectKind::Chart)
                    continue;
                auto *chart = static_cast<TReportChart *>(o.object);
                // Counts only the series with a data set, as bindObject() stored them. If the
                // second of three series has none, o.series holds two entries and the third series
                // takes entry 1.
                size_t bound = 0;
                for (const auto &s : chart->series) {
                    if (s->dataSet.isEmpty())
                        continue;
                    const auto &[label, value] = o.series[bound++];
                    TReportDataSource *source = findSource(s->dataSet);
                    s->values.clear();
                    s->labels.clear();
                    for (source->first(); !source->eof(); source->next()) {
                        s->values.push_back(value->evaluate().toDouble(&m_fs));
                        s->labels << (label ? reportValueText(label->evaluate(), m_fs) : QString());
                    }
                }
            }
}

// ---- preparing ---------------------------------------------------------------

std::unique_ptr<TPreparedReport> TReportEngine::prepare()
{
    // Each call starts with a new output and a new position. What an earlier run bound is dropped
    // below, because its aggregates and owners point at band runs that are made anew.
    m_out = std::make_unique<TPreparedReport>();
    m_out->name = m_report->name;
    m_clock.start();
    m_nextPulseNs = m_pulseIntervalNs;
    m_state = std::make_unique<State>();
    const TDateTime now = Now();
    // The whole part of a TDateTime is the day and the fraction the time: 45000.75 gives the date
    // 45000 and the time 0.75, which is 18:00.
    m_state->date = TDateTime(qint64(now));
    m_state->time = now - m_state->date;
    m_aggregates.clear();
    m_aggregateOwners.clear();
    m_variableExpressions.clear();
    m_pageRuns.clear();

    for (const auto &page : m_report->pages) {
        auto run = std::make_unique<PageRun>();
        run->page = page.get();
        // Headers wait here until the next data band below them takes them all, outer first by
        // position.
        std::vector<BandRun *> pendingHeaders;
        std::vector<std::vector<BandRun *>> looseFooters; // per data band, in order of position
        std::vector<BandRun *> footers;
        for (TReportBand *band : page->bandsInOrder()) {
            auto br = std::make_unique<BandRun>();
            br->band = band;
            for (const auto &o : band->objects) {
                ObjectRun orun;
                orun.object = o.get();
                br->objects.push_back(std::move(orun));
            }
            // The pointer stays good after the move, since the band run itself does not change its
            // address.
            BandRun *b = br.get();
            run->bands.push_back(std::move(br));
            switch (band->kind) {
            // There is one place for each of these kinds, so of two such bands on a page the later
            // in order is used.
            case TBandKind::ReportTitle: run->title = b; break;
            case TBandKind::ReportSummary: run->summary = b; break;
            case TBandKind::PageHeader: run->pageHeader = b; break;
            case TBandKind::PageFooter: run->pageFooter = b; break;
            case TBandKind::ColumnHeader: run->columnHeader = b; break;
            case TBandKind::GroupHeader: pendingHeaders.push_back(b); break;
            case TBandKind::MasterData:
                run->data.push_back({b, pendingHeaders, {}});
                looseFooters.emplace_back();
                pendingHeaders.clear();
                break;
            case TBandKind::GroupFooter: footers.push_back(b); break;
            }
        }
        // A header names its footer; footers no header names close the groups
        // of the data band above them, innermost first.
        const auto named = [&](const QString &name) -> BandRun * {
            for (BandRun *f : footers)
                if (!name.isEmpty() && sameName(f->band->name, name))
                    return f;
            return nullptr;
        };
        // Footers a header has claimed by name. They are taken out first, so that one footer is
        // not also given to another group by its position.
        std::vector<BandRun *> linked;
        for (const PageRun::DataGroup &g : run->data)
            for (BandRun *h : g.headers)
                if (BandRun *f = named(h->band->footer))
                    linked.push_back(f);
        for (BandRun *f : footers) {
            if (std::find(linked.begin(), linked.end(), f) != linked.end())
                continue;
            // From the last data band upwards, which finds the nearest one at or above the footer.
            // A footer above all data bands closes no group.
            for (size_t d = run->data.size(); d-- > 0;)
                if (run->data[d].data->band->top <= f->band->top) {
                    looseFooters[d].push_back(f);
                    break;
                }
        }
        for (size_t d = 0; d < run->data.size(); ++d) {
            PageRun::DataGroup &g = run->data[d];
            g.footers.assign(g.headers.size(), nullptr);
            size_t loose = 0;
            // From the innermost header outwards. With headers A (outer) and B (inner) and the
            // loose footers F1 above F2, B gets F1 and A gets F2; if B names its own footer, A
            // gets F1. A level with no footer left keeps null.
            for (size_t level = g.headers.size(); level-- > 0;) {
                if (BandRun *f = named(g.headers[level]->band->footer))
                    g.footers[level] = f;
                else if (loose < looseFooters[d].size())
                    g.footers[level] = looseFooters[d][loose++];
            }
        }
        m_pageRuns.push_back(std::move(run));
    }

    // Declared outside the try, so the limits hold until prepare() is left, and are lifted on an
    // error too.
    ScriptReadLimit readLimit;
    try {
        // The queries come before the limits, so their data sets are limited as well, and the
        // limits come before the script, whose main body already reads data.
        openQueries();
        for (TReportDataSource *source : m_sources)
            if (TDataSet *ds = source->scriptDataSet())
                readLimit.limit(*ds, m_readRight);
        startScript();
        bindAll();
        collectChartData();
        for (const auto &page : m_pageRuns)
            runPage(*page);
    } catch (const EReportError &) {
        // Passed on unchanged, since it already carries its message; the handlers below would wrap
        // it a second time.
        throw;
    } catch (const EAbort &) {
        throw;
    } catch (const EScriptRuntimeError &e) {
        if (stopRequested())
            throw EReportCancelled(cancelledMessage());
        throw EReportError(trEngine("Chyba ve skriptu sestavy %1%2: %3 na %4")
                               .arg(m_report->name, recordPlace(), ReportErrorText::inCzech(e.message()), e.position()));
    } catch (const TGException &e) {
        throw EReportError(trEngine("Chyba při přípravě sestavy %1%2:\r\n%3")
                               .arg(m_report->name, recordPlace(), ReportErrorText::inCzech(e.message())));
    }
    // startPage() squeezes the page before the new one, so the last page is left to do here.
    if (!m_out->pages.empty())
        m_out->pages.back().squeeze();
    fillTotalPages(*m_out);
    return std::move(m_out);
}

// The interval is kept in nanoseconds to compare with m_clock: 200 ms become 200000000. A negative
// interval counts as 0, which pulses at each row; startScript() gives the script at least 1 ms.
void TReportEngine::setPulse(std::function<void(int)> pulse, int intervalMs)
{
    m_pulse = std::move(pulse);
    m_pulseIntervalNs = qint64(qMax(0, intervalMs)) * 1000000;
}

void TReportEngine::requestStop()
{
    // Stop first, then the script: startScript publishes the script first, then
    // looks at the stop, so one of the two sees the other.
    m_stop.store(true);
    if (TScriptEngine *script = m_runningScript.load())
        script->requestStop();
}

// Called after each printed row of a data set. The pulse comes before the stop is tested, so a
// stop asked from within the pulse takes effect at this row.
void TReportEngine::checkCancel()
{
    ++m_state->rows;
    if (m_pulse) {
        const qint64 now = m_clock.nsecsElapsed();
        if (now >= m_nextPulseNs) {
            // Counted from now, not from the time that was due, so one slow row is not followed by
            // a burst of pulses.
            m_nextPulseNs = now + m_pulseIntervalNs;
            m_pulse(m_state->rows);
        }
    }
    if (m_stop.load(std::memory_order_relaxed))
        throw EReportCancelled(cancelledMessage());
}

// Lays out one template page as many sheets as its data needs: title, column header, the data
// bands with their groups, then the summary. The first startPage() and the last endPage() frame
// it; those between come from the breaks.
void TReportEngine::runPage(PageRun &page)
{
    startPage(page);
    if (page.title)
        printBand(page, *page.title, true);
    // The title spans the page, so the columns begin below it; without this a second column would
    // start beside the title and print over it.
    m_state->columnTop = m_state->y;
    m_state->column = 0;
    m_state->columnEmpty = true;
    printColumnHeader(page);
    for (PageRun::DataGroup &group : page.data) {
        BandRun &data = *group.data;
        m_state->line = 0;
        // A data band without a data set prints once as row 1; its group headers and footers are
        // not printed.
        if (!data.source) {
            m_state->line = 1;
            printBand(page, data, false);
            continue;
        }
        const size_t levels = group.headers.size();
        std::vector<TScriptValue> last(levels);
        bool firstRow = true;
        int printed = 0;
        for (data.source->first(); !data.source->eof(); data.source->next()) {
            // The outermost level whose value changed; levels means none did. Inner groups start
            // again with an outer one: with region at level 0 and town at level 1, a new region
            // gives 0 and reopens both, a new town gives 1 and reopens the town alone. The first
            // row opens all levels.
            size_t changed = levels;
            std::vector<TScriptValue> values(levels);
            for (size_t i = 0; i < levels; ++i)
                values[i] = group.headers[i]->condition->evaluate();
            if (firstRow) {
                changed = 0;
            } else {
                for (size_t i = 0; i < levels; ++i)
                    if (!sameGroupValue(values[i], last[i])) {
                        changed = i;
                        break;
                    }
            }
            if (!firstRow && changed < levels) {
                // The footers close the group that ended: they stand on its
                // last row, not on the row that opens the next group.
                data.source->prior();
                // Innermost first, down to the level that changed. line still holds the number of
                // the group's last row, as it is raised only further below.
                for (size_t j = levels; j-- > changed;)
                    if (BandRun *footer = group.footers[j]) {
                        printBand(page, *footer, false);
                        // After the footer has printed its totals and before the next group's
                        // first row is fed.
                        resetAggregates(*footer);
                    }
                // Must match the prior() above, or the loop would print the last row of the group
                // again.
                data.source->next();
            }
            // A band set to start a new page does so once a row was printed,
            // and one new page serves the headers and the row that follow.
            bool freshPage = false;
            const auto newPageFor = [&](const BandRun &band) {
                // printed counts rows, not headers, so neither the first group nor the first row
                // leaves an empty page behind.
                if (!band.band->startNewPage || printed == 0 || freshPage)
                    return;
                endPage(page);
                startPage(page);
                m_state->columnTop = m_state->y;
                printColumnHeader(page);
                freshPage = true;
            };
            for (size_t i = changed; i < levels; ++i) {
                newPageFor(*group.headers[i]);
                printBand(page, *group.headers[i], false);
            }
            // The values become the comparison for the next row; they were read while the source
            // stood on this row.
            last = std::move(values);
            firstRow = false;

            // Raised before the band prints, so LINE# shows 1 on the first row.
            ++m_state->line;
            newPageFor(data);
            printBand(page, data, false);
            // Counted once printed: a row moved to the next page counts there.
            feedAggregates(data);
            ++printed;
            checkCancel();
        }
        // After the last row the groups still open are closed, innermost first. An empty data set
        // leaves firstRow true and prints neither headers nor footers.
        if (!firstRow)
            for (size_t j = levels; j-- > 0;)
                if (BandRun *footer = group.footers[j]) {
                    printBand(page, *footer, false);
                    resetAggregates(*footer);
                }
    }
    if (page.summary) {
        // The summary goes below the longest column, not below the one that was filled last.
        m_state->y = qMax(m_state->y, m_state->maxY);
        m_state->column = 0;
        printBand(page, *page.summary, true);
    }
    endPage(page);
}

void TReportEngine::startPage(PageRun &page)
{
    // The page before is complete now, so its spare memory can be released before the next one
    // grows.
    if (!m_out->pages.empty())
        m_out->pages.back().squeeze();
    TPreparedPage out;
    out.widthMm = page.page->sheetWidthMm();
    out.heightMm = page.page->sheetHeightMm();
    m_out->pages.push_back(std::move(out));
    // Raised before the header prints, so the header shows the number of its own page.
    ++m_state->pageNo;
    m_state->y = 0;
    m_state->maxY = 0;
    m_state->column = 0;
    // Printed without the fit check: a header that could break the page would call startPage()
    // from within itself.
    if (page.pageHeader)
        printBand(page, *page.pageHeader, true, false);
    // The columns start under the header, and a page that holds only its header still counts as
    // empty.
    m_state->columnTop = m_state->y;
    m_state->columnEmpty = true;
}

void TReportEngine::endPage(PageRun &page)
{
    if (page.pageFooter) {
        m_state->inFooter = true;
        // Placed from the bottom by the height in the template: with 1000 units to print on and a
        // footer of 50, it starts at 950.
        m_state->y = page.page->printableHeight() - page.pageFooter->band->height;
        m_state->column = 0;
        printBand(page, *page.pageFooter, true, false);
        // Totals used in the page footer therefore cover one page each.
        resetAggregates(*page.pageFooter);
        m_state->inFooter = false;
    }
}

void TReportEngine::printColumnHeader(PageRun &page)
{
    if (page.columnHeader) {
        printBand(page, *page.columnHeader, false, false);
        // printBand() has just marked the column as filled, but a header alone must not count, or
        // a band too tall for the column would be moved on without end.
        m_state->columnEmpty = true;
    }
}

void TReportEngine::nextColumnOrPage(PageRun &page)
{
    // Kept before y goes back to the top, so that the depth of this column is not lost.
    m_state->maxY = qMax(m_state->maxY, m_state->y);
    // With three columns the column goes 0, 1, 2 and then the page changes; a column count below 1
    // is taken as 1.
    if (m_state->column + 1 < qMax(1, page.page->columns)) {
        ++m_state->column;
        m_state->y = m_state->columnTop;
        m_state->columnEmpty = true;
        printColumnHeader(page);
        return;
    }
    endPage(page);
    startPage(page);
    printColumnHeader(page);
}

// Runs the events, evaluates the contents and measures the band; gives its height, or -1 when it
// is not visible. printBand() calls it a second time after moving the band, so event procedures
// can run twice for one printed band.
double TReportEngine::prepareBand(BandRun &run)
{
    TReportBand &band = *run.band;
    callEvent(band.onBeforePrint, run.handle, band.name);
    // The events run before anything is tested or evaluated, so a script can still change the
    // texts, the heights and whether the band or an object shows. They run for hidden objects too,
    // which can make themselves visible there.
    for (ObjectRun &o : run.objects)
        callEvent(o.object->onBeforePrint, o.handle, o.object->name);
    if (!band.visible)
        return -1;
    double height = band.height;
    for (ObjectRun &o : run.objects) {
        TReportObject *obj = o.object;
        if (!obj->visible)
            continue;
        try {
            switch (obj->kind()) {
            case TReportObjectKind::Memo: {
                auto *memo = static_cast<TReportMemo *>(obj);
                // A script may have given the memo another text in its event; the old template
                // would still print the former one.
                if (memo->text != o.source || !o.text)
                    bindObject(o);
                o.shown = o.text->evaluate(m_fs);
                o.font = memo->shrinkToFit ? memo->fittingFont(o.shown) : memo->font;
                o.height = memo->height;
                // The text can only make the memo taller than drawn, and only in a band that
                // stretches; elsewhere the drawn height stays.
                if (band.stretched && memo->stretch)
                    o.height = qMax(memo->height, memo->textHeight(o.shown));
                break;
            }
            case TReportObjectKind::Barcode: {
                auto *barcode = static_cast<TReportBarcode *>(obj);
                if (barcode->text != o.source || !o.text)
                    bindObject(o);
                o.shown = o.text->evaluate(m_fs);
                o.height = obj->height;
                // Said now, with the row it came from, rather than printed as an empty frame.
                const QString error = TReportRenderer::barcodeError(barcode->symbology, o.shown);
                if (!error.isEmpty())
                    throw EReportError(trEngine("Čárový kód %1 (%2) na řádku %3 nelze vytvořit z textu \"%4\": %5")
                                           .arg(obj->name, o.source)
                                           .arg(m_state->line)
                                           .arg(o.shown, error));
                break;
            }
            case TReportObjectKind::RichText: {
                auto *rich = static_cast<TReportRichText *>(obj);
                if (rich->text != o.source || !o.text)
                    bindObject(o);
                QString html;
                const auto &parts = o.text->parts();
                // The literal parts are HTML and go in as they are, while values are escaped, so a
                // less-than sign in the data prints as a character and does not open a tag.
                for (size_t i = 0; i < parts.size(); ++i)
                    html += parts[i].expression ? o.text->valueText(i, m_fs).toHtmlEscaped() : parts[i].literal;
                o.shown = html;
                o.height = obj->height;
                if (band.stretched && rich->stretch) {
                    // The height depends on where the lines wrap, so the document is laid out at
                    // the object's width before it is measured.
                    QTextDocument doc;
                    doc.setHtml(html);
                    doc.setTextWidth(obj->width);
                    o.height = qMax(obj->height, doc.size().height());
                }
                break;
            }
            case TReportObjectKind::CheckBox:
                if (static_cast<TReportCheckBox *>(obj)->expression != o.source)
                    bindObject(o);
                if (o.expression) {
                    const TScriptValue v = o.expression->evaluate();
                    // An empty value counts as not checked and is not converted.
                    o.checked = !v.isEmpty() && v.toBoolean();
                } else {
                    o.checked = false;
                }
                o.height = obj->height;
                break;
            default: o.height = obj->height; break;
            }
        } catch (const EReportError &) {
            throw;
        } catch (const EAbort &) {
            throw;
        } catch (const TGException &e) {
            throw EReportError(trEngine("Chyba při vyhodnocení objektu %1%2:\r\n%3")
                                   .arg(obj->name, recordPlace(), ReportErrorText::inCzech(e.message())));
        }
        // Grows to the lowest bottom of its visible objects and does not shrink: a band of 50 with
        // a memo at 10 whose text needs 70 becomes 80 high, while a text that needs 20 leaves it
        // at 50.
        if (band.stretched)
            height = qMax(height, obj->top + o.height);
    }
    run.height = height;
    return height;
}

// The lowest y a band may reach. With 1000 units to print on and a page footer of 50 this is 950,
// and 1000 while the footer itself prints.
double TReportEngine::bandLimit(const PageRun &page) const
{
    const double footer = page.pageFooter && !m_state->inFooter ? page.pageFooter->band->height : 0;
    return page.page->printableHeight() - footer;
}

// The room a band would find after a break, which tells whether moving it helps. The headers taken
// off must be those breakBefore() prints: page-wide bands get no column header, except the
// summary.
double TReportEngine::freshRoom(const PageRun &page, const BandRun &run, bool pageWide) const
{
    double fresh = bandLimit(page);
    if (page.pageHeader)
        fresh -= page.pageHeader->band->height;
    if (page.columnHeader && (!pageWide || run.band->kind == TBandKind::ReportSummary))
        fresh -= page.columnHeader->band->height;
    return fresh;
}

void TReportEngine::breakBefore(PageRun &page, const BandRun &run, bool pageWide)
{
    // A column band may go on in the next column; a page-wide one needs a new sheet even when
    // columns are free.
    if (!pageWide) {
        nextColumnOrPage(page);
        return;
    }
    endPage(page);
    startPage(page);
    // Totals carried over to a page of their own keep the titles of their columns.
    if (run.band->kind == TBandKind::ReportSummary)
        printColumnHeader(page);
}

// Prints one band at the current position and moves the position below it. pageWide starts at the
// left margin and below all columns; fitCheck is off for page headers, column headers and page
// footers, which have a fixed place and must not cause a break themselves.
void TReportEngine::printBand(PageRun &page, BandRun &run, bool pageWide, bool fitCheck)
{
    const double h = prepareBand(run);
    if (h < 0)
        return;
    // Columns were begun on this page, so the band has to clear the longest one and not just the
    // current one.
    if (pageWide && m_state->column > 0) {
        m_state->y = qMax(m_state->y, m_state->maxY);
        m_state->column = 0;
    }
    const double limit = bandLimit(page);
    if (fitCheck && m_state->y + h > limit + 1e-6 && !m_state->columnEmpty) {
        // A band taller than a whole page starts here and goes on over the next
        // pages; any other band moves to the next column or page.
        if (h <= freshRoom(page, run, pageWide)) {
            breakBefore(page, run, pageWide);
            prepareBand(run); // page numbers and the like for the new place
        }
    }
    // Worked out after a possible break, which changes the column.
    const double x = pageWide ? 0 : m_state->column * page.page->columnWidth();
    // What does not fit is split over pages, whether the band stretches or was
    // drawn taller than the page: nothing is printed over the page footer.
    if (fitCheck && m_state->y + run.height > bandLimit(page) + 1e-6) {
        printSplit(page, run, pageWide);
    } else {
        emitBand(page, run, x, m_state->y);
        m_state->y += run.height;
    }
    // Page header, page footer and summary do not mark the column as filled. The title does, so
    // that a band is not taken to stand on an empty page; runPage() sets the mark back for the
    // columns below it.
    if (!pageWide || run.band->kind == TBandKind::ReportTitle)
        m_state->columnEmpty = false;
    if (m_state->column > 0 || !pageWide)
        m_state->maxY = qMax(m_state->maxY, m_state->y);
}

// Prints a band in pieces over as many columns or pages as it takes. The contents stay as
// prepareBand() left them: the band's events do not run again on the pages that follow. Tops in
// rest are counted from where the band goes on, and consumed is the part of its height left behind
// on earlier pages.
void TReportEngine::printSplit(PageRun &page, BandRun &run, bool pageWide)
{
    std::vector<Piece> rest;
    double consumed = 0;
    const double fresh = freshRoom(page, run, pageWide);
    for (ObjectRun &o : run.objects)
        if (o.object->visible)
            rest.push_back({&o, o.object->top, o.object->kind() == TReportObjectKind::Line ? o.object->height : o.height,
                            o.shown});
    for (;;) {
        const double room = bandLimit(page) - m_state->y;
        std::vector<Piece> now, later;
        // Where the next page takes the band up: at the cut, or higher where an
        // object crossing it goes over whole. What lies below moves down with
        // that object, so no line lands on the one before it.
        double cut = room;
        std::vector<size_t> whole;                        // keep their place below the cut
        std::vector<std::pair<size_t, double>> lineTails; // lines going on, with their bottoms
        // Sorts the pieces: what ends above the limit prints now, what starts below it waits, and
        // what crosses it is cut if it is a line or a stretching text with room for some of its
        // lines, otherwise moved over whole.
        for (Piece &p : rest) {
            const double bottom = p.top + p.height;
            if (bottom <= room + 1e-6) {
                now.push_back(std::move(p));
                continue;
            }
            if (p.top >= room - 1e-6) {
                whole.push_back(later.size());
                later.push_back(std::move(p));
                continue;
            }
            const TReportObject &obj = *p.run->object;
            const auto moveWhole = [&] {
                // One that no page holds is printed as it is on an empty one
                // below; it draws nothing else along.
                if (p.height <= fresh + 1e-6)
                    cut = qMin(cut, p.top);
                whole.push_back(later.size());
                later.push_back(std::move(p));
            };
            if (obj.kind() == TReportObjectKind::Line) {
                // The tail's height depends on the cut, which later objects may still raise, so it
                // is filled in after the loop.
                lineTails.emplace_back(later.size(), bottom);
                later.push_back({p.run, 0, 0, {}});
                p.height = room - p.top;
                now.push_back(std::move(p));
            } else if (obj.kind() == TReportObjectKind::Memo && static_cast<const TReportMemo &>(obj).stretch) {
                // A text goes on under the page header with the lines that did not fit.
                const auto &memo = static_cast<const TReportMemo &>(obj);
                const double lineHeight = ReportText::lineHeight(memo.font);
                const QStringList lines = ReportText::lines(p.text, memo.font, qMax(1.0, memo.width - 2 * memo.gapX),
                                                            memo.wordWrap && !memo.autoWidth);
                // Whole lines that fit between the gaps: with room 100, the text at 10, a gap of 1
                // and lines of 20, (100 - 10 - 2) / 20 = 4.4 gives 4 lines. The small addition
                // keeps an exact fit from losing a line to rounding.
                const int fit = int(std::floor((room - p.top - 2 * memo.gapY) / lineHeight + 1e-6));
                // With no line fitting, or no line left over, there is nothing to split.
                if (fit <= 0 || fit >= lines.size()) {
                    moveWhole();
                    continue;
                }
                Piece tail{p.run, 0, 0, lines.mid(fit).join(QLatin1Char('\n'))};
                tail.height = memo.textHeight(tail.text);
                // The lines are joined with line feeds, so both parts keep the breaks found above;
                // the tail starts at the top of the next piece.
                p.text = lines.mid(0, fit).join(QLatin1Char('\n'));
                p.height = fit * lineHeight + 2 * memo.gapY;
                now.push_back(std::move(p));
                later.push_back(std::move(tail));
            } else {
                moveWhole();
            }
        }
        // Done only now, when the cut is final. The tails of lines and texts are not in this list:
        // they already start at 0.
        for (size_t i : whole)
            later[i].top -= cut;
        // A vertical line from 0 to 200 with room 100 and the cut at 80 is drawn down to 100 here
        // and goes on for 200 - 80 = 120, so it still reaches the objects that moved over with the
        // cut.
        for (const auto &[i, bottom] : lineTails)
            later[i].height = bottom - cut;
        // Nothing would print in what is left of this column, so the band goes on in the next one,
        // where columnEmpty is true and the loop cannot come this way again at once.
        if (now.empty() && !later.empty() && !m_state->columnEmpty) {
            consumed += cut;
            breakBefore(page, run, pageWide);
            rest = std::move(later);
            continue;
        }
        if (now.empty() && m_state->columnEmpty) {
            // Nothing fits even an empty page: printed as it is rather than lost.
            now = std::move(later);
            later.clear();
        }
        const double x = pageWide ? 0 : m_state->column * page.page->columnWidth();
        double used = 0;
        for (const Piece &p : now) {
            emitObject(page, *p.run, x, m_state->y, p.top, p.height, p.text);
            used = qMax(used, p.top + p.height);
        }
        if (later.empty()) {
            // Keeps the blank space below the last object: a band of 1000 with 700 consumed takes
            // at least 300 here, more if its pieces reach lower.
            m_state->y += qMax(used, run.height - consumed);
            return;
        }
        consumed += cut;
        // The column is full to its limit, and nextColumnOrPage() takes this depth into maxY.
        m_state->y += room;
        m_state->columnEmpty = false;
        breakBefore(page, run, pageWide);
        rest = std::move(later);
    }
}

void TReportEngine::emitBand(PageRun &page, BandRun &run, double x, double y)
{
    for (ObjectRun &o : run.objects)
        if (o.object->visible)
            emitObject(page, o, x, y, o.object->top,
                       o.object->kind() == TReportObjectKind::Line ? o.object->height : o.height, o.shown);
}

// Turns an object into an item on the last page. x and y are the band's corner inside the margins,
// while top, height and shown come from the caller, because printSplit() prints parts of an
// object.
void TReportEngine::emitObject(PageRun &page, ObjectRun &o, double x, double y, double top, double height,
                               const QString &shown)
{
    TPreparedPage &out = m_out->pages.back();
    const TReportObject *obj = o.object;
    const double ox = ReportUnits::fromMm(page.page->leftMargin) + x;
    const double oy = ReportUnits::fromMm(page.page->topMargin) + y;
    TPreparedItem item;
    item.rect = QRectF(ox + obj->left, oy + top, obj->width, height);
    TPreparedStyle style;
    style.name = obj->name;
    style.fill = obj->fill;
    style.frame = obj->frame;
    QStringView text;
    switch (obj->kind()) {
    case TReportObjectKind::Memo: {
        const auto *memo = static_cast<const TReportMemo *>(obj);
        item.kind = TPreparedItem::Text;
        text = shown;
        // While the font equals that of the last print its index is taken from there, which saves
        // a search of the font table for each row.
        style.font = o.styleIndex >= 0 && m_out->fonts[size_t(o.style.font)] == o.font
            ? o.style.font
            : m_out->fontIndex(o.font);
        style.hAlign = memo->hAlign;
        style.vAlign = memo->vAlign;
        style.wordWrap = memo->wordWrap && !memo->autoWidth;
        style.underlines = memo->underlines;
        style.gapX = memo->gapX;
        style.gapY = memo->gapY;
        // The left edge stays and the width follows the text that is actually shown.
        if (memo->autoWidth)
            item.rect.setWidth(memo->textWidth(shown));
        break;
    }
    case TReportObjectKind::Line: {
        const auto *line = static_cast<const TReportLine *>(obj);
        item.kind = TPreparedItem::Line;
        style.thickness = line->thickness;
        style.color = line->color;
        break;
    }
    case TReportObjectKind::Picture: {
        const auto *picture = static_cast<const TReportPicture *>(obj);
        item.kind = TPreparedItem::Picture;
        item.flag = picture->keepAspectRatio;
        QByteArray data = picture->data;
        if (!picture->source.isEmpty()) {
            // A picture set by name comes first, then "DataSet.Field", split at the first dot and
            // with quotes removed, whose value is read as Base64. A source that matches neither
            // gives an empty picture; the picture's own data is used when it has no source.
            const int dot = picture->source.indexOf(u'.');
            auto named = m_pictures.find(picture->source.toCaseFolded());
            if (named != m_pictures.end()) {
                data = *named;
            } else if (dot > 0) {
                TValueGetter get = field(picture->source.left(dot), picture->source.mid(dot + 1).remove(u'"'));
                data = get ? QByteArray::fromBase64(get().toString(&m_fs).toLatin1()) : QByteArray();
            } else {
                data.clear();
            }
        }
        // A picture printed on every row (the firm's logo) is kept once.
        if (o.pictureIndex < 0 || o.picture != data) {
            o.picture = data;
            m_out->pictures.push_back(data);
            o.pictureIndex = int(m_out->pictures.size()) - 1;
        }
        item.payload = o.pictureIndex;
        break;
    }
    case TReportObjectKind::Chart:
        item.kind = TPreparedItem::Chart;
        // Copied, so the prepared report does not depend on the engine's template, which a script
        // can change before the next print.
        m_out->charts.push_back(std::make_shared<TReportChart>(*static_cast<const TReportChart *>(obj)));
        item.payload = int(m_out->charts.size()) - 1;
        break;
    case TReportObjectKind::Barcode: {
        const auto *barcode = static_cast<const TReportBarcode *>(obj);
        item.kind = TPreparedItem::Barcode;
        text = shown;
        style.symbology = barcode->symbology;
        item.flag = barcode->showText;
        style.color = barcode->color;
        break;
    }
    case TReportObjectKind::CheckBox: {
        const auto *check = static_cast<const TReportCheckBox *>(obj);
        item.kind = TPreparedItem::CheckBox;
        item.flag = o.checked;
        style.thickness = check->cross ? 1 : 0;
        style.color = check->color;
        break;
    }
    case TReportObjectKind::RichText:
        item.kind = TPreparedItem::RichText;
        text = shown;
        break;
    }
    // Compared with the last print first: on most reports' repeated rows the style is the same,
    // and the lookup in the report's table is left out.
    if (o.styleIndex < 0 || !(o.style == style)) {
        o.styleIndex = m_out->styleIndex(style);
        o.style = std::move(style);
    }
    item.style = o.styleIndex;
    out.add(item, text);
}

void TReportEngine::feedAggregates(const BandRun &band)
{
    // Evaluated while the source still stands on the printed row. A total without an argument is
    // given an empty value for each row.
    for (TReportAggregate *a : band.feeds)
        a->add(a->argument ? a->argument->evaluate() : TScriptValue(), m_fs);
}

void TReportEngine::resetAggregates(const BandRun &band)
{
    // Chosen by the band that shows the total, not by the one that feeds it: a sum in a group
    // footer starts again with that footer, while the same sum in the summary runs on.
    for (const auto &[aggregate, owner] : m_aggregateOwners)
        if (owner == &band)
            aggregate->reset();
}
