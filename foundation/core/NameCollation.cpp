#include "NameCollation.h"

#include <QCollator>
#include <QLocale>
#include <QThreadStorage>

namespace {

QCollator makeCollator()
{
    QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int compareNames(const QString &a, const QString &b)
{
    // A collator is not safe to share between threads: each thread keeps its own.
    // Not thread_local: its destructor would pin a driver library in memory
    // (dlclose could never unload it nor free its terminals).
    static QThreadStorage<QCollator> collators;
    if (!collators.hasLocalData())
        collators.setLocalData(makeCollator());
    return collators.localData().compare(a, b);
}
