#include "EditorLibrary.h"

#include "DriverExports.h"
#include "DriverSideLibrary.h"

namespace kvorix::driver {

QString editorLibraryPath(const QString &libraryName)
{
    return sideLibraryPath(QStringLiteral("ParamsEd"), libraryName);
}

DriverBool callEditorLibrary(const QString &libraryName, const void *settings, std::int32_t settingsSize,
                             char16_t *parameters)
{
    // The name is the family's own; still, it must name a file in ParamsEd.
    DriverSideLibrary library(editorLibraryPath(libraryName));
    auto edit = library.function<TEditParamsFunction>("editParams");
    if (!edit)
        return driverFalse;
    return toDriverBool(edit(settings, settingsSize, parameters) != 0);
}

} // namespace kvorix::driver
