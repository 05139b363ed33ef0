#include "SupportLibraries.h"

#include "DriverFolder.h"

#include <QFile>
#include <dlfcn.h>

namespace kvorix::tarnik {

QString supportLibraryFolder()
{
    const QString folder = driver::driverFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/SuppLib/");
}

SupportLibrary::SupportLibrary(const QString &path)
    : m_handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
{
}

SupportLibrary::~SupportLibrary() { unload(); }

void *SupportLibrary::symbol(const char *name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

QString SupportLibrary::lastError()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

bool SupportLibrary::unload()
{
    if (!m_handle)
        return true;
    void *handle = m_handle;
    m_handle = nullptr;
    return dlclose(handle) == 0;
}

} // namespace kvorix::tarnik
