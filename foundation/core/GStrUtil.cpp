#include "GStrUtil.h"

TCharSet charSet(QStringView chars)
{
    TCharSet set;
    for (QChar c : chars)
        if (c.unicode() < 256)
            set.set(c.unicode());
    return set;
}

int WordPosition(int N, const QString &S, const TCharSet &WordDelims)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype len = S.size();
    while (i < len && count != N) {
        while (i < len && inCharSet(S[i], WordDelims))
            ++i;
        if (i < len) {
            ++count;
            if (count != N) {
                while (i < len && !inCharSet(S[i], WordDelims))
                    ++i;
            } else {
                return int(i + 1);
            }
        }
    }
    return 0;
}

int WordCount(const QString &S, const TCharSet &WordDelims)
{
    int count = 0;
    qsizetype i = 0;
    const qsizetype len = S.size();
    while (i < len) {
        while (i < len && inCharSet(S[i], WordDelims))
            ++i;
        if (i < len)
            ++count;
        while (i < len && !inCharSet(S[i], WordDelims))
            ++i;
    }
    return count;
}

QString ExtractWord(int N, const QString &S, const TCharSet &WordDelims)
{
    const int p = WordPosition(N, S, WordDelims);
    if (p == 0)
        return {};
    qsizetype end = p - 1;
    while (end < S.size() && !inCharSet(S[end], WordDelims))
        ++end;
    return S.mid(p - 1, end - (p - 1));
}

QString DeleteNthWord(int N, const QString &S, const TCharSet &WordDelims)
{
    const int count = WordCount(S, WordDelims);
    if (N <= 0 || N > count)
        return S;
    qsizetype p = N == 1 ? 1 : WordPosition(N, S, WordDelims);
    QString result = S;
    if (N < count) {
        const int next = WordPosition(N + 1, S, WordDelims);
        result.remove(p - 1, next - p);
    } else {
        p = WordPosition(N, S, WordDelims);
        while (p > 1 && inCharSet(S[p - 2], WordDelims))
            --p;
        result.truncate(p - 1);
    }
    return result;
}
