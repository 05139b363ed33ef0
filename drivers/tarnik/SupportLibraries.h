#pragma once
// The outside libraries of the Tarnik driver (the fingerprint reader's SDK and
// the Dallas-key reader) live in SuppLib/ beside the driver library itself
// (drivers/SuppLib/ of the installed program), found from the library's own
// file, not from the process or its environment.

#include <QString>

namespace kvorix::tarnik {

// The folder with a trailing "/"; empty when the library's file is unknown.
QString supportLibraryFolder();

// A library opened with dlopen for one use and closed again.
class SupportLibrary {
public:
    explicit SupportLibrary(const QString &path);
    ~SupportLibrary();
    SupportLibrary(const SupportLibrary &) = delete;
    SupportLibrary &operator=(const SupportLibrary &) = delete;

    bool loaded() const { return m_handle != nullptr; }
    void *symbol(const char *name) const;
    // The loader's message for the last failure.
    static QString lastError();
    // Closes the library now; false (with lastError) when the loader refused.
    bool unload();

private:
    void *m_handle = nullptr;
};

} // namespace kvorix::tarnik
