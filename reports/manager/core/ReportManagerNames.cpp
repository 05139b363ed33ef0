/*
 * Turns report titles into names and file names and compares stored names. The functions depend on
 * their arguments alone and change only copies of them.
 */
#include "ReportManagerNames.h"

#include <QDir>

QString reportManagerTitleToName(const QString &title)
{
    static const QString accented = QStringLiteral("áÁčČďĎéÉěĚíÍóÓĺĹľĽńŃňŇóÓŕŔřŘśŚšŠťŤůŮúÚýÝźŹžŽäÄëËöÖüÜ");
    // Both tables must keep the same length and order, since a letter found at a position in the
    // first is replaced by the one at that position here: "á" at 0 gives "a".
    static const QString plain = QStringLiteral("aAcCdDeEeEiIoOlLlLnNnNoOrRrRsSsStTuUuUyYzZzZaAeEoOuU");
    QString name;
    name.reserve(title.size());
    for (QChar c : title) {
        if (c == u' ' || c == u'\t' || c == u'\'' || c == u'"')
            continue;
        const qsizetype at = accented.indexOf(c);
        name.append(at >= 0 ? plain.at(at) : c);
    }
    return name;
}

namespace {

QString withoutTrailingBlanks(const QString &text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

} // namespace

bool sameReportManagerName(const QString &a, const QString &b)
{
    return QString::compare(withoutTrailingBlanks(a), withoutTrailingBlanks(b), Qt::CaseInsensitive) == 0;
}

QString reportManagerFileName(const QString &folder, const QString &title, const QString &extension)
{
    QString base = title;
    for (QChar &c : base)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'_';
    // Tested after the replacement, so "../" has already become ".._" and stays that way, while
    // ".." becomes "_".
    if (base.isEmpty() || base.count(u'.') == base.size())
        base = QStringLiteral("_");
    return QDir(folder).filePath(base + extension);
}
