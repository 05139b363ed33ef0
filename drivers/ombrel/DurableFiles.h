#pragma once
// File operations that leave either the old or the new state on disk, never a
// half: every write is synced before it counts, and a file is replaced by
// renaming a synced copy over it. Failures raise TOmbrelTerminalAPIException
// with the operating system's text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kvorix::driver::ombrel {

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept;
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    int release();
    // Closes and reports a failure of the close itself.
    void close();

private:
    int m_fd = -1;
};

// Reads what is there, up to size bytes; 0 at the end of the file.
qsizetype readSome(int fd, char *buffer, qsizetype size);
// Reads to the end of the file.
QByteArray readAll(int fd);
// Writes all bytes; fails on a short write.
void writeAll(int fd, QByteArrayView bytes);
void syncFile(int fd);
// Syncs the folder's entry list, so that a file made or renamed in it stays.
void syncFolder(const QString &folder);

// A new file in the folder named by the first free "_Kyl_OMBREL<n>_.tmp"
// (n from 0 to 99), made exclusively with mode 0600 and locked (flock) while
// its descriptor stays open: keep it open until the file is renamed away or
// removed. A file of the pattern that nobody locks and that has not changed
// for a minute was left by a maker that was killed: its name is taken again.
struct TempFile {
    QString path;
    FileDescriptor fd;
};
TempFile createTempFile(const QString &folder);

// Moves a file. Within one file system it is renamed; across file systems it
// is copied into the target's folder, synced, renamed into place and only then
// removed from where it was (when it cannot be removed, the copy goes again).
void moveFile(const QString &from, const QString &to);

// Replaces the file's content with the bytes through a synced copy renamed over it.
void replaceFile(const QString &path, QByteArrayView bytes);

} // namespace kvorix::driver::ombrel
