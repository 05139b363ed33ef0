/*
 * Opens a shared library on demand and looks up its functions by name, with one mutex per object
 * guarding the handle. symbol() gets the handle through handle(), which opens the library or
 * throws, and then resolves the name. A failed open leaves the handle null, so the next call tries
 * again.
 */
#include "LazyLibrary.h"

#include "ProgramLayout.h"
#include "TGException.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

QString dlText()
{
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

TLazyLibrary::TLazyLibrary(QString fileName) : m_fileName(std::move(fileName)) {}

void *TLazyLibrary::handle()
{
    std::lock_guard lock(m_mutex);
    if (!m_handle) {
        // RTLD_LOCAL: its symbols answer only through this handle. Never
        // closed: libraries such as GLib cannot be unloaded safely.
        m_handle = dlopen(QFile::encodeName(m_fileName).constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m_handle)
            throw TGException(QStringLiteral("Knihovnu \"%1\" nelze načíst!\r%2").arg(m_fileName, dlText()));
    }
    return m_handle;
}

void *TLazyLibrary::symbol(const char *name)
{
    // handle() locks the same non-recursive mutex and releases it on return, so it must run before
    // the lock below.
    void *library = handle();
    std::lock_guard lock(m_mutex);
    // Discards any older error, so that dlText() reports this lookup's own.
    dlerror();
    void *address = dlsym(library, name);
    if (!address)
        throw TGException(QStringLiteral("Funkci \"%1\" v knihovně \"%2\" nelze najít!\r%3")
                              .arg(QLatin1String(name), m_fileName, dlText()));
    return address;
}

bool TLazyLibrary::isLoaded() const
{
    std::lock_guard lock(m_mutex);
    return m_handle != nullptr;
}

QString programModulePath(const QString &name)
{
    return executableLayout().moduleFolder() + QStringLiteral("/lib") + name + QStringLiteral(".so");
}
