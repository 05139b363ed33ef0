#pragma once
// The keys of a columnar report's definition, written as plain ASCII names.

#include <QString>

inline QString columnarKey(const char *k)
{
    return QString::fromLatin1(k);
}
