#pragma once
// Calls the family's parameter editor: loads ParamsEd/<name> from the folder of
// the driver library (drivers/ beside the host program) for this one call and
// frees it again, as every side library is loaded (DriverSideLibrary.h).

#include "DriverText.h"

#include <QString>

namespace kvorix::driver {

// The editor's answer (-1 when the user confirmed, else 0); 0 when the library
// or its export editParams is missing.
DriverBool callEditorLibrary(const QString &libraryName, const void *settings, std::int32_t settingsSize,
                             char16_t *parameters);

// Where the editor library of that name is looked for; empty for a name that
// is no plain file name.
QString editorLibraryPath(const QString &libraryName);

} // namespace kvorix::driver
