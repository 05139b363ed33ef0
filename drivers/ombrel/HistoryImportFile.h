#pragma once
// The import file of one terminal: the history lines waiting to be read by the
// host. Its text is Windows-1250 unless it starts with a UTF-8 or UTF-16 byte
// order mark; lines end with CR LF, CR or LF. Lines appended to it, and the
// lines kept after a read that broke off, are written in the file's own
// encoding, so nothing is lost in a conversion; a file the mailbox import
// begins is UTF-8 with its mark, so that any character of an attachment stays.

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace kvorix::driver::ombrel {

class HistoryImportFile {
public:
    // Reads the whole file; fails with TOmbrelTerminalAPIException.
    void load(const QString &path);
    enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

    // The same for bytes in memory (an attached file); keepFrom needs a path.
    // Text without a byte order mark is read in withoutMark.
    void loadBytes(const QByteArray &bytes, Encoding withoutMark = Encoding::Ansi);
    void clear();

    int count() const { return static_cast<int>(m_lines.size()); }
    QStringView line(int index) const;

    // Replaces the file by its lines from `first` on, byte for byte as they
    // were, without the lines set aside; with nothing left it keeps an empty
    // file of the same encoding.
    void keepFrom(int first) const;

    // Appends the lines at these indexes to the file at asidePath (as
    // appendLines does), then replaces this file without them; they keep
    // their indexes here. Fails with TOmbrelTerminalAPIException.
    void setAside(const std::vector<int> &indexes, const QString &asidePath);

    // Appends the lines to the file at path (made with mode 0600 when
    // missing, and then in UTF-8 with its mark), each ended by CR LF, and
    // syncs it. A last line without its break gets one first.
    static void appendLines(const QString &path, const QStringList &lines);

    // Rewrites a file in the code page as UTF-8 with its mark (whole or not
    // at all); any other file, or none, is left alone.
    static void convertToUtf8(const QString &path);

private:
    struct Span {
        qsizetype start;
        qsizetype length;
    };

    // The text of the lines from `first` on, each with its own line break,
    // without those set aside.
    QString keptText(int first) const;

    QString m_path;
    QString m_text;
    std::vector<Span> m_lines;
    std::vector<char> m_asideLines;
    Encoding m_encoding = Encoding::Ansi;
};

} // namespace kvorix::driver::ombrel
