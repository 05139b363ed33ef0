#pragma once
// What the Orvel parameter dialog edits, without its window: every parameter
// of an Orvel terminal or control unit, read from the parameter list into the
// values of the dialog's controls and written back in the dialog's fixed order.
//
// Numbers are checked against the driver's own bounds (a value the driver
// would refuse is refused here); a missing number shows its default. Lists
// show the default item for a value outside them, so what is written back is
// always a valid item. A relay time missing from its list reads as 5 seconds,
// a door time as 0. The date of the time change must read as the driver reads
// it and is written trimmed, as typed.

#include "ParameterForm.h"
#include "ParameterList.h"

#include <QStringList>
#include <array>
#include <cstdint>

namespace kvorix::editors::orvel {

namespace OrvelKey {
inline const QString Language = QStringLiteral("Language");
inline const QString PresetEventType = QStringLiteral("Preset event type");
inline const QString LockForButton = QStringLiteral("Lock for button");
inline const QString CheckedDoorLock = QStringLiteral("Checked door lock");
inline const QString Online = QStringLiteral("Online");
inline const QString UseConditionalEvents = QStringLiteral("Use conditional events");
inline const QString DateTimeOfTimeChange = QStringLiteral("Date time of time change");
inline const QString TimeChangeBackwards = QStringLiteral("Time change backwards");
inline const QString RelayTimes = QStringLiteral("Relay times");
inline const QString OpenDoorMaxTimes = QStringLiteral("Open door max times");
inline const QString EventRelayMapping = QStringLiteral("Event relay mapping");
inline const QString Button1RelayMask = QStringLiteral("Button1 relay mask");
inline const QString Button2RelayMask = QStringLiteral("Button2 relay mask");
inline const QString ConditionalEventMask = QStringLiteral("Conditional event mask");
inline const QString MaintenanceIp = QStringLiteral("Maintenance ip");
inline const QString MaintenancePort = QStringLiteral("Maintenance port");
inline const QString MaintenanceNetmask = QStringLiteral("Maintenance netmask");
inline const QString MaintenanceGateway = QStringLiteral("Maintenance gateway");
inline const QString MaintenanceTestDelay = QStringLiteral("Maintenance connection test delay");
inline const QString OnlineServerIp = QStringLiteral("Online server IP");
inline const QString OnlineUdpPort = QStringLiteral("Online UDP port");
} // namespace OrvelKey

constexpr int relayCount = 32;
constexpr int doorCount = 8;
constexpr int mappingColumns = 4;

// A parameter as the dialog shows it: a number field, a flag box, a list.
struct OrvelParameter {
    enum class Kind { Number, Flag, Index, Text, Trimmed, DateTime, Backwards, DoorLock, Mapping, Mask, RelayTimes,
                      DoorTimes };
    const char *key;
    Kind kind;
    int missing;           // number, flag (0/1), index: shown when missing
    int items;             // index: the number of items of the list
    const char *errorName; // number: the name in its failure text
    const char *missingText; // text: shown when missing
};

class OrvelParameterForm : public ParameterForm {
public:
    // In the order the dialog writes them.
    static const QList<OrvelParameter> &parameters();

    void load(const ParameterList &params);
    // Stops at the first value that cannot be written (ParameterFieldError).
    ParameterList store() const;

    // The grids and masks.
    std::array<QString, relayCount> relayTimes;
    std::array<QString, doorCount> doorTimes;
    QList<QStringList> mappingRows; // four cells each
    std::int32_t button1Mask = 0;
    std::int32_t button2Mask = 0;
    std::int32_t conditionalEventMask = 0;
};

// The key of the n-th relay's or door's time (for a failure's field), from 1.
QString relayTimeKey(int relay);
QString doorTimeKey(int door);

} // namespace kvorix::editors::orvel
