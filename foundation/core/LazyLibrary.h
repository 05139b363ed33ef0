#pragma once
// A shared library opened at its first use rather than at the program's start,
// and its functions resolved by name. The system's libraries are named by
// their soname ("libcurl.so.4"), the program's own modules by their path
// (programModulePath). Once open, a library stays loaded until the program
// ends. A library or function that cannot be found raises TGException with a
// message naming it; nothing is opened before the first call.
//
// A wrapper declares, in a namespace of its own, the few functions it needs:
//
//     namespace zint {
//     TLazyLibrary &library();      // static TLazyLibrary lib("libzint.so.2.11"); return lib;
//     KVORIX_LAZY_FUNCTION(library, ZBarcode_Create)
//     }
//
// and the code calls zint::ZBarcode_Create() where it called ZBarcode_Create().

#include <QString>

#include <mutex>
#include <utility>

class TLazyLibrary {
public:
    // fileName: a soname, found as the dynamic linker finds it, or an absolute path.
    explicit TLazyLibrary(QString fileName);
    TLazyLibrary(const TLazyLibrary &) = delete;
    TLazyLibrary &operator=(const TLazyLibrary &) = delete;

    // The address of the library's symbol; opens the library at the first call.
    void *symbol(const char *name);
    template <class Function>
    Function *function(const char *name)
    {
        return reinterpret_cast<Function *>(symbol(name));
    }
    // Whether the library has been opened (by a call that needed it).
    bool isLoaded() const;
    const QString &fileName() const { return m_fileName; }

private:
    void *handle();

    QString m_fileName;
    mutable std::mutex m_mutex;
    void *m_handle = nullptr;
};

// The path of the program's module of this name: "<the executable's
// folder>/modules/lib<name>.so". The executable's folder as the kernel knows
// it, whatever folder the program was told to use for its files.
QString programModulePath(const QString &name);

// A function of the namespace's library with the library's own name and
// signature, resolved once at its first call.
#define KVORIX_LAZY_FUNCTION(libraryFunction, name)                                                                   \
    template <class... Args>                                                                                          \
    inline auto name(Args &&...args)                                                                                  \
    {                                                                                                                 \
        static auto *const resolved = libraryFunction().template function<decltype(::name)>(#name);                  \
        return resolved(std::forward<Args>(args)...);                                                                 \
    }
