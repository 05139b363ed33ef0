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

// The primary weight of a character of a plain name, 0 for any other: the
// underscore (punctuation, which the collator does not pass over) before the
// digits, the digits before the letters, letters without regard to case,
// with room after "h" for "ch".
inline int plainWeight(char16_t c)
{
    if (c == u'_')
        return 1;
    if (c >= u'0' && c <= u'9')
        return 0x10 + (c - u'0');
    if (c >= u'A' && c <= u'Z')
        c = char16_t(c + 32);
    if (c >= u'a' && c <= u'z')
        return 0x100 + 2 * (c - u'a');
    return 0;
}

// The next collation element of a plain name from position i on: "ch" in any
// letter case is one letter of its own, sorted after "h".
inline int nextPlainElement(const char16_t *p, qsizetype n, qsizetype &i)
{
    const int weight = plainWeight(p[i++]);
    if (weight == plainWeight(u'c') && i < n && (p[i] == u'h' || p[i] == u'H')) {
        ++i;
        return plainWeight(u'h') + 1;
    }
    return weight;
}

// Most names are letters, digits and underscores. For them the Czech order
// ignoring case is the order of their elements' primary weights, a name that
// begins another first. Returns false when a name holds anything else and
// the collator must decide.
bool comparePlain(const QString &a, const QString &b, int &result)
{
    const char16_t *pa = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *pb = reinterpret_cast<const char16_t *>(b.constData());
    const qsizetype na = a.size(), nb = b.size();
    for (qsizetype i = 0; i < na; ++i)
        if (!plainWeight(pa[i]))
            return false;
    for (qsizetype i = 0; i < nb; ++i)
        if (!plainWeight(pb[i]))
            return false;
    qsizetype ia = 0, ib = 0;
    while (ia < na && ib < nb) {
        const int ea = nextPlainElement(pa, na, ia), eb = nextPlainElement(pb, nb, ib);
        if (ea != eb) {
            result = ea < eb ? -1 : 1;
            return true;
        }
    }
    result = ia < na ? 1 : ib < nb ? -1 : 0;
    return true;
}

inline char16_t foldAlnum(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
        return c;
    return 0;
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
    if (comparePlain(a, b, result) || compareByFirstLetter(a, b, result))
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
