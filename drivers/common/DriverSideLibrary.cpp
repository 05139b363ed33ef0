/*
 * Opens a shared library by path, looks up functions in it and closes it, keeping the text of the
 * latest failure instead of throwing. Each loader call follows a dlerror() that drops any older
 * error, so the text read after a failure belongs to that call. An address from symbol() may be
 * used only while the library stays mapped.
 */
#include "DriverSideLibrary.h"

#include "DriverFolder.h"

#include <QFile>

#include <dlfcn.h>

namespace kvorix::driver {

namespace {

QString loaderReason()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

QString sideLibraryPath(const QString &subfolder, const QString &fileName)
{
    // A slash would let a name such as "../x.so" leave the subfolder.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName == QLatin1String(".")
        || fileName == QLatin1String(".."))
        return {};
    return driverFolder() + u'/' + subfolder + u'/' + fileName;
}

DriverSideLibrary::DriverSideLibrary(const QString &path, TLifetime lifetime) : m_path(path), m_lifetime(lifetime)
{
    if (m_path.isEmpty()) {
        m_reason = QStringLiteral("Chybný název knihovny.");
        m_failure = QStringLiteral("Knihovnu \"%1\" nelze načíst!\r%2").arg(m_path, m_reason);
        return;
    }
    // RTLD_LOCAL: its symbols answer only through this handle.
    const int flags = RTLD_NOW | RTLD_LOCAL | (lifetime == TLifetime::Process ? RTLD_NODELETE : 0);
    dlerror();
    m_handle = dlopen(QFile::encodeName(m_path).constData(), flags);
    if (!m_handle)
        fail(QStringLiteral("Knihovnu \"%1\" nelze načíst!").arg(m_path));
}

DriverSideLibrary::~DriverSideLibrary() { unload(); }

void DriverSideLibrary::fail(const QString &text)
{
    // dlerror() gives its text once and then forgets it, so it is kept here for both messages.
    m_reason = loaderReason();
    m_failure = m_reason.isEmpty() ? text : text + u'\r' + m_reason;
}

void *DriverSideLibrary::symbol(const char *name)
{
    if (!m_handle)
        return nullptr;
    dlerror();
    void *address = dlsym(m_handle, name);
    if (!address)
        fail(QStringLiteral("Funkci \"%1\" v knihovně \"%2\" nelze najít!").arg(QLatin1String(name), m_path));
    return address;
}

bool DriverSideLibrary::unload()
{
    if (!m_handle)
        return true;
    void *handle = m_handle;
    // Cleared before dlclose, so the destructor does not close the handle again after an explicit
    // unload, even one that failed.
    m_handle = nullptr;
    // A library kept for the process stays mapped whatever happens to its handle.
    dlerror();
    if (dlclose(handle) == 0)
        return true;
    fail(QStringLiteral("Knihovnu \"%1\" nelze uvolnit!").arg(m_path));
    return false;
}

} // namespace kvorix::driver
