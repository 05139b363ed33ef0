#pragma once
// Operators on variants, decided by the kinds of the values at run time, as
// the platform defines them: texts join with "+" and otherwise read as numbers,
// null makes an arithmetic result null, two integers stay an integer, a date
// plus a number stays a date, a Boolean counts as -1 or 0.

#include "ScriptLexer.h"
#include "TScriptFormatSettings.h"
#include "TScriptValue.h"

namespace kvorix::script {

TScriptValue variantArith(Tok op, const TScriptValue &a, const TScriptValue &b, const TScriptFormatSettings &fs);
TScriptValue variantNegate(const TScriptValue &a, const TScriptFormatSettings &fs);
TScriptValue variantNot(const TScriptValue &a);
// The comparison of two variants: true when "a op b" holds. A null operand
// equals only null and is neither less nor greater than anything.
bool variantCompare(Tok op, const TScriptValue &a, const TScriptValue &b, const TScriptFormatSettings &fs);

} // namespace kvorix::script
