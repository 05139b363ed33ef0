/*
 * Adds native functions to the script language of the reports: SQL fragments, stored user values,
 * charts, selection dialogs and translation. registerReportFunctionLibraries is the entry point
 * and runs the five registerFunctions methods once; they hand the shared TScriptUnit a
 * declaration, a lambda that carries out the call, a category and a description. Lambdas that need
 * a connection or user settings ask TReportSession::current() when they are called, so a script
 * works with the session current at that moment. The translation table is instead a global pointer
 * set from outside.
 */
#include "TFRGFunctionLibraries.h"

#include "DBPlatform.h"
#include "GMessags.h"
#include "PublicVariables.h"
#include "ReportScriptBinding.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"
#include "TScriptCall.h"
#include "TScriptUnit.h"
#include "TSelectPeriodForm.h"

#include <QCoreApplication>
#include <mutex>

namespace {

QString trFunctionLibraries(const char *text)
{
    return QCoreApplication::translate("TFRGFunctionLibraries", text);
}

TDBConnectionInfo connectionInfo()
{
    return TDBConnectionInfo(TReportSession::current().connection());
}

// Not owned here: whoever sets the container must keep it alive until another one or null is set.
// Null means that texts stay untranslated.
const TGConfigurationContainer *g_translations = nullptr;

// A variant as a typed element of a container (Boolean, Integer, DateTime,
// Float, or its text), and back.
TGConfigurationContainer::Ptr elementOf(const TScriptValue &v)
{
    // The round trip can change the type: Currency is stored as Float and comes back as Float, and
    // types without a case of their own come back as strings. An empty value becomes an empty
    // string.
    switch (v.type()) {
    case TScriptValueType::Boolean: return TGConfigurationContainer::CreateBoolean(v.rawBool());
    case TScriptValueType::Integer: return TGConfigurationContainer::CreateInteger(qint32(v.rawInt()));
    case TScriptValueType::DateTime: return TGConfigurationContainer::CreateDateTime(v.toDateTime());
    case TScriptValueType::Float:
    case TScriptValueType::Currency: return TGConfigurationContainer::CreateFloat(v.toDouble());
    default: return TGConfigurationContainer::CreateString(v.isEmpty() ? QString() : v.toString());
    }
}

bool sameElement(const TGConfigurationContainer &a, const TGConfigurationContainer &b)
{
    return a.currentIsEqual(b);
}

// The value of a typed element; false for a container or a binary object.
bool valueOfElement(const TGConfigurationContainer &e, TScriptValue &out)
{
    switch (e.type()) {
    case etBoolean: out = TScriptValue(e.readAsBoolean()); return true;
    case etInteger: out = TScriptValue(qint64(e.readAsInteger())); return true;
    case etFloat: out = TScriptValue(e.readAsFloat()); return true;
    case etString: out = TScriptValue(e.readAsString()); return true;
    case etDateTime: out = TScriptValue::dateTime(e.readAsDateTime()); return true;
    default: return false;
    }
}

// The container at the path below the root, created when missing, without
// moving the root's current context.
TGConfigurationContainer &containerAt(TGConfigurationContainer &root, const QStringList &path)
{
    TGConfigurationContainer *at = &root;
    for (const QString &name : path) {
        TGConfigurationContainer *child = at->currentFindElement(name);
        if (!child) {
            at->currentAddItem(name, TGConfigurationContainer::Create());
            child = at->currentFindElement(name);
        }
        // A name already taken by a plain value ends the walk with an exception, so that value is
        // not replaced. Levels created before it stay.
        if (!child->isContainer())
            throw TGContainerException(methodErrorPrefix(QStringLiteral("TGConfigurationContainer.setContext"))
                                       + QStringLiteral("\r") + name);
        at = child;
    }
    return *at;
}

// Gives the settings of one context within the session's user settings: for the context Sales the
// path is UserReportSettings, then _Sales. The levels are created when missing, so even a read
// through here can add empty containers.
TGConfigurationContainer &userContext(const QString &context)
{
    return containerAt(TReportSession::current().userSettings(),
                       {QStringLiteral("UserReportSettings"), QStringLiteral("_") + context});
}

} // namespace

