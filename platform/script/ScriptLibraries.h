#pragma once
// The libraries the global unit starts with: the types and system routines a
// Pascal script expects, the classes (TObject, the exceptions, TStringList),
// and the wrappers of the data layer (connection, query, data set, field).

class TScriptUnit;

namespace kvorix::script {

void registerSystemTypes(TScriptUnit &unit);
void registerSystemRoutines(TScriptUnit &unit);
void registerClassesLibrary(TScriptUnit &unit);
void registerDataLibrary(TScriptUnit &unit);

} // namespace kvorix::script
