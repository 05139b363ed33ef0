/*
 * Opens a driver library at run time and binds its exports by name to function pointers, noting
 * the names that do not resolve. One macro list drives both the binding and the list of names, so
 * a test comparing them with the library's symbols needs no second list. The symbols themselves
 * come from running nm. TextBuffer stands in for a caller's buffer and shows whether a driver
 * wrote past its end or left out the zero.
 */
#include "DriverLibrary.h"

#include <QProcess>
#include <algorithm>
#include <dlfcn.h>

DriverLibrary::DriverLibrary(const char *path) : m_handle(dlopen(path, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        return;
// A missing symbol leaves its pointer null and its name in m_missing, and the binding goes on with
// the next.
#define KVORIX_BIND_EXPORT(n)                                                   \
    n = reinterpret_cast<decltype(n)>(dlsym(m_handle, #n));                     \
    if (!n)                                                                     \
        m_missing.push_back(#n);
    KVORIX_DRIVER_EXPORTS(KVORIX_BIND_EXPORT)
#undef KVORIX_BIND_EXPORT
}

DriverLibrary::~DriverLibrary() { close(); }

void DriverLibrary::close()
{
    if (m_handle)
        dlclose(m_handle);
    // Lets the destructor run after an explicit close without a second dlclose. The bound pointers
    // are not reset, so nothing may be called through them from here on.
    m_handle = nullptr;
}

int DriverLibrary::registerBytes(const QString &terminalID, const QByteArray &settings, QString *error)
{
    TextBuffer text(4096);
    const int handle = registerTerminal(reinterpret_cast<const char16_t *>(terminalID.utf16()), settings.constData(),
                                        static_cast<std::int32_t>(settings.size()), text.data());
    if (error)
        *error = handle == -1 ? text.text() : QString();
    return handle;
}

QString DriverLibrary::lastError(int handle)
{
    TextBuffer text(4096);
    getLastErrorMsg(handle, text.data());
    return text.text();
}

std::vector<std::string> driverExportNames()
{
    std::vector<std::string> names;
#define KVORIX_NAME_EXPORT(n) names.push_back(#n);
    KVORIX_DRIVER_EXPORTS(KVORIX_NAME_EXPORT)
#undef KVORIX_NAME_EXPORT
    return names;
}

std::set<std::string> definedDynamicSymbols(const char *path)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromLocal8Bit(path)});
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
        return {};
    std::set<std::string> defined;
    for (const QByteArray &line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            defined.insert(fields.at(2).toStdString());
    }
    return defined;
}

// With size 256 there are 256 fill characters, the zero at index 256 and 16 guards from index 257.
TextBuffer::TextBuffer(int size, char16_t fill) : m_size(size), m_chars(static_cast<size_t>(size + 1 + guard), guardChar)
{
    std::fill(m_chars.begin(), m_chars.begin() + size, fill);
    m_chars[static_cast<size_t>(size)] = u'\0';
}

QString TextBuffer::text() const { return QString::fromUtf16(m_chars.data()); }

bool TextBuffer::guardIntact() const
{
    return std::all_of(m_chars.begin() + m_size + 1, m_chars.end(), [](char16_t c) { return c == guardChar; });
}

bool TextBuffer::terminated() const
{
    return std::find(m_chars.begin(), m_chars.begin() + m_size + 1, u'\0') != m_chars.begin() + m_size + 1;
}