void TFRGFunctionLibrary_SQL::registerFunctions()
{
    TScriptUnit &u = TScriptUnit::global();
    const QString c = QStringLiteral("G SQL function");
    // The index passed to asString counts the declared parameters from 0, so declaration and
    // lambda must be changed together. The script gets back a piece of SQL text to build into a
    // query, not a year.
    u.addFunction(QStringLiteral("function SQLFuncExtractYear(fieldName: String): String"),
                  [](TScriptCall &call) { return TScriptValue(SQLFunc_ExtractYear(connectionInfo(), call.asString(0))); },
                  c, QStringLiteral("Vrací část SQL dotazu, která ze zadaného pole vypočítá rok."));
    u.addFunction(QStringLiteral("function SQLFuncExtractMonth(fieldName: String): String"),
                  [](TScriptCall &call) { return TScriptValue(SQLFunc_ExtractMonth(connectionInfo(), call.asString(0))); },
                  c, QStringLiteral("Vrací část SQL dotazu, která ze zadaného pole vypočítá měsíc."));
    u.addFunction(QStringLiteral("function SQLFuncExtractDay(fieldName: String): String"),
                  [](TScriptCall &call) { return TScriptValue(SQLFunc_ExtractDay(connectionInfo(), call.asString(0))); },
                  c, QStringLiteral("Vrací část SQL dotazu, která ze zadaného pole vypočítá den."));
    // The day count is declared as a string and passed on unconverted, so a script can give an
    // expression as well as a number; the month and year functions work alike.
    u.addFunction(QStringLiteral("function SQLFuncAddDay(fieldName, dayCount_Expression: String): String"),
                  [](TScriptCall &call) {
                      return TScriptValue(SQLFunc_AddDay(connectionInfo(), call.asString(0), call.asString(1)));
                  },
                  c, QStringLiteral("Vrací SQL funkci pro přičtení dnů k datumovému poli"));
    u.addFunction(QStringLiteral("function SQLFuncAddMonth(fieldName, monthCount_Expression: String): String"),
                  [](TScriptCall &call) {
                      return TScriptValue(SQLFunc_AddMonth(connectionInfo(), call.asString(0), call.asString(1)));
                  },
                  c, QStringLiteral("Vrací SQL funkci pro přičtení měsíců k datumovému poli"));
    u.addFunction(QStringLiteral("function SQLFuncAddYear(fieldName, yearCount_Expression: String): String"),
                  [](TScriptCall &call) {
                      return TScriptValue(SQLFunc_AddYear(connectionInfo(), call.asString(0), call.asString(1)));
                  },
                  c, QStringLiteral("Vrací SQL funkci pro přičtení roků k datumovému poli"));
    u.addFunction(QStringLiteral("function SQLStrConcatOperator: String"),
                  [](TScriptCall &) { return TScriptValue(SQL_StrConcatOperator(connectionInfo())); }, c,
                  QStringLiteral("Vrací SQL operátor pro spojování řetězců"));
    u.addFunction(QStringLiteral("function DBDateTimeToSQLConst(dt: TDateTime): String"),
                  [](TScriptCall &call) {
                      return TScriptValue(DB_DateTimeToSQLConst(connectionInfo(), false, call.asDateTime(0)));
                  },
                  c, QStringLiteral("Převede hodnotu datumu a času do řetězcové konstanty pro vložení do SQL výrazu."));
    u.addFunction(QStringLiteral("function DBDateToSQLConst(d: TDateTime): String"),
                  [](TScriptCall &call) {
                      return TScriptValue(DB_DateToSQLConst(connectionInfo(), false, call.asDateTime(0)));
                  },
                  c, QStringLiteral("Převede hodnotu datumu do řetězcové konstanty pro vložení do SQL výrazu."));
}

