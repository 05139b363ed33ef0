/*
 * Maps type names to indexes through one table and answers, from index and firmware text alone,
 * which protocol features and counter ids apply. The functions keep no state, so callers pass the
 * same firmware text each time. An empty text fails every threshold and so selects the oldest
 * behaviour, except for types whose feature has no threshold.
 */
#include "TarnikTerminalType.h"

namespace kvorix::tarnik {

namespace {

// The model names of the family. Index 6 (contactless head) has three names,
// index 10 (terminal with sub-terminal readers) two, every other index one;
// the first name of an index is its type code.
struct TypeName {
    const char *name;
    int index;
};
// Lookups by index return the first match, so order matters among names sharing an index. Each
// index below typeIndexCount needs an entry, or typeCodes() would contain an empty string.
constexpr TypeName kTypeNames[] = {
    {"TR100", 0},  {"TR110", 1},  {"TR120", 2},   {"TR200", 3},  {"TR200F", 4}, {"TR210", 5},
    {"CRH10", 6},  {"CRH11", 6},  {"CRH12", 6},   {"DKH10", 7},  {"FRH10", 8},  {"FRU10", 9},
    {"TR400", 10}, {"TR410", 10}, {"TR400F", 11}, {"TR300", 12}, {"TR500", 13}, {"TR500F", 14},
};

} // namespace

int typeIndexOfName(const QString &typeName)
{
    for (const auto &t : kTypeNames)
        if (typeName.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return t.index;
    return -1;
}

QString typeCodeOf(int typeIndex)
{
    for (const auto &t : kTypeNames)
        if (t.index == typeIndex)
            return QLatin1String(t.name);
    return {};
}

QStringList typeCodes()
{
    QStringList codes;
    for (int i = 0; i < typeIndexCount; ++i)
        codes << typeCodeOf(i);
    return codes;
}

bool typeIn(int typeIndex, std::initializer_list<int> indexes)
{
    for (int v : indexes)
        if (v == typeIndex)
            return true;
    return false;
}

bool firmwareAtLeast(const QString &version, const char *threshold)
{
    // Works only for versions padded like the thresholds: "2.10" would rank above "02.50", since
    // '2' sorts after '0'.
    return version.compare(QLatin1String(threshold), Qt::CaseSensitive) >= 0;
}

bool isReaderHead(int t) { return t >= 6 && t <= 9; }
bool hasFingerModule(int t) { return typeIn(t, {4, 11, 14}); }
bool takesPersons(int t) { return typeIn(t, {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14}); }
bool hasSubTerminals(int t) { return t == 10 || t == 11; }
bool reportsFirmware(int t) { return (t >= 2 && t <= 5) || (t >= 10 && t <= 14); }

bool ackFromTerminal(int t, const QString &fw)
{
    return (typeIn(t, {3, 4}) && firmwareAtLeast(fw, "01.50")) || (t == 5 && firmwareAtLeast(fw, "02.10"))
        || (typeIn(t, {10, 11}) && firmwareAtLeast(fw, "02.20")) || typeIn(t, {13, 14});
}

bool ackToTerminal(int t, const QString &fw)
{
    // These thresholds differ from those of ackFromTerminal(): type 3 at 02.00 acknowledges what
    // it receives but expects no acknowledgement itself.
    return (typeIn(t, {13, 14}) && firmwareAtLeast(fw, "02.10")) || (typeIn(t, {3, 4}) && firmwareAtLeast(fw, "02.20"))
        || (typeIn(t, {10, 11}) && firmwareAtLeast(fw, "02.50"));
}

bool hasRingBuffer(int t, const QString &fw)
{
    return (typeIn(t, {3, 4, 5, 10, 11, 12}) && firmwareAtLeast(fw, "01.40")) || typeIn(t, {13, 14});
}

bool historyTimeHasSeconds(int t, const QString &fw)
{
    // Any reported version is enough. historyLayout() takes the time length from this answer, so a
    // wrong one would misplace the date.
    return !fw.isEmpty() && ((t >= 2 && t <= 5) || (t >= 10 && t <= 14));
}

int usersCounterToRead(int t) { return typeIn(t, {1, 2}) ? 1 : 4; }
int usersCounterToSet(int t, const QString &fw)
{
    // The conditional covers the whole "or": type 2 with unknown firmware gets 1.
    return t == 1 || (t == 2 && !firmwareAtLeast(fw, "02.20")) ? 1 : 4;
}
int historyCounterToRead(int t) { return typeIn(t, {1, 2}) ? 2 : 5; }
int historyCounterToSet(int t, const QString &fw)
{
    return t == 1 || (t == 2 && !firmwareAtLeast(fw, "02.20")) ? 2 : 5;
}

} // namespace kvorix::tarnik
