#pragma once
// The libraries the global unit starts with: the types and system routines a
// Pascal script expects, the classes (TObject, the exceptions, TStringList),
// and the wrappers of the data layer (connection, query, data set, field).

#include "TScriptValue.h"

#include <QVariant>

class TScriptUnit;

namespace kvorix::script {

void registerSystemTypes(TScriptUnit &unit);
void registerSystemRoutines(TScriptUnit &unit);
// What the Math, DateUtils, StrUtils and SysUtils units add to the system routines.
void registerMathLibrary(TScriptUnit &unit);
void registerDateLibrary(TScriptUnit &unit);
void registerTextLibrary(TScriptUnit &unit);
// The file-name routines of SysUtils: texts only, no file is touched.
void registerFileNameLibrary(TScriptUnit &unit);
void registerClassesLibrary(TScriptUnit &unit);
void registerDataLibrary(TScriptUnit &unit);

// Values between scripts and the data layer: null is null, a date-time is its
// wall-clock QDateTime, an array a list. A value without a data-layer form
// (an object) raises the script's EVariantTypeCastError.
TScriptValue fromQVariant(const QVariant &value);
QVariant toQVariant(const TScriptValue &value);

} // namespace kvorix::script
