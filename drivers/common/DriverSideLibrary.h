#pragma once
// A library a driver opens from its own folder (drivers/ beside the program,
// DriverFolder.h): the family's parameter editor in ParamsEd/, the windows
// plug-in in Windows/, an outside library (a reader's kit) in SuppLib/. One
// way for all of them: the library is opened when the object is made, and a
// library or function that is missing is not a failure of its own but an
// answer (null), with the same text for every side library in failure(); the
// caller decides whether it can do without it (a waiting window is left out,
// an editor answers "not confirmed", a window that must ask the user fails
// with the text).
//
// A library opened for the object (an editor, a reader's kit) is closed with
// it. One kept for the process (the windows plug-in: Qt Widgets code whose
// windows and queued calls may outlive the driver's own call) stays mapped
// even after the driver itself is unloaded.

#include <QString>

namespace kvorix::driver {

// <driver folder>/<subfolder>/<fileName>; empty when the name is not a plain
// file name of that folder (a name from settings can lead nowhere else).
QString sideLibraryPath(const QString &subfolder, const QString &fileName);

class DriverSideLibrary {
public:
    enum class TLifetime { Object, Process };

    explicit DriverSideLibrary(const QString &path, TLifetime lifetime = TLifetime::Object);
    ~DriverSideLibrary();
    DriverSideLibrary(const DriverSideLibrary &) = delete;
    DriverSideLibrary &operator=(const DriverSideLibrary &) = delete;

    const QString &path() const { return m_path; }
    bool loaded() const { return m_handle != nullptr; }
    // The function's address; null when the library or the function is
    // missing, failure() then says which.
    void *symbol(const char *name);
    template <class Function>
    Function function(const char *name)
    {
        return reinterpret_cast<Function>(symbol(name));
    }
    // Closes a library opened for the object now; false when the loader
    // refused (failure() says why).
    bool unload();

    // "Knihovnu "…" nelze načíst!", "Funkci "…" v knihovně "…" nelze najít!"
    // or "Knihovnu "…" nelze uvolnit!", each followed by CR and the loader's
    // reason; empty while nothing failed.
    const QString &failure() const { return m_failure; }
    // The loader's own reason alone.
    const QString &reason() const { return m_reason; }

private:
    void fail(const QString &text);

    QString m_path;
    TLifetime m_lifetime;
    void *m_handle = nullptr;
    QString m_failure;
    QString m_reason;
};

} // namespace kvorix::driver
