/*
 * Gives scripts a set of database functions: running a command, counting records, finding serial
 * numbers, building SQL text and writing to the log. Each handler reads its arguments by position,
 * calls a data layer routine and wraps the answer in a TScriptValue. How a nil connection is
 * treated depends on the function: where SQL must be run it is an error, for the SQL text builders
 * it passes as a default description, and the log procedure does nothing. The handlers capture
 * nothing, so the module object need not outlive its constructor.
 */
#include "TDBUtilsRTTIModule.h"

#include "BindingTable.h"
#include "DBPlatform.h"
#include "DBUtils.h"
#include "EventLog.h"
#include "ScriptBindingValues.h"
#include "ScriptLibraries.h"
#include "TConnection.h"
#include "TDataSet.h"

using C = TScriptCall;

TDBUtilsRTTIModule::TDBUtilsRTTIModule(TScriptUnit &unit)
{
    // The numbers in the handlers are positions in the Pascal declaration, counted from 0: in
    // executeSQLCommand the connection is 0, SQLText 1 and errMsg 2. Whoever adds or reorders a
    // parameter must change the handler with it, as the compiler can't see a mismatch with the
    // declaration text.
    registerBindings(
        unit, QStringLiteral("G Database Utilities"),
        {
            {u"function executeSQLCommand(connection:TADOConnection; SQLText: string; var errMsg:string): boolean"_qs,
             u"Provede SQL příkaz SQLText. Vrací true pokud byl příkaz proveden bez chyby, jinak vrací false a nastaví výstupní parametr errMsg."_qs,
             [](C &c) {
                 // Stands before the try on purpose of effect: an exception raised here goes on to
                 // the script and does not become a False result.
                 c.requireOutsideAccess(QStringLiteral("provést příkaz SQL"));
                 // Every failure becomes the result: the script sees False and the message.
                 try {
                     // The connection is looked up inside the try, so a nil one also gives False,
                     // with its message in errMsg.
                     requiredConnection(c, 0).executeDirect(c.asString(1));
                     return TScriptValue(true);
                 } catch (const std::exception &e) {
                     // Written on failure only; after a success errMsg keeps the value the script
                     // gave it, so a script has to go by the result.
                     c.setVar(2, TScriptValue(exceptionText(e)));
                     return TScriptValue(false);
                 }
             }},
            {u"function getRecordCountFromQuery(AQuery: TADOQuery): Longint"_qs,
             u"Vrací počet záznamů kolik vrací daný SQL dotaz."_qs,
             [](C &c) {
                 TDataSet *query = c.object<TDataSet>(0);
                 // A nil query answers -1, which can't be mistaken for a query without records.
                 return TScriptValue(query ? getRecordCountFromQuery(*query) : -1);
             }},
            {u"function getNextRecordSerialNumber(_connection:TADOConnection; tableName, serialNumberFieldName:string; filtr:string = ''):longint"_qs,
             u"Nalezne pro danou tabulku nové jedinečné sériové číslo."_qs,
             [](C &c) {
                 // There is no try here: a nil connection raises an exception in the script. The
                 // filter may be left out of the call, as the declaration gives it an empty
                 // default.
                 return TScriptValue(getNextRecordSerialNumber(requiredConnection(c, 0), c.asString(1), c.asString(2),
                                                               c.asString(3)));
             }},
            {u"function DB_DateTimeToSQLConst(connection:TADOConnection; dt:TDateTime):String"_qs,
             u"Převede hodnotu datumu a času do řetězcové konstanty pro vložení do SQL výrazu."_qs,
             [](C &c) { return TScriptValue(DB_DateTimeToSQLConst(connectionInfo(c, 0), false, c.asDateTime(1))); }},
            {u"function DB_DateToSQLConst(connection:TADOConnection; d:TDateTime):String"_qs,
             u"Převede hodnotu datumu do řetězcové konstanty pro vložení do SQL výrazu."_qs,
             [](C &c) { return TScriptValue(DB_DateToSQLConst(connectionInfo(c, 0), false, c.asDateTime(1))); }},
            {u"function DB_VariantToSQLConst(connection:TADOConnection; _val:Variant; _emptyStringToNull:boolean=true):string"_qs,
             u"Převede hodnotu variant do řetězcové konstanty pro vložení do SQL výrazu. Výsledná konstanta je vytvořena podle variant typu předané hodnoty. Parametr connection je potřebný jen pro hodnoty TDateTime, jnak může být nil."_qs,
             [](C &c) {
                 // The value is passed on as a variant, not read as text, because the form of the
                 // constant depends on the value's type. A nil connection is accepted by
                 // connectionInfo, as the description promises for values other than dates.
                 return TScriptValue(DB_VariantToSQLConst(connectionInfo(c, 0), kvorix::script::toQVariant(c[1]), c.asBoolean(2)));
             }},
            {u"function SQLFunc_ExtractYear(connection:TADOConnection; fieldName:String): String"_qs,
             u"Vrací část SQL dotazu, která ze zadaného pole vypočítá rok."_qs,
             [](C &c) { return TScriptValue(SQLFunc_ExtractYear(connectionInfo(c, 0), c.asString(1))); }},
            {u"function SQLFunc_ExtractMonth(connection:TADOConnection; fieldName:String): String"_qs,
             u"Vrací část SQL dotazu, která ze zadaného pole vypočítá měsíc."_qs,
             [](C &c) { return TScriptValue(SQLFunc_ExtractMonth(connectionInfo(c, 0), c.asString(1))); }},
            {u"function SQLFunc_ExtractDay(connection:TADOConnection; fieldName:String):String"_qs,
             u"Vrací část SQL dotazu, která ze zadaného pole vypočítá den."_qs,
             [](C &c) { return TScriptValue(SQLFunc_ExtractDay(connectionInfo(c, 0), c.asString(1))); }},
            {u"function SQLFunc_AddYear(connection:TADOConnection; fieldName,yearCount_Expression:String): String"_qs,
             u"Vrací SQL funkci pro přičtení roků k datumovému poli"_qs,
             [](C &c) { return TScriptValue(SQLFunc_AddYear(connectionInfo(c, 0), c.asString(1), c.asString(2))); }},
            {u"function SQLFunc_AddMonth(connection:TADOConnection; fieldName,monthCount_Expression:String): String"_qs,
             u"Vrací SQL funkci pro přičtení měsíců k datumovému poli"_qs,
             [](C &c) { return TScriptValue(SQLFunc_AddMonth(connectionInfo(c, 0), c.asString(1), c.asString(2))); }},
            {u"function SQLFunc_AddDay(connection:TADOConnection; fieldName,dayCount_Expression:String):String"_qs,
             u"Vrací SQL funkci pro přičtení dnů k datumovému poli"_qs,
             [](C &c) { return TScriptValue(SQLFunc_AddDay(connectionInfo(c, 0), c.asString(1), c.asString(2))); }},
            {u"function SQL_StrConcatOperator(connection:TADOConnection):String"_qs,
             u"Vrací SQL operátor pro spojování řetězců"_qs,
             [](C &c) { return TScriptValue(SQL_StrConcatOperator(connectionInfo(c, 0))); }},
            {u"procedure DB_AddRecordToLog(connection:TADOConnection; applicationID,userName,description:string; category:string = ''; comment:string='')"_qs,
             u"Přídá záznam do systémového logu."_qs,
             [](C &c) {
                 // With a nil connection the record is silently left out and the script goes on,
                 // so logging does not stop a script that runs without a database.
                 if (TConnection *connection = c.object<TConnection>(0))
                     DB_AddRecordToLog(connection, c.asString(1), c.asString(2), c.asString(3), c.asString(4),
                                       c.asString(5));
                 // Handlers of procedures also have to return a value, so an empty one stands for
                 // no result.
                 return TScriptValue();
             }},
        });
}
