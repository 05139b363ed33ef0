#include "EditorLibrary.h"

#include "DriverExports.h"
#include "ProgramFolder.h"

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
    QString folder = programFolder();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("drivers/ParamsEd/") + libraryName;
}

DriverBool callEditorLibrary(const QString &libraryName, const void *settings, std::int32_t settingsSize,
                             char16_t *parameters)
{
    // The name is the family's own; still, it must name a file in ParamsEd.
    if (libraryName.isEmpty() || libraryName.contains(u'/') || libraryName == QLatin1String("..")
        || programFolder().isEmpty())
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
