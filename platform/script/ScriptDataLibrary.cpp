// The data layer as scripts know it: TADOConnection (a TConnection), TDataSet
// with its fields and parameters, and the queries and tables a script makes
// itself. Fields and parameters live inside their data set: their handles are
// guarded by it and checked against its current fields, so a script that keeps
// a field across a reopen gets an error, not freed memory.
#include "ScriptLibraries.h"

#include "ScriptRuntime.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TScriptEngine.h"
#include "TScriptUnit.h"
#include "TStringList.h"

#include <QDateTime>

namespace kvorix::script {

namespace {

// A query made by a script: the data set and the lines of its statement,
// which the data set follows (its parameters are read from each change).
struct ScriptADOQuery {
    // Declared before sql, so it is destroyed after it: the list, whose callback points at this
    // data set, goes first.
    TDataSet dataSet;
    TStringList sql;
    ScriptADOQuery()
    {
        // The callback passes on the whole joined text, not just the changed line. It captures
        // this, so the query must stay at the address where it was built; the script constructor
        // makes it with new and never copies it.
        sql.onChange = [this] { dataSet.setSQL(sql.text()); };
    }
};

// A table made by a script.
struct ScriptADOTable {
    // Wrapping the data set gives tables a C++ type of their own, so addClass can register
    // TADOTable apart from TDataSet and TADOQuery.
    TDataSet dataSet;
};

// Gives the C++ object behind a script value, or nullptr for nil, so callers must handle null.
// requireInstance checks against cls, but the cast to T is unchecked: the caller has to pair T
// with a class whose instances really are T, such as TStringList with TStrings.
template <class T>
T *objectOf(const TScriptValue &v, const TScriptClass *cls)
{
    TScriptObject *o = v.toObject();
    return o ? static_cast<T *>(requireInstance(o, cls)) : nullptr;
}

// A field its data set conceals (TDataSet::setConcealedFields) reads as NULL.
bool concealed(const TField &f)
{
    // A field that belongs to no data set counts as not concealed, since there is nothing to ask.
    return f.dataSet() && f.dataSet()->concealed(f);
}

// The one reader behind Value, AsVariant and FieldValues, so that a concealed field gives the same
// NULL through all three.
TScriptValue valueOf(const TField &f)
{
    return concealed(f) ? TScriptValue::null() : fromQVariant(f.value());
}

// Wraps a field for the script with its data set as the guard, which is what the TField validator
// later receives. A null field, as from a FindField that finds nothing, is passed on with a null
// guard instead of being dereferenced.
TScriptValue fieldValue(TScriptCall &c, TField *f)
{
    return c.borrowedObject(f, f ? f->dataSet() : nullptr);
}

// Has to run before registerDataSet, which looks up TADOConnection by name for the Connection
// properties.
void registerConnection(TScriptUnit &u)
{
    using T = TConnection;
    TScriptClass &k = u.addClass<TConnection>(QStringLiteral("TADOConnection"), QStringLiteral("TComponent"));
    k.addConstructor(u"constructor Create(AOwner: TComponent)"_qs, [](TScriptCall &c) -> void * {
        // The access check stands before the allocation, so when it raises no connection has been
        // created.
        c.requireOutsideAccess(QStringLiteral("otevřít vlastní spojení s databází"));
        return new TConnection;
    });
    k.method<T>(u"procedure Open"_qs, [](T &t, TScriptCall &) { t.open(); });
    k.method<T>(u"procedure Close"_qs, [](T &t, TScriptCall &) { t.close(); });
    k.method<T>(u"procedure BeginTrans"_qs, [](T &t, TScriptCall &) { t.beginTransaction(); });
    k.method<T>(u"procedure CommitTrans"_qs, [](T &t, TScriptCall &) { t.commit(); });
    k.method<T>(u"procedure RollbackTrans"_qs, [](T &t, TScriptCall &) { t.rollback(); });
    k.method<T>(u"function Execute(const CommandText: String): Integer"_qs,
                [](T &t, TScriptCall &c) { return qint64(t.execute(c.asString(0))); });
    k.property<T>(u"ConnectionString"_qs, u"String"_qs, [](T &t) { return t.connectionString(); },
                  [](T &t, const TScriptValue &v) { t.setConnectionString(v.toString()); });
    // Assigning Connected acts at once: True makes the same call as Open, False the same as Close.
    k.property<T>(u"Connected"_qs, u"Boolean"_qs, [](T &t) { return t.connected(); },
                  [](T &t, const TScriptValue &v) { v.toBoolean() ? t.open() : t.close(); });
}

// Adds TField without a constructor: scripts get fields from a data set through FieldByName,
// FindField or Fields. Each property that reads the field's content tests concealed first and
// answers with the blank of its own type: empty text, 0, False or NULL. A new content property
// needs the same test; descriptive ones such as FieldName and Size do not make it.
void registerFields(TScriptUnit &u)
{
    using F = TField;
    TScriptClass &f = u.addClass<TField>(QStringLiteral("TField"), QStringLiteral("TComponent"));
    // Decides whether a kept field handle may still be used. A guard that is gone or is not a
    // TDataSet fails the cast and makes the handle invalid.
    f.validator = [](void *instance, QObject *guard) {
        auto *ds = qobject_cast<TDataSet *>(guard);
        if (!ds)
            return false;
        // Only addresses are compared and instance is never dereferenced, because it may point to
        // a field that no longer exists. If a reopen has replaced the fields, the old address is
        // not found and the answer is false.
        for (int i = 0; i < ds->fieldCount(); ++i)
            if (ds->field(i) == instance)
                return true;
        return false;
    };
    // Shared writer of Value and AsVariant. Null and Unassigned reach setValue as an invalid
    // QVariant; a value toQVariant cannot convert raises before the field is touched.
    auto variant = [](F &x, const TScriptValue &v) { x.setValue(toQVariant(v)); };
    f.property<F>(u"FieldName"_qs, u"String"_qs, [](F &x) { return x.fieldName(); });
    f.property<F>(u"DisplayLabel"_qs, u"String"_qs, [](F &x) { return x.displayLabel(); },
                  [](F &x, const TScriptValue &v) { x.setDisplayLabel(v.toString()); });
    f.property<F>(u"DisplayText"_qs, u"String"_qs, [](F &x) { return concealed(x) ? QString() : x.displayText(); });
    f.property<F>(u"Text"_qs, u"String"_qs, [](F &x) { return concealed(x) ? QString() : x.text(); },
                  [](F &x, const TScriptValue &v) { x.setText(v.toString()); });
    f.property<F>(u"Value"_qs, u"Variant"_qs, [](F &x) { return valueOf(x); }, variant);
    f.property<F>(u"AsVariant"_qs, u"Variant"_qs, [](F &x) { return valueOf(x); }, variant);
    f.property<F>(u"AsString"_qs, u"String"_qs, [](F &x) { return concealed(x) ? QString() : x.asString(); },
                  [](F &x, const TScriptValue &v) { x.setAsString(v.toString()); });
    // Both branches are qint64 so that the lambda has a single return type. The writer hands the
    // 64-bit number to setValue without narrowing it to int first.
    f.property<F>(u"AsInteger"_qs, u"Integer"_qs, [](F &x) { return concealed(x) ? qint64(0) : qint64(x.asInteger()); },
                  [](F &x, const TScriptValue &v) { x.setValue(v.toInt64()); });
    f.property<F>(u"AsFloat"_qs, u"Extended"_qs, [](F &x) { return concealed(x) ? 0.0 : x.asFloat(); },
                  [](F &x, const TScriptValue &v) { x.setAsFloat(v.toDouble()); });
    // Reads the same asFloat as AsFloat, but marks the result as currency so that the script goes
    // on with a Currency value instead of a plain float.
    f.property<F>(u"AsCurrency"_qs, u"Currency"_qs, [](F &x) { return TScriptValue::currency(concealed(x) ? 0.0 : x.asFloat()); },
                  [](F &x, const TScriptValue &v) { x.setAsFloat(v.toDouble()); });
    f.property<F>(u"AsBoolean"_qs, u"Boolean"_qs, [](F &x) { return !concealed(x) && x.asBoolean(); },
                  [](F &x, const TScriptValue &v) { x.setAsBoolean(v.toBoolean()); });
    // A concealed field reads as date number 0.0, which is a value and not NULL; a script that
    // must tell them apart has to ask IsNull.
    f.property<F>(u"AsDateTime"_qs, u"TDateTime"_qs, [](F &x) { return TScriptValue::dateTime(concealed(x) ? 0.0 : x.asDateTime()); },
                  [](F &x, const TScriptValue &v) { x.setAsDateTime(v.toDateTime()); });
    // Concealed counts as null here, in step with the NULL that valueOf returns for the same
    // field.
    f.property<F>(u"IsNull"_qs, u"Boolean"_qs, [](F &x) { return concealed(x) || x.isNull(); });
    f.property<F>(u"Size"_qs, u"Integer"_qs, [](F &x) { return qint64(x.size()); });
    f.property<F>(u"Index"_qs, u"Integer"_qs, [](F &x) { return qint64(x.index()); });
    f.property<F>(u"Required"_qs, u"Boolean"_qs, [](F &x) { return x.required(); },
                  [](F &x, const TScriptValue &v) { x.setRequired(v.toBoolean()); });
    f.property<F>(u"ReadOnly"_qs, u"Boolean"_qs, [](F &x) { return x.readOnly(); },
                  [](F &x, const TScriptValue &v) { x.setReadOnly(v.toBoolean()); });
    f.property<F>(u"Visible"_qs, u"Boolean"_qs, [](F &x) { return x.visible(); },
                  [](F &x, const TScriptValue &v) { x.setVisible(v.toBoolean()); });
    f.method<F>(u"procedure Clear"_qs, [](F &x, TScriptCall &) { x.clear(); });
}

// Registers the single parameter and then the list that hands it out; the list's members capture
// the class of the first, so the order matters.
void registerParameters(TScriptUnit &u)
{
    TScriptClass &p = u.addClass<TParameter>(QStringLiteral("TParameter"), QStringLiteral("TObject"));
    // The same address test as for fields, here against the data set's current parameters. The
    // loop variable must stay a reference: with a copy, its address would never equal instance and
    // every handle would be refused.
    p.validator = [](void *instance, QObject *guard) {
        auto *ds = qobject_cast<TDataSet *>(guard);
        if (!ds)
            return false;
        for (const TParameter &param : ds->parameters())
            if (&param == instance)
                return true;
        return false;
    };
    p.property<TParameter>(u"Name"_qs, u"String"_qs, [](TParameter &x) { return x.name; });
    p.property<TParameter>(
        u"Value"_qs, u"Variant"_qs, [](TParameter &x) { return fromQVariant(x.value); },
        [](TParameter &x, const TScriptValue &v) { x.setValue(toQVariant(v)); });

    // The parameters of a data set: the handle's instance is the data set itself.
    const TScriptClass *paramClass = &p;
    // No C++ type is given, because self is the TDataSet; each member casts it to that and asks
    // for parameters() anew. The captured paramClass relies on this second addClass leaving the
    // earlier class at its address.
    TScriptClass &ps = u.addClass(QStringLiteral("TParameters"), QStringLiteral("TObject"));
    // Passes the address of the parameter inside the data set, not a copy, so setting Value on the
    // handle changes the parameter itself. The data set goes along as the guard for the validator
    // above.
    ps.addMethod(u"function ParamByName(const Value: String): TParameter"_qs, [paramClass](void *self, TScriptCall &c) {
        auto *ds = static_cast<TDataSet *>(self);
        return c.makeObject(&ds->parameters().paramByName(c.asString(0)), paramClass, false, ds);
    });
    // findParam already returns a pointer, so its result goes to makeObject as it is, without the
    // address taken as in ParamByName.
    ps.addMethod(u"function FindParam(const Value: String): TParameter"_qs, [paramClass](void *self, TScriptCall &c) {
        auto *ds = static_cast<TDataSet *>(self);
        return c.makeObject(ds->parameters().findParam(c.asString(0)), paramClass, false, ds);
    });
    ps.addProperty(u"Count"_qs, u"Integer"_qs, [](void *self, TScriptCall &) {
        return TScriptValue(qint64(static_cast<TDataSet *>(self)->parameters().count()));
    });
    // The empty setter leaves Items read-only; a script changes a parameter through the Value of
    // the handle it gets.
    ps.addIndexedProperty(u"Items"_qs, u"Integer"_qs, u"TParameter"_qs,
                          [paramClass](void *self, TScriptCall &c) {
                              auto *ds = static_cast<TDataSet *>(self);
                              const int i = c.asInteger(0);
                              // Checked before the list is indexed. With three parameters 0 to 2
                              // pass, while -1 and 3 raise EListError with the index in the text.
                              if (i < 0 || i >= ds->parameters().count())
                                  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
                              return c.makeObject(&ds->parameters()[i], paramClass, false, ds);
                          },
                          {}, true);
}

// Registers TDataSet first, then TADOQuery and TADOTable, which name it as their parent. TStrings,
// TParameters and TADOConnection are looked up by name on the way, so they must already be in the
// unit.
void registerDataSet(TScriptUnit &u)
{
    using D = TDataSet;
    // The order of the names matters: Locate receives the set as an integer and turns it straight
    // into TLocateOptions, so positions here must agree with the flags there.
    u.addEnum(QStringLiteral("TLocateOption"), {u"loCaseInsensitive"_qs, u"loPartialKey"_qs});
    u.addSet(QStringLiteral("TLocateOptions"), QStringLiteral("TLocateOption"));
    // Positions in this list are the ordinals that the State property returns as bare numbers:
    // dsInactive is 0, dsSetKey 4, dsFilter 6. Reordering or inserting a name means changing that
    // switch too.
    u.addEnum(QStringLiteral("TDataSetState"), {u"dsInactive"_qs, u"dsBrowse"_qs, u"dsEdit"_qs, u"dsInsert"_qs,
                                                u"dsSetKey"_qs, u"dsCalcFields"_qs, u"dsFilter"_qs});

    TScriptClass &d = u.addClass<TDataSet>(QStringLiteral("TDataSet"), QStringLiteral("TComponent"));
    d.method<D>(u"procedure Open"_qs, [](D &x, TScriptCall &) { x.open(); });
    d.method<D>(u"procedure Close"_qs, [](D &x, TScriptCall &) { x.close(); });
    d.method<D>(u"procedure First"_qs, [](D &x, TScriptCall &) { x.first(); });
    d.method<D>(u"procedure Last"_qs, [](D &x, TScriptCall &) { x.last(); });
    d.method<D>(u"procedure Next"_qs, [](D &x, TScriptCall &) { x.next(); });
    d.method<D>(u"procedure Prior"_qs, [](D &x, TScriptCall &) { x.prior(); });
    d.method<D>(u"function MoveBy(Distance: Integer): Integer"_qs,
                [](D &x, TScriptCall &c) { return qint64(x.moveBy(c.asInteger(0))); });
    d.method<D>(u"procedure Edit"_qs, [](D &x, TScriptCall &) { x.edit(); });
    d.method<D>(u"procedure Insert"_qs, [](D &x, TScriptCall &) { x.insert(); });
    d.method<D>(u"procedure Append"_qs, [](D &x, TScriptCall &) { x.append(); });
    d.method<D>(u"procedure Post"_qs, [](D &x, TScriptCall &) { x.post(); });
    d.method<D>(u"procedure Cancel"_qs, [](D &x, TScriptCall &) { x.cancel(); });
    d.method<D>(u"procedure Delete"_qs, [](D &x, TScriptCall &) { x.deleteRecord(); });
    d.method<D>(u"procedure Refresh"_qs, [](D &x, TScriptCall &) { x.refresh(); });
    d.method<D>(u"procedure CheckBrowseMode"_qs, [](D &x, TScriptCall &) { x.checkBrowseMode(); });
    d.method<D>(u"procedure DisableControls"_qs, [](D &x, TScriptCall &) { x.disableControls(); });
    d.method<D>(u"procedure EnableControls"_qs, [](D &x, TScriptCall &) { x.enableControls(); });
    d.method<D>(u"function IsEmpty: Boolean"_qs, [](D &x, TScriptCall &) { return x.isEmpty(); });
    d.addMethod(u"function FieldByName(const FieldName: String): TField"_qs, [](void *self, TScriptCall &c) {
        return fieldValue(c, &static_cast<D *>(self)->fieldByName(c.asString(0)));
    });
    // Unlike FieldByName, the result can be null here, and fieldValue copes with that.
    d.addMethod(u"function FindField(const FieldName: String): TField"_qs, [](void *self, TScriptCall &c) {
        return fieldValue(c, static_cast<D *>(self)->findField(c.asString(0)));
    });
    d.method<D>(u"function Locate(const KeyFields: String; const KeyValues: Variant; Options: TLocateOptions): Boolean"_qs,
                [](D &x, TScriptCall &c) {
                    // The key values pass through toQVariant, so a script array for several key
                    // fields arrives as a QVariantList in the same order.
                    return x.locate(c.asString(0), toQVariant(c[1]), TLocateOptions(c.asInt64(2)));
                });
    // The result takes the opposite way to the key values: a null becomes NULL and a list becomes
    // a script array.
    d.method<D>(u"function Lookup(const KeyFields: String; const KeyValues: Variant; const ResultFields: String): Variant"_qs,
                [](D &x, TScriptCall &c) { return fromQVariant(x.lookup(c.asString(0), toQVariant(c[1]), c.asString(2))); });
    // Looked up once at registration and captured, so TStrings must have been added to the unit
    // before this point.
    const TScriptClass *stringsClass = u.findClass(QStringLiteral("TStrings"));
    d.addMethod(u"procedure GetFieldNames(List: TStrings)"_qs, [stringsClass](void *self, TScriptCall &c) {
        auto *list = objectOf<TStringList>(c[0], stringsClass);
        // With nil for the list the call does nothing and raises no error.
        if (!list)
            return TScriptValue();
        // Emptied first, so the names replace what the list held instead of being added to it.
        list->clear();
        auto *ds = static_cast<D *>(self);
        for (int i = 0; i < ds->fieldCount(); ++i)
            list->add(ds->field(i)->fieldName());
        return TScriptValue();
    });
    d.property<D>(u"Active"_qs, u"Boolean"_qs, [](D &x) { return x.active(); },
                  [](D &x, const TScriptValue &v) { x.setActive(v.toBoolean()); });
    d.property<D>(u"Eof"_qs, u"Boolean"_qs, [](D &x) { return x.eof(); });
    d.property<D>(u"Bof"_qs, u"Boolean"_qs, [](D &x) { return x.bof(); });
    d.property<D>(u"RecordCount"_qs, u"Integer"_qs, [](D &x) { return qint64(x.recordCount()); });
    d.property<D>(u"RecNo"_qs, u"Integer"_qs, [](D &x) { return qint64(x.recNo()); },
                  [](D &x, const TScriptValue &v) { x.setRecNo(int(v.toInt64())); });
    d.property<D>(u"FieldCount"_qs, u"Integer"_qs, [](D &x) { return qint64(x.fieldCount()); });
    d.property<D>(u"Modified"_qs, u"Boolean"_qs, [](D &x) { return x.modified(); });
    // Translates each state by hand into its position in the TDataSetState list above. Number 4,
    // dsSetKey, is skipped because no state handled here corresponds to it; CalcFields therefore
    // gives 5, not 4.
    d.property<D>(u"State"_qs, u"TDataSetState"_qs, [](D &x) {
        switch (x.state()) {
        case TDataSetState::Inactive: return qint64(0);
        case TDataSetState::Browse: return qint64(1);
        case TDataSetState::Edit: return qint64(2);
        case TDataSetState::Insert: return qint64(3);
        case TDataSetState::CalcFields: return qint64(5);
        case TDataSetState::Filter: return qint64(6);
        }
        // Reached only by a state outside the cases above, which is reported as dsInactive.
        return qint64(0);
    });
    d.property<D>(u"Filter"_qs, u"String"_qs, [](D &x) { return x.filter(); },
                  [](D &x, const TScriptValue &v) { x.setFilter(v.toString()); });
    d.property<D>(u"Filtered"_qs, u"Boolean"_qs, [](D &x) { return x.filtered(); },
                  [](D &x, const TScriptValue &v) { x.setFiltered(v.toBoolean()); });
    // Read-only access by position. The index is tested against the current field count, so one
    // that was valid before a reopen can raise EListError afterwards.
    d.addIndexedProperty(u"Fields"_qs, u"Integer"_qs, u"TField"_qs, [](void *self, TScriptCall &c) {
        auto *ds = static_cast<D *>(self);
        const int i = c.asInteger(0);
        if (i < 0 || i >= ds->fieldCount())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
        return fieldValue(c, ds->field(i));
    });
    d.addIndexedProperty(
        u"FieldValues"_qs, u"String"_qs, u"Variant"_qs,
        [](void *self, TScriptCall &c) {
            // Goes through valueOf, not the field's value directly, so that a concealed field
            // gives NULL here as well.
            return valueOf(static_cast<D *>(self)->fieldByName(c.asString(0)));
        },
        [](void *self, TScriptCall &c, const TScriptValue &v) {
            static_cast<D *>(self)->fieldByName(c.asString(0)).setValue(toQVariant(v));
        },
        true);
    const TScriptClass *parametersClass = u.findClass(QStringLiteral("TParameters"));
    // The data set is both instance and guard: the members of TParameters cast self back to
    // TDataSet, so nothing else may be passed as the instance.
    d.addProperty(u"Parameters"_qs, u"TParameters"_qs, [parametersClass](void *self, TScriptCall &c) {
        auto *ds = static_cast<D *>(self);
        return c.makeObject(ds, parametersClass, false, ds);
    });

    // The getter and setter below are written once for a TDataSet; TADOQuery and TADOTable both
    // wrap them and pass their inner dataSet.
    const TScriptClass *connectionClass = u.findClass(QStringLiteral("TADOConnection"));
    auto connectionGet = [](D &x, TScriptCall &c) { return c.borrowedObject(x.connection()); };
    auto connectionSet = [connectionClass](D &x, const TScriptValue &v) {
        // Assigning nil in the script makes objectOf return nullptr, which is passed on to
        // setConnection.
        x.setConnection(objectOf<TConnection>(v, connectionClass));
    };

    using Q = ScriptADOQuery;
    // The wrapper holds a TDataSet instead of deriving from it, so a plain cast would not do. The
    // last argument turns a query pointer into its inner data set, which is what members
    // registered for TDataSet expect as self.
    TScriptClass &q = u.addClass<ScriptADOQuery, TDataSet>(
        QStringLiteral("TADOQuery"), QStringLiteral("TDataSet"),
        [](void *p) -> void * { return &static_cast<Q *>(p)->dataSet; });
    q.addConstructor(u"constructor Create(AOwner: TComponent)"_qs, [](TScriptCall &c) -> void * {
        // Comes before the allocation, as with TADOConnection, so a refused call creates nothing.
        c.requireOutsideAccess(QStringLiteral("otevřít vlastní dotaz do databáze"));
        return new ScriptADOQuery;
    });
    // Hands out the query's own list, not a copy, so each change a script makes to the lines runs
    // onChange and reaches the data set. The guard is the inner data set, which lives as long as
    // the list's owner.
    q.addProperty(u"SQL"_qs, u"TStrings"_qs, [](void *self, TScriptCall &c) {
        auto *query = static_cast<Q *>(self);
        return c.makeObject(&query->sql, typeid(TStringList), false, &query->dataSet);
    });
    q.addProperty(
        u"Connection"_qs, u"TADOConnection"_qs,
        [connectionGet](void *self, TScriptCall &c) { return connectionGet(static_cast<Q *>(self)->dataSet, c); },
        [connectionSet](void *self, TScriptCall &, const TScriptValue &v) { connectionSet(static_cast<Q *>(self)->dataSet, v); });
    // Needs no text from the list: onChange has already given the data set the current statement.
    q.method<Q>(u"function ExecSQL: Integer"_qs, [](Q &x, TScriptCall &) { return qint64(x.dataSet.execSQL()); });

    using TB = ScriptADOTable;
    // As for TADOQuery, the function leads from the wrapper to the data set inside it for the
    // inherited members.
    TScriptClass &t = u.addClass<ScriptADOTable, TDataSet>(
        QStringLiteral("TADOTable"), QStringLiteral("TDataSet"),
        [](void *p) -> void * { return &static_cast<TB *>(p)->dataSet; });
    t.addConstructor(u"constructor Create(AOwner: TComponent)"_qs, [](TScriptCall &c) -> void * {
        c.requireOutsideAccess(QStringLiteral("otevřít vlastní tabulku databáze"));
        return new ScriptADOTable;
    });
    t.property<TB>(u"TableName"_qs, u"String"_qs, [](TB &x) { return x.dataSet.tableName(); },
                   [](TB &x, const TScriptValue &v) { x.dataSet.setTableName(v.toString()); });
    t.addProperty(
        u"Connection"_qs, u"TADOConnection"_qs,
        [connectionGet](void *self, TScriptCall &c) { return connectionGet(static_cast<TB *>(self)->dataSet, c); },
        [connectionSet](void *self, TScriptCall &, const TScriptValue &v) { connectionSet(static_cast<TB *>(self)->dataSet, v); });
}

} // namespace

// Converts database and Qt values for scripts. toQVariant goes the other way, though a round trip
// does not keep every type.
TScriptValue fromQVariant(const QVariant &v)
{
    // Tested before the type, because a QVariant can be null and still have one: a null Int would
    // otherwise come out as 0 and a null string as empty text.
    if (v.isNull())
        return TScriptValue::null();
    switch (v.typeId()) {
    case QMetaType::Bool: return TScriptValue(v.toBool());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULongLong: return TScriptValue(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return TScriptValue(v.toDouble());
    case QMetaType::QDateTime: return TScriptValue::dateTime(TField::fromQDateTime(v.toDateTime()));
    // A date without a time becomes the start of that day, so that it fits the same date number as
    // a QDateTime.
    case QMetaType::QDate: return TScriptValue::dateTime(TField::fromQDateTime(v.toDate().startOfDay()));
    // Latin-1 maps each byte to exactly one character, byte 0xE9 to U+00E9 for instance, so the
    // text has as many characters as there were bytes.
    case QMetaType::QByteArray: return TScriptValue(QString::fromLatin1(v.toByteArray()));
    // Converts item by item through this same function, so nested lists become nested arrays and a
    // null item becomes NULL in its place.
    case QMetaType::QVariantList: {
        std::vector<TScriptValue> items;
        for (const QVariant &item : v.toList())
            items.push_back(fromQVariant(item));
        return TScriptValue(new TScriptArray(0, std::move(items)));
    }
    // Strings end here, and so does every type not listed; one that Qt cannot turn into text gives
    // an empty string.
    default: return TScriptValue(v.toString());
    }
}

// Converts a script value for the data layer. Unassigned and Null both become an invalid QVariant,
// so the difference between them is lost: either comes back from fromQVariant as NULL.
QVariant toQVariant(const TScriptValue &v)
{
    switch (v.type()) {
    case TScriptValueType::Unassigned:
    case TScriptValueType::Null: return {};
    case TScriptValueType::Boolean: return v.rawBool();
    case TScriptValueType::Integer: return v.rawInt();
    case TScriptValueType::Float: return v.rawDouble();
    // Leaves as a plain double, so a currency value that is converted back arrives as a float.
    case TScriptValueType::Currency: return v.toDouble();
    case TScriptValueType::DateTime: return TField::toQDateTime(v.rawDouble());
    case TScriptValueType::String: return v.rawString();
    case TScriptValueType::Array: {
        QVariantList list;
        // If there is no array behind the value, the result is an empty list, not a null.
        if (const TScriptArray *a = v.toArray())
            for (const auto &item : a->items)
                list << toQVariant(item);
        return list;
    }
    default:
        // Kinds without a case above, such as objects, end in this script error, which names the
        // type. No return follows, so raiseFault must not come back.
        raiseFault("EVariantTypeCastError",
                   QStringLiteral("Could not convert variant of type (%1) into type (Variant)").arg(v.typeName()));
    }
}


// The order is binding: registerDataSet looks up TADOConnection and TParameters by name and keeps
// the pointers it finds, so the functions that add them run first. The base classes named as
// parents, and TStrings, must be in the unit before this is called.
void registerDataLibrary(TScriptUnit &u)
{
    registerConnection(u);
    registerFields(u);
    registerParameters(u);
    registerDataSet(u);
}

} // namespace kvorix::script
