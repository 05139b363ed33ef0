#pragma once
// What the routine libraries of the System, SysUtils, Math and DateUtils units
// share: the categories their routines are listed under, the check of a
// floating-point result, and the marks of routines and values.

#include "ScriptRuntime.h"
#include "TScriptUnit.h"
#include "TScriptValue.h"

#include <QString>
#include <cmath>

namespace kvorix::script::library {

inline const QString kConversion = QStringLiteral("Conversion");
inline const QString kStrings = QStringLiteral("Strings");
inline const QString kMath = QStringLiteral("Mathematics");
inline const QString kDates = QStringLiteral("Date and time");
inline const QString kFileNames = QStringLiteral("File names");

// A result that is not a number, or is infinite, raises the matching fault.
inline double checkedMath(double r)
{
    if (std::isnan(r))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    if (std::isinf(r))
        raiseFault("EOverflow", QStringLiteral("Floating point overflow"));
    return r;
}

inline TScriptValue dateValue(TDateTime d)
{
    return TScriptValue::dateTime(d);
}

// A routine without side effects, which the compiler may fold.
inline void pure(TScriptUnit::Function &f)
{
    f.pure = true;
}

} // namespace kvorix::script::library
