#include "NameCollation.h"

#include <QCollator>
#include <QLocale>

#include <memory>
#include <mutex>
#include <vector>

namespace {

QCollator makeCollator()
{
    QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

inline char16_t foldAlnum(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return c;
    return 0;
}

// Most names are plain letters and digits. For them the Czech order ignoring
// case is the order of the lower-cased characters (digits before letters), as
// long as no "ch" can form a letter of its own. Returns false when the names
// fall outside that and the collator must decide.
bool compareAlnum(const QString &a, const QString &b, int &result)
{
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype na = a.size(), nb = b.size();
    const qsizetype n = std::min(na, nb);
    result = 0;
    char16_t prevA = 0, prevB = 0;
    for (qsizetype i = 0; i < std::max(na, nb); ++i) {
        const char16_t ca = i < na ? foldAlnum(pa[i]) : u'0';
        const char16_t cb = i < nb ? foldAlnum(pb[i]) : u'0';
        if (!ca || !cb)
            return false;
        if ((prevA == u'c' && ca == u'h') || (prevB == u'c' && cb == u'h'))
            return false;
        if (result == 0 && i < n && ca != cb)
            result = ca < cb ? -1 : 1;
        prevA = ca;
        prevB = cb;
    }
    if (result == 0 && na != nb)
        result = na < nb ? -1 : 1;
    return true;
}

inline bool isPlainAt(const char16_t *p, qsizetype n, qsizetype i)
{
    return i >= n || p[i] == u' ' || foldAlnum(p[i]) != 0;
}

// Names that agree in plain letters and digits up to a first plain letter or
// digit where they differ are ordered by it, whatever follows: the collator
// weighs first the letters themselves, in sequence, and a difference of
// letters goes before any of accents or case further on. Returns false where
// that letter is not certain: "ch" (a letter of its own) at or around it, or
// something that may combine with it following.
bool compareByFirstLetter(const QString &a, const QString &b, int &result)
{
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype na = a.size(), nb = b.size();
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ca = foldAlnum(pa[i]), cb = foldAlnum(pb[i]);
        if (!ca || !cb)
            return false;
        if (ca == cb)
            continue;
        if (i > 0 && foldAlnum(pa[i - 1]) == u'c' && (ca == u'h' || cb == u'h'))
            return false;
        if ((ca == u'c' && i + 1 < na && foldAlnum(pa[i + 1]) == u'h')
            || (cb == u'c' && i + 1 < nb && foldAlnum(pb[i + 1]) == u'h'))
            return false;
        if (!isPlainAt(pa, na, i + 1) || !isPlainAt(pb, nb, i + 1))
            return false;
        result = ca < cb ? -1 : 1;
        return true;
    }
    return false;
}

// A collator is not safe to share between threads, so each comparison borrows
// one of its own. Not thread_local: a thread-local object with a destructor pins
// a driver library in memory, so that dlclose could never unload it nor free
// its terminals.
class CollatorPool {
public:
    int compare(const QString &a, const QString &b)
    {
        std::unique_ptr<QCollator> collator;
        {
            std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                collator = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!collator)
            collator = std::make_unique<QCollator>(makeCollator());
        const int result = collator->compare(a, b);
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(collator));
        return result;
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<QCollator>> m_free;
};

} // namespace

int compareNames(const QString &a, const QString &b)
{
    int result;
    if (a == b)
        return 0;
    if (compareAlnum(a, b, result) || compareByFirstLetter(a, b, result))
        return result;
    static CollatorPool collators;
    result = collators.compare(a, b);
    if (result != 0)
        return result;
    // The collator passes over control and format characters, and over some
    // differences of form (full-width letters) at the strength that ignores
    // case: names that differ in more than case are still two names. Ordering
    // such ties by their case-folded text keeps one consistent order.
    return QString::compare(a, b, Qt::CaseInsensitive);
}

bool sameNames(const QString &a, const QString &b)
{
    // Equal names are equal ignoring case: the collator (slow to make, and
    // made only for names beyond plain letters and digits) decides only
    // between names that differ in case alone.
    if (QString::compare(a, b, Qt::CaseInsensitive) != 0)
        return false;
    return a == b || compareNames(a, b) == 0;
}
