#include "EditorLibrary.h"

#include "DriverExports.h"
#include "DriverFolder.h"

#include <dlfcn.h>

namespace kvorix::driver {

namespace {

struct LoadedLibrary {
    void *handle = nullptr;
    explicit LoadedLibrary(const QByteArray &path) : handle(dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary()
    {
        if (handle)
            dlclose(handle);
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;
};

} // namespace

QString editorLibraryPath(const QString &libraryName)
{
    return driverFolder() + QStringLiteral("/ParamsEd/") + libraryName;
}

DriverBool callEditorLibrary(const QString &libraryName, const void *settings, std::int32_t settingsSize,
                             char16_t *parameters)
{
    // The name is the family's own; still, it must name a file in ParamsEd.
    if (libraryName.isEmpty() || libraryName.contains(u'/') || libraryName == QLatin1String(".."))
        return driverFalse;
    LoadedLibrary library(editorLibraryPath(libraryName).toLocal8Bit());
    if (!library.handle)
        return driverFalse;
    auto edit = reinterpret_cast<TEditParamsFunction>(dlsym(library.handle, "editParams"));
    if (!edit)
        return driverFalse;
    return toDriverBool(edit(settings, settingsSize, parameters) != 0);
}

} // namespace kvorix::driver
