/*
 * Matches a name against a mask from left to right, one piece between stars at a time.
 * MatchWildcardMask settles the simple cases and then walks both strings; patternIndex finds the
 * leftmost place of a piece between two stars, and matchesAt compares at one place. The leftmost
 * place is enough, because it leaves the most of the name for the pieces that follow.
 */
#include "WildcardMask.h"

namespace kvorix::driver::ombrel {

namespace {

// The caller makes sure that at + pattern.size() stays within the text; nothing is checked here.
bool matchesAt(QStringView pattern, QStringView text, qsizetype at)
{
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != u'?' && pattern[i] != text[at + i])
            return false;
    }
    return true;
}

// 0-based index of the pattern in the text at or after `from`, -1 when none.
qsizetype patternIndex(QStringView pattern, QStringView text, qsizetype from)
{
    if (!pattern.contains(u'?'))
        return text.indexOf(pattern, from);
    for (qsizetype at = from; at + pattern.size() <= text.size(); ++at) {
        if (matchesAt(pattern, text, at))
            return at;
    }
    return -1;
}

} // namespace

int PatternPos(QStringView pattern, QStringView text, int from)
{
    return static_cast<int>(patternIndex(pattern, text, qMax(from, 1) - 1) + 1);
}

bool MatchWildcardMask(const QString &nameText, const QString &maskText, bool ignoreCase)
{
    if (maskText == nameText)
        return true;
    // One pass turns "***" into "**", hence the loop. The end of the walk relies on single stars
    // when it compares the rest of the mask with "*".
    QString mask = maskText;
    while (mask.contains(QLatin1String("**")))
        mask.replace(QLatin1String("**"), QLatin1String("*"));
    // Stands before the test for empty strings, so that "*" takes an empty name too.
    if (mask == QLatin1String("*"))
        return true;
    QString name = nameText;
    if (ignoreCase) {
        mask = mask.toUpper();
        name = name.toUpper();
    }
    if (mask.isEmpty() || name.isEmpty())
        return false;

    qsizetype m = 0, n = 0;
    for (;;) {
        if (mask[m] == u'*') {
            const qsizetype nextStar = mask.indexOf(u'*', m + 1);
            if (nextStar < 0) {
                // The last piece must end the name, within what is left of it.
                const QStringView piece = QStringView(mask).mid(m + 1);
                const qsizetype rest = name.size() - n;
                return piece.size() <= rest && matchesAt(piece, name, name.size() - piece.size());
            }
            const QStringView piece = QStringView(mask).mid(m + 1, nextStar - m - 1);
            // With the mask "a*b?*" and the name "axbcd" the piece "b?" is found at 2, n becomes
            // 4, and the last star takes the "d".
            const qsizetype found = patternIndex(piece, name, n);
            if (found < 0)
                return false;
            m = nextStar;
            n = found + piece.size();
        } else if (mask[m] == u'?' || mask[m] == name[n]) {
            ++m;
            ++n;
        } else {
            return false;
        }
        // A used-up name matches only when no more than a "*" is left of the mask.
        if (n >= name.size())
            return m >= mask.size() || QStringView(mask).mid(m) == u"*";
        if (m >= mask.size())
            return false;
    }
}

} // namespace kvorix::driver::ombrel
