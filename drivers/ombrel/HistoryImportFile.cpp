/*
 * Holds a history file as one decoded string with a start and length for each line, and writes
 * what is left of it back in the encoding it was read in. loadBytes fills the text, the spans and
 * the encoding; line, keptText and keepFrom only read them, so indexes stay fixed until the next
 * load or clear. setAside adds a flag for each line, which keptText obeys from then on. The static
 * appendLines and convertToUtf8 work on a file by its path and touch none of this state.
 */
#include "HistoryImportFile.h"

#include "AnsiCodePage.h"
#include "DurableFiles.h"
#include "MailLineOrigin.h"
#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

using Encoding = HistoryImportFile::Encoding;

const QByteArray utf8Mark("\xEF\xBB\xBF", 3);
const QByteArray utf16LEMark("\xFF\xFE", 2);
const QByteArray utf16BEMark("\xFE\xFF", 2);

// Ansi also stands for "no mark found", which is what empty or one-byte input gives.
Encoding encodingOf(QByteArrayView start)
{
    if (start.startsWith(utf8Mark))
        return Encoding::Utf8;
    if (start.startsWith(utf16LEMark))
        return Encoding::Utf16LE;
    if (start.startsWith(utf16BEMark))
        return Encoding::Utf16BE;
    return Encoding::Ansi;
}

QByteArray markOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: return utf8Mark;
    case Encoding::Utf16LE: return utf16LEMark;
    case Encoding::Utf16BE: return utf16BEMark;
    case Encoding::Ansi: break;
    }
    return {};
}

QStringConverter::Encoding converterOf(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf16LE: return QStringConverter::Utf16LE;
    case Encoding::Utf16BE: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
    }
}