void TFRGFunctionLibrary_Settings::registerFunctions()
{
    TScriptUnit &u = TScriptUnit::global();
    const QString c = QStringLiteral("G user settings functions");
    u.addFunction(
        QStringLiteral("procedure setUserValue_Individual(context, name: string; value, defaultValue: variant)"),
        [](TScriptCall &call) {
            TGConfigurationContainer &context = userContext(call.asString(0));
            const QString name = call.asString(1);
            // The old element goes first in either case. If the new value equals the default,
            // nothing is stored and a later read returns the default passed to it; if not, the
            // name is free for the new element.
            context.currentDeleteItem(name);
            auto value = elementOf(call.arg(2));
            auto fallback = elementOf(call.arg(3));
            // The types are compared before the contents: Integer 1 with a default of Float 1.0
            // counts as different and is stored, so the value keeps the type the script gave.
            if (value->type() != fallback->type() || !sameElement(*value, *fallback))
                context.currentAddItem(name, std::move(value));
            return TScriptValue();
        },
        c, QStringLiteral("Uloží variant hodnotu do uživatelského nastavení."));
    u.addFunction(
        QStringLiteral("function getUserValue_Individual(context, name: string; defaultValue: variant): variant"),
        [](TScriptCall &call) {
            const TGConfigurationContainer &context = userContext(call.asString(0));
            const TGConfigurationContainer *element = context.currentFindElement(call.asString(1));
            // A missing element gives back the script's own default argument, unconverted and with
            // its type. A value that equalled its default when it was set also ends up here, so
            // reader and writer should pass the same default.
            if (!element)
                return call.arg(2);
            TScriptValue value;
            if (!valueOfElement(*element, value))
                throw TGException(trFunctionLibraries("Chybný typ prvku v kontejneru uživatelského nastavení sestav!"));
            return value;
        },
        c, QStringLiteral("Vyčte variant hodnotu z uživatelského nastavení."));
    u.addFunction(
        QStringLiteral("procedure setUserValue(context, name: string; value, defaultValue: variant)"),
        [](TScriptCall &call) {
            TReportSession &session = TReportSession::current();
            // Here the script values themselves are compared, not their elements as in
            // setUserValue_Individual. An equal value deletes the stored variable, so that
            // getUserValue falls back to its default.
            if (call.arg(2) == call.arg(3)) {
                DeletePublicContextBlobVar(&session.connection(), session.applicationID(), call.asString(0),
                                           call.asString(1));
            } else {
                // The value travels in a container of its own for this context and name, under the
                // fixed element name that getUserValue looks up; both sides must use the same one.
                TGConfigurationContainer container;
                container.currentAddItem(QStringLiteral("value"), elementOf(call.arg(2)));
                StorePublicContextBlobContainer(&session.connection(), session.applicationID(), call.asString(0),
                                                call.asString(1), container, QString());
            }
            return TScriptValue();
        },
        c, QStringLiteral("Uloží variant hodnotu jako kontextovou globální proměnnou."));
    u.addFunction(
        QStringLiteral("function getUserValue(context, name: string; defaultValue: variant): variant"),
        [](TScriptCall &call) {
            TReportSession &session = TReportSession::current();
            TGConfigurationContainer container;
            // An exception of this kind is answered with the default, so a variable that cannot be
            // loaded does not stop the script. Other exceptions pass through to the caller.
            try {
                LoadPublicContextBlobContainer(&session.connection(), session.applicationID(), call.asString(0),
                                               call.asString(1), container);
            } catch (const TDBPublicContextBlobVariablesException &) {
                return call.arg(2);
            }
            const TGConfigurationContainer *element = container.currentFindElement(QStringLiteral("value"));
            if (!element)
                return call.arg(2);
            TScriptValue value;
            if (!valueOfElement(*element, value))
                throw TGException(trFunctionLibraries("Chybný typ prvku v kontextové proměnné!"));
            return value;
        },
        c, QStringLiteral("Vyčte variant hodnotu z kontextové globální proměnné."));
}

void TFRGFunctionLibrary_Chart::registerFunctions()
{
    // The classes come first, because the declaration below names TChart and TChartSeries.
    ReportScript::registerClasses();
    TScriptUnit::global().addFunction(
        QStringLiteral("function AddSeries(chart: TChart; series: TChartSeries): TChartSeries"),
        [](TScriptCall &call) {
            auto *chart = call.object<TReportChart>(0);
            auto *series = call.object<TReportChartSeriesHandle>(1);
            // Without both objects nothing is added, but the series argument is still handed back,
            // so a script can use the call's result in either case.
            if (chart && series)
                ReportScript::addSeries(*chart, *series);
            return call.arg(1);
        },
        QStringLiteral("G Chart functions"), QStringLiteral("Přidá serii do předaného chartu."));
}

