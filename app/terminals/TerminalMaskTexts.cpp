/*
 * Turns weekday and relay masks into text, and day boxes into a mask. Bit 0 is Monday or relay 1;
 * relay masks are converted to unsigned, so a negative value simply has bit 31, relay 32, set.
 */
#include "TerminalMaskTexts.h"

#include "GStrUtil.h"

namespace {

const char16_t *const kDays[7] = {u"Po ", u"Út ", u"St ", u"Čt ", u"Pá ", u"So ", u"Ne "};

} // namespace

QString weekDayText(int mask)
{
    QString text;
    for (int day = 0; day < 7; ++day)
        if (weekDayChecked(mask, day))
            text += QString::fromUtf16(kDays[day]);
    return text;
}

int weekDayMask(const std::array<bool, 7> &days)
{
    int mask = 0;
    for (int day = 0; day < 7; ++day)
        if (days[size_t(day)])
            mask |= 1 << day;
    return mask;
}

bool weekDayChecked(int mask, int day)
{
    return (mask & (1 << day)) != 0;
}

QString closureRelayText(qint32 mask)
{
    return BitsToNumberList(quint32(mask), QStringLiteral(", "));
}

QString defaultTimeRelayText(qint32 mask)
{
    // Bits 16 to 31 are dropped first: 65537 gives "1".
    return BitsToNumberList(quint32(mask) & 0xFFFFu, QStringLiteral(","));
}

QString operationRelayText(qint32 mask)
{
    return BitsToNumberList(quint32(mask), QStringLiteral(","));
}
