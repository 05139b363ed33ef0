/*
 * Gives scripts two functions that turn numbers into text, one as money and one in words.
 */
#include "TFormatFcRTTIModule.h"

#include "BindingTable.h"
#include "FormatRoutines.h"
#include "GStrUtil.h"

using C = TScriptCall;
using namespace kvorix::script;

TFormatFcRTTIModule::TFormatFcRTTIModule(TScriptUnit &unit)
{
    registerBindings(
        unit, QStringLiteral("G Format functions"),
        {
            {u"function NumberToCurrencyStr(value:Currency):String"_qs,
             u"Converts a number value to a currency string, using local settings."_qs,
             [](C &c) {
                 // The separators and decimals come from the settings of the call, not from a
                 // global.
                 const TScriptFormatSettings &fs = c.formatSettings();
                 // Going to Currency and back drops the digits that Currency can't hold, so the
                 // text shows the amount as that type keeps it.
                 const double money = currencyToDouble(currencyFromDouble(c.asFloat(0)));
                 return TScriptValue(floatToStrF(money, FloatFormat::Currency, 18, fs.currencyDecimals, fs));
             }},
            {u"function NumberToText(value:Integer):String"_qs, u"Converts a number to a text spelled by words."_qs,
             [](C &c) { return TScriptValue(NumberToText(c.asInteger(0))); }},
        });
}
