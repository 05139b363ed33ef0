/*
 * Reduces each message to one line and hands it to a sink; the default sink settles once, at
 * construction, whether lines get a priority prefix, and writes them to stderr.
 */
#include "ReaderJournal.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>

TReaderJournal::TReaderJournal()
{
    const bool journal = errorOutputIsJournal();
    m_sink = [journal](TLevel level, const QString &line) {
        static std::mutex lock;
        // Under the journal an error becomes "<3>text"; prefix, text and newline form one buffer,
        // so a single locked write keeps the lines of several threads apart.
        const QByteArray bytes = (journal ? QStringLiteral("<%1>").arg(int(level)) : QString()).toUtf8()
            + line.toUtf8() + '\n';
        std::lock_guard guard(lock);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    };
}

void TReaderJournal::write(TLevel level, const QString &text)
{
    m_sink(level, oneLine(text));
}

QString TReaderJournal::oneLine(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    QStringList lines;
    for (const QString &line : text.split(breaks))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.join(QStringLiteral(" | "));
}

bool TReaderJournal::errorOutputIsJournal()
{
    const char *stream = std::getenv("JOURNAL_STREAM");
    if (!stream)
        return false;
    unsigned long long device = 0, inode = 0;
    if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2)
        return false;
    // The variable may be inherited although stderr was redirected since, so its numbers must
    // match what descriptor 2 really is.
    struct stat st {};
    return ::fstat(2, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}
