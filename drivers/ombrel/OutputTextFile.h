#pragma once
// One exchange file being written: lines in the Windows-1250 code page ended
// by CR LF. The lines go into a hidden file beside it, which is synced and
// renamed over the exchange file when closed, so that the terminal system finds
// the old list or the new one, never a half; a sending that is abandoned
// leaves the old file as it was. Only in a folder that lets the file be written
// but nothing be made beside it is the file emptied and written in place.
// A path that names a folder or a device, or a file that may not be written,
// is refused when the file is opened. Failures raise
// TOmbrelTerminalAPIException whose text is the cause alone; the caller puts
// it behind its own message.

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
    // Writes what is pending, syncs and puts the file in place.
    void close();
    // Drops what was written; the exchange file stays as it was.
    void abandon();

private:
    void openInPlace(const QString &path);
    void flush();

    FileDescriptor m_fd;
    QByteArray m_pending;
    QString m_path;     // where the file goes when closed
    QString m_tempPath; // where it is written until then; empty when written in place
};

} // namespace kvorix::driver::ombrel
