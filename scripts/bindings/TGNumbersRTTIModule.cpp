/*
 * Registers rounding, minimum, maximum and equality for scripts. Rounding and equality are left to
 * the GNumbers routines, while minimum and maximum are taken here from the two arguments. The
 * rounding results are cast to double before they are wrapped, so a script gets double precision
 * although the declarations say Extended.
 */
#include "TGNumbersRTTIModule.h"

#include "BindingTable.h"
#include "GNumbers.h"

#include <algorithm>

using C = TScriptCall;

TGNumbersRTTIModule::TGNumbersRTTIModule(TScriptUnit &unit)
{
    // Argument numbers follow the declared names, not the groups: in FltEqual, P1 is 0, P2 is 1
    // and Decimals is 2.
    registerBindings(
        unit, QStringLiteral("G Mathematical functions"),
        {
            {u"function FltRound(P: Extended; Decimals: Integer): Extended"_qs,
             u"Zaokrouhlí P na požadovaný počet desetinných míst, který je v Decimals."_qs,
             [](C &c) { return TScriptValue(double(FltRound(c.asFloat(0), c.asInteger(1)))); }},
            {u"function FltRoundToIncrement(P: Extended; direction:integer; increment:double): Extended"_qs,
             u"Zaokrouhlí P na násobek hodnoty increment podle směru (direction). direction:  -1 - dolů, 0 - normélně zaokrouhlí (do půlky hodnoty dolů, pak nahoru), 1 - nahoru."_qs,
             [](C &c) {
                 // The direction is handed on as given. By the help text, 7.3 with increment 0.5
                 // becomes 7.0 for -1 and 7.5 for 1.
                 return TScriptValue(double(FltRoundToIncrement(c.asFloat(0), c.asInteger(1), c.asFloat(2))));
             }},
            {u"function FltMin(F1,F2: Extended): Extended"_qs, u"Vrátí minimum z předaných parametrů."_qs,
             [](C &c) { return TScriptValue(std::min(c.asFloat(0), c.asFloat(1))); }},
            {u"function FltMax(F1,F2: Extended): Extended"_qs, u"Vrátí maximum z předaných parametrů."_qs,
             [](C &c) { return TScriptValue(std::max(c.asFloat(0), c.asFloat(1))); }},
            {u"function FltEqual(P1,P2: Float; Decimals: Integer): Boolean"_qs,
             u"Vrací true, pokud jsou P1 a P2 na požadovaný počet desetiných míst shodná."_qs,
             [](C &c) { return TScriptValue(FltEqual(c.asFloat(0), c.asFloat(1), c.asInteger(2))); }},
        });
}
