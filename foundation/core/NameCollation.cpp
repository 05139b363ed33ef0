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
    static CollatorPool collators;
    return collators.compare(a, b);
}
