/*
 * Builds the captions and failure texts of the allocation fields and evens out the three shares;
 * balancing changes only events or cards, not time plans.
 */
#include "MemoryAllocation.h"

namespace kvorix::editors::orvel {

QString MemoryAllocation::label(Field field, int blocks)
{
    const int recordSize = field == Cards ? 26 : field == TimePlans ? 29 : 11;
    const char *suffix = field == Cards       ? " záznamů karet"
                         : field == TimePlans ? " záznamů dalších časových plánů"
                                              : " záznamů událostí";
    // Multiplied in 64 bits first, then divided, so only whole records count: 16 blocks are 131072
    // bytes, which hold 11915 event records of 11 bytes.
    const qint64 records = qint64(blocks) * 8192 / recordSize;
    return QStringLiteral("8KB bloků -> %1KB - %2").arg(qint64(blocks) * 8).arg(records) + QString::fromUtf8(suffix);
}

void MemoryAllocation::balanceAfterLeaving(Field field)
{
    if (cards + timePlans + events == 100)
        return;
    // With the initial 16 / 16 / 16, leaving cards sets events to 68, while leaving events sets
    // cards to 68.
    if (field == Events)
        cards = 100 - timePlans - events;
    else
        events = 100 - cards - timePlans;
}

QString MemoryAllocation::fieldFailure(Field field)
{
    switch (field) {
    case Cards: return QStringLiteral("Chybně nastavena alokace seznamů karet!");
    case TimePlans: return QStringLiteral("Chybně nastavena alokace záznamů dalších časových plánů!");
    case Events: break;
    }
    return QStringLiteral("Chybně nastavena alokace záznamů událostí!");
}

} // namespace kvorix::editors::orvel
