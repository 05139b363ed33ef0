/*
 * Looks up the type name's index once and derives each capability by comparing that index with
 * fixed sets. The sets overlap, so one type can hold several: index 4 gets the time window, clock
 * change, fingerprint head and UniFinger delay.
 */
#include "TarnikTypeCapabilities.h"

#include "TarnikTerminalType.h"

namespace kvorix::editors::tarnik {

using kvorix::tarnik::typeIn;

TarnikTypeCapabilities TarnikTypeCapabilities::of(const QString &typeName)
{
    TarnikTypeCapabilities c;
    const int t = kvorix::tarnik::typeIndexOfName(typeName);
    if (t < 0)
        return c;
    c.idMediumHead = t == 6;
    c.otherReaderHead = typeIn(t, {7, 8, 9});
    c.noServicePanel = typeIn(t, {8, 9});
    c.switchingTimeWindow = typeIn(t, {3, 4, 5, 10, 11, 12, 13, 14});
    c.clockChange = typeIn(t, {3, 4, 13});
    c.fingerprintHead = typeIn(t, {4, 11, 14});
    c.uniFingerDelay = typeIn(t, {4, 11});
    c.templateQuality = typeIn(t, {8, 9});
    c.coreDetection = t == 9;
    c.fingerprintImage = t == 8;
    c.display = t == 13;
    return c;
}

} // namespace kvorix::editors::tarnik
