#include "NameCollation.h"

#include <QCollator>
#include <QLocale>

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
    thread_local const QCollator collator = makeCollator();
    return collator.compare(a, b);
}
