/*
 * Turns a mask string into a list of paths with their file data. splitMasks cuts the string into
 * single masks, and collect expands one of them by listing its folder and testing the names with
 * matches. For a folder the mask names, and for subfolders, collect calls itself with a longer
 * mask. These calls append to the same found list, so a folder stands before its contents.
 */
#include "FileMaskCollector.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QStringList TFileMaskCollector::splitMasks(const QString &masks)
{
    static const QRegularExpression separators(QStringLiteral("[,;|]+"));
    QStringList result;
    for (const QString &mask : masks.split(separators, Qt::SkipEmptyParts)) {
        // A part made of blanks alone is dropped here, since the split skips only empty ones:
        // "a.txt, ;b" gives "a.txt" and "b".
        const QString trimmed = mask.trimmed();
        if (!trimmed.isEmpty())
            result << trimmed;
    }
    return result;
}

bool TFileMaskCollector::matches(const QString &pattern, const QString &name)
{
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*"))
        return true;
    // Greedy wildcard match with one back-track point per "*".
    int p = 0, n = 0, star = -1, resume = 0;
    // On a mismatch the latest "*" takes one more character and matching resumes behind it: "*ab"
    // on "aab" fails at the second "a", goes back to n = 1 and then succeeds.
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == QLatin1Char('?') || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match an empty rest, so "ab*" accepts "ab".
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

namespace {

bool hasExtension(const QString &name)
{
    return name.lastIndexOf(QLatin1Char('.')) >= 0;
}

// The entries of a folder as the file system lists them, without "." and "..".
QFileInfoList entriesOf(const QString &folder)
{
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    return dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace

void TFileMaskCollector::collect(const QString &maskIn, bool includeSubdirectories, std::vector<TFoundFile> &found)
{
    if (maskIn.isEmpty())
        return;
    const QString mask = maskIn.endsWith(QLatin1Char('/')) ? maskIn + QStringLiteral("*.*") : maskIn;
    const int slash = mask.lastIndexOf(QLatin1Char('/'));
    // Without a "/" slash is -1, so folder is empty and last is the whole mask.
    const QString folder = mask.left(slash + 1); // with its "/", or empty
    const QString last = mask.mid(slash + 1);

    bool namesDirectory = false;
    for (const QFileInfo &entry : entriesOf(folder)) {
        const QString name = entry.fileName();
        if (!matches(last, name))
            continue;
        const QString path = folder + name;
        if (entry.isDir()) {
            // Folders are taken only when the mask names them; a linked folder
            // is not followed (it could lead back up).
            if (name != last || entry.isSymLink())
                continue;
            found.push_back({path, carPathInfo(path)});
            collect(path + QStringLiteral("/*.*"), includeSubdirectories, found);
            namesDirectory = true;
        } else if (entry.isFile()) {
            if (m_skip && m_skip(path))
                continue;
            found.push_back({path, carPathInfo(path)});
        }
    }

    // A named folder was already walked by the call above; going on would add it a second time.
    if (!includeSubdirectories || namesDirectory || !(hasExtension(last) || !found.empty()))
        return;
    for (const QFileInfo &entry : entriesOf(folder)) {
        if (!entry.isDir() || entry.isSymLink())
            continue;
        const QString path = folder + entry.fileName();
        // The subfolder is added before its search, so it stays in the list even when nothing in
        // it matches.
        found.push_back({path, carPathInfo(path)});
        collect(path + QLatin1Char('/') + last, includeSubdirectories, found);
    }
}
