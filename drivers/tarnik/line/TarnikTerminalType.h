#pragma once
// The Tarnik terminal types: the 18 type names of the settings, the 15 type
// indexes they select, and the protocol features that depend on the type index
// and the firmware version the terminal reports.
//
// Firmware thresholds compare as plain character codes ("02.20" >= "01.50");
// an empty version is below every threshold.

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kvorix::tarnik {

constexpr int typeIndexCount = 15;

// The index of a type name (any case), -1 when it is none of the 18.
int typeIndexOfName(const QString &typeName);
// One type code per index, in index order: the first name of each index.
QStringList typeCodes();
// The name that stands for an index (its type code).
QString typeCodeOf(int typeIndex);

bool firmwareAtLeast(const QString &version, const char *threshold);
// Whether the type index is one of those listed.
bool typeIn(int typeIndex, std::initializer_list<int> indexes);

// Indexes 6 to 9: heads that are not selected on the line and take no command.
bool isReaderHead(int typeIndex);
// 4, 11, 14: a fingerprint module on the line, identification keys of 5 characters.
bool hasFingerModule(int typeIndex);
// The types that take a person list (every one but the reader heads).
bool takesPersons(int typeIndex);
// 10 and 11: up to four readers that can serve as sub-terminals.
bool hasSubTerminals(int typeIndex);
// Types that report a firmware version (#INF $6+).
bool reportsFirmware(int typeIndex);

// Whether the terminal acknowledges each record it receives.
bool ackFromTerminal(int typeIndex, const QString &firmware);
// Whether the terminal expects the computer to acknowledge each record it sends.
bool ackToTerminal(int typeIndex, const QString &firmware);
// Whether the history is a ring buffer that counter 6 advances.
bool hasRingBuffer(int typeIndex, const QString &firmware);
// History records carry seconds.
bool historyTimeHasSeconds(int typeIndex, const QString &firmware);

// Counter ids. Types 1 and 2 keep two counters (users 1, history 2); type 2
// from firmware 02.20 has them set as 4 and 5 though it reports them as 1 and 2.
int usersCounterToRead(int typeIndex);
int usersCounterToSet(int typeIndex, const QString &firmware);
int historyCounterToRead(int typeIndex);
int historyCounterToSet(int typeIndex, const QString &firmware);

} // namespace kvorix::tarnik