void TFRGFunctionLibrary_SelDialogs::registerFunctions()
{
    TScriptUnit &u = TScriptUnit::global();
    const QString c = QStringLiteral("G dialog functions");
    u.addFunction(QStringLiteral("function SelectPeriod(userSaveContextName, FormCaption, FormLabel: string; "
                                 "var DateFrom, DateTo: TDateTime): Boolean"),
                  [](TScriptCall &call) {
                      // The dialog gets a settings container chosen by userSaveContextName and
                      // created on first use, so scripts that pass different names do not share
                      // one.
                      TGConfigurationContainer &settings =
                          containerAt(TReportSession::current().userSettings(),
                                      {QStringLiteral("FRPeriodSelectionDg"), call.asString(0)});
                      // The dialog works on local copies. The var parameters are written back
                      // after it returns true, so a cancelled choice leaves the script's dates as
                      // they were.
                      TDateTime from = call.asDateTime(3), to = call.asDateTime(4);
                      if (!TSelectPeriodForm::selectPeriod(settings, call.asString(1), call.asString(2), from, to))
                          return TScriptValue(false);
                      call.setVar(3, TScriptValue::dateTime(from));
                      call.setVar(4, TScriptValue::dateTime(to));
                      return TScriptValue(true);
                  },
                  c, QStringLiteral("Shows period selection dialog. Returns true if period was selected."));
    u.addFunction(QStringLiteral("function SelectSQLRecord(FormCaption, FormLabel: string; SQL, keyfield, "
                                 "listfield: string): Variant"),
                  [](TScriptCall &call) {
                      // This check must stay ahead of the query, because the SQL text comes from
                      // the script itself. The query then gets the session's read-only connection.
                      call.requireOutsideAccess(QStringLiteral("číst databázi vlastním dotazem"));
                      const QVariant key = SelectSQLRecord(nullptr, call.asString(0), call.asString(1),
                                                           TReportSession::current().readOnlyConnection().database(),
                                                           call.asString(2), call.asString(3), call.asString(4));
                      // The order of the two tests matters: Qt reports an invalid QVariant as null
                      // too, so testing isNull first would turn an empty result into a script
                      // null.
                      if (!key.isValid())
                          return TScriptValue();
                      if (key.isNull())
                          return TScriptValue::null();
                      // The integer types are widened to 64 bits so that they reach the script as
                      // one kind; a type without a case, such as a date, is passed as text.
                      switch (key.typeId()) {
                      case QMetaType::Int:
                      case QMetaType::LongLong:
                      case QMetaType::UInt:
                      case QMetaType::ULongLong: return TScriptValue(key.toLongLong());
                      case QMetaType::Double: return TScriptValue(key.toDouble());
                      case QMetaType::Bool: return TScriptValue(key.toBool());
                      default: return TScriptValue(key.toString());
                      }
                  },
                  c,
                  QStringLiteral("Zobrazí dialog s comboboxem pro výběr záznamu ze zadaného SQL. Vrací NULL pokud "
                                 "uživatel nepotvrdí OK."));
}

void TFRGFunctionLibrary_Translation::setTranslationContainer(const TGConfigurationContainer *container)
{
    g_translations = container;
}

const TGConfigurationContainer *TFRGFunctionLibrary_Translation::translationContainer()
{
    return g_translations;
}

QString TFRGFunctionLibrary_Translation::translate(const QString &text)
{
    if (!g_translations)
        return text;
    // The source text is the key. An absent entry, or one that is not a string, gives the text
    // back unchanged, so a gap in the table shows the original wording.
    const TGConfigurationContainer *entry = g_translations->currentFindElement(text);
    return entry && entry->isString() ? entry->readAsString() : text;
}

void TFRGFunctionLibrary_Translation::registerFunctions()
{
    TScriptUnit::global().addFunction(
        QStringLiteral("function _(S: String): String"),
        [](TScriptCall &call) { return TScriptValue(translate(call.asString(0))); },
        QStringLiteral("G Translation"),
        QStringLiteral("Vrací překlad řetězce, nebo přímo zadanou hodnotu, pokud překlad neexistuje"));
}

void registerReportFunctionLibraries()
{
    // A second run would add the same declarations to the global unit again. call_once makes
    // threads that arrive during the first run wait until it ends, and if a registration throws,
    // the flag stays unset and the next call starts over from the first library.
    static std::once_flag once;
    std::call_once(once, [] {
        TFRGFunctionLibrary_SQL::registerFunctions();
        TFRGFunctionLibrary_Settings::registerFunctions();
        TFRGFunctionLibrary_Chart::registerFunctions();
        TFRGFunctionLibrary_SelDialogs::registerFunctions();
        TFRGFunctionLibrary_Translation::registerFunctions();
    });
}