// The text without its byte order mark.
QString decode(QByteArrayView bytes, Encoding encoding, qsizetype markSize)
{
    // markSize must not exceed the input: callers pass the size of a mark just found in these
    // bytes, or 0.
    bytes = bytes.sliced(markSize);
    if (encoding == Encoding::Ansi)
        return fromAnsi(bytes);
    QStringDecoder decoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encode(QStringView text, Encoding encoding)
{
    if (encoding == Encoding::Ansi)
        return toAnsi(text);
    QStringEncoder encoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace

void HistoryImportFile::load(const QString &path)
{
    clear();
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        failWithSystemError(errno);
    loadBytes(readAll(fd.get()));
    // Set last, since loadBytes clears the path.
    m_path = path;
}

void HistoryImportFile::loadBytes(const QByteArray &bytes, Encoding withoutMark)
{
    clear();
    m_encoding = encodingOf(bytes);
    // Measured before withoutMark takes over: unmarked UTF-8 text would otherwise lose its first
    // three bytes.
    const qsizetype markSize = markOf(m_encoding).size();
    if (m_encoding == Encoding::Ansi)
        m_encoding = withoutMark;
    m_text = decode(bytes, m_encoding, markSize);

    // Lines as a string list reads them: CR LF, CR or LF ends one; the break
    // after the last line makes no empty line.
    const qsizetype size = m_text.size();
    const QChar *text = m_text.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // For "ab\r\n\ncd" the spans are {0,2}, {4,0} and {5,2}: the step below takes CR LF as one
        // break, while the second LF ends an empty line.
        m_lines.push_back({start, i - start});
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        m_lines.push_back({start, size - start});
}

void HistoryImportFile::clear()
{
    m_path.clear();
    m_text.clear();
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_asideLines.clear();
    m_encoding = Encoding::Ansi;
}

// The view points into m_text and is good until the next load or clear; an index out of range
// throws std::out_of_range.
QStringView HistoryImportFile::line(int index) const
{
    const Span &span = m_lines.at(static_cast<size_t>(index));
    return QStringView(m_text).mid(span.start, span.length);
}

QString HistoryImportFile::keptText(int first) const
{
    first = qMax(first, 0);
    if (first >= count())
        return {};
    if (m_asideLines.empty())
        return m_text.mid(m_lines[static_cast<size_t>(first)].start);
    QString text;
    for (size_t i = static_cast<size_t>(first); i < m_lines.size(); ++i) {
        if (m_asideLines[i])
            continue;
        const qsizetype end = i + 1 < m_lines.size() ? m_lines[i + 1].start : m_text.size();
        text += QStringView(m_text).mid(m_lines[i].start, end - m_lines[i].start);
    }
    return text;
}

// Built from the text in memory, not from the disk, so nothing may be appended to the file between
// load and this call. The mark is put back because decode left it out.
void HistoryImportFile::keepFrom(int first) const
{
    replaceFile(m_path, markOf(m_encoding) + encode(keptText(first), m_encoding));
}

// When the append fails, no flag is set and this file stays as it was; a stop between the two
// writes leaves a line in both files rather than in neither.
void HistoryImportFile::setAside(const std::vector<int> &indexes, const QString &asidePath)
{
    if (indexes.empty())
        return;
    QStringList lines;
    // As the terminal system wrote them, without the message the mailbox import noted.
    for (const int index : indexes)
        lines << lineText(line(index)).toString();
    // Kept where the user can see them before they leave the import file.
    appendLines(asidePath, lines);
    // Flags of earlier calls stay. Before the first call the vector is empty, which keptText takes
    // as nothing set aside.
    m_asideLines.resize(m_lines.size(), 0);
    for (const int index : indexes)
        m_asideLines.at(static_cast<size_t>(index)) = 1;
    keepFrom(0);
}

void HistoryImportFile::appendLines(const QString &path, const QStringList &lines)
{
    const QByteArray local = QFile::encodeName(path);
    FileDescriptor fd(::open(local.constData(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        failWithSystemError(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        failWithSystemError(errno);
    if (!S_ISREG(st.st_mode))
        throw TOmbrelTerminalAPIException(QStringLiteral("Cesta nevede na soubor."));

    // The file's encoding and whether its last line has its break.
    char head[3] = {};
    const ssize_t headSize = ::pread(fd.get(), head, sizeof head, 0);
    if (headSize < 0)
        failWithSystemError(errno);
    // A new file is begun in UTF-8.
    const Encoding encoding = st.st_size == 0 ? Encoding::Utf8 : encodingOf(QByteArrayView(head, headSize));
    const qsizetype unit = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? 2 : 1;
    QByteArray bytes = st.st_size == 0 ? markOf(encoding) : QByteArray();
    // A file holding only its mark has no last line to end. UTF-16 needs two bytes for one
    // character: of 8 bytes, those at 6 and 7 are read.
    if (st.st_size > markOf(encoding).size()) {
        char tail[2] = {};
        if (::pread(fd.get(), tail, static_cast<size_t>(unit), st.st_size - unit) != unit)
            failWithSystemError(errno ? errno : EIO);
        const QString last = decode(QByteArray(tail, unit), encoding, 0);
        if (last != QLatin1String("\n") && last != QLatin1String("\r"))
            bytes += encode(u"\r\n", encoding);
    }
    for (const QString &line : lines)
        bytes += encode(QString(line + QLatin1String("\r\n")), encoding);
    writeAll(fd.get(), bytes);
    syncFile(fd.get());
    fd.close();
    if (st.st_size == 0)
        syncFolder(QFileInfo(path).absolutePath());
}

void HistoryImportFile::convertToUtf8(const QString &path)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ENOENT)
            return;
        failWithSystemError(errno);
    }
    const QByteArray bytes = readAll(fd.get());
    fd.close();
    // An empty file can stay, as appendLines begins it in UTF-8. A marked one returns here too, so
    // a second call changes nothing.
    if (bytes.isEmpty() || encodingOf(bytes) != Encoding::Ansi)
        return;
    replaceFile(path, utf8Mark + encode(fromAnsi(bytes), Encoding::Utf8));
}

} // namespace kvorix::driver::ombrel
