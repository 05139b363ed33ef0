#pragma once
// One exchange file being written: created anew (emptied) when opened, lines
// in the Windows-1250 code page ended by CR LF, synced when closed. A path
// that names a folder or a device is refused before anything is written.
// Failures raise TOmbrelTerminalAPIException whose text is the cause alone;
// the caller puts it behind its own message.

#include "DurableFiles.h"

#include <QByteArray>
#include <QString>

namespace kvorix::driver::ombrel {

class OutputTextFile {
public:
    OutputTextFile() = default;
    // Closes a file still open without a word.
    ~OutputTextFile();
    OutputTextFile(const OutputTextFile &) = delete;
    OutputTextFile &operator=(const OutputTextFile &) = delete;

    void create(const QString &path);
    bool isOpen() const { return m_fd.isOpen(); }
    void writeLine(const QString &line);
    // Writes what is pending, syncs and closes.
    void close();
    // Closes without writing what is pending; for a file left by a failure.
    void abandon();

private:
    void flush();

    FileDescriptor m_fd;
    QByteArray m_pending;
};

} // namespace kvorix::driver::ombrel
