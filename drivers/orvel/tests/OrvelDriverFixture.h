#pragma once
// The Orvel driver opened with dlopen and driven through its exports exactly as
// the program drives it, against the terminal simulator.

#include "DriverLibrary.h"
#include "OrvelSimulator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// The settings of one terminal as the program hands them to the driver.
struct OrvelTerminalConfig {
    struct Sub {
        QString id;
        int readerMask = 0;
        int relayMask = 0;
    };
    QString id = QStringLiteral("T1");
    QString type = QStringLiteral("ORVEL_T");
    QString ctCode;
    int readerMask = 0;
    int relayMask = 0;
    QString params = QStringLiteral("Comm timeout=500\rComm attempts=5");
    std::vector<Sub> subs;
};

// One history record as the host received it.
struct DeliveredRecord {
    QString terminal;
    QString key;
    QString operation;
    double timeStamp = 0;
    bool operator==(const DeliveredRecord &) const = default;
};

// A history read as the host runs it: begin, records until the last (going on
// after a failed record when the driver allows it), end.
struct HistoryRead {
    int announced = 0;
    std::vector<DeliveredRecord> records;
    QStringList errors; // texts of the failed calls
};

class OrvelDriverTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Registers a terminal on the simulator's port; fails the test on -1.
    int registerTerminal(const kvorix::testkit::OrvelSimulator &sim, const OrvelTerminalConfig &config = {});
    QByteArray settingsStream(int port, const OrvelTerminalConfig &config) const;
    // The answer of a call: true for -1; a 0 adds the terminal's last error to the failure.
    ::testing::AssertionResult succeeded(int handle, std::int32_t result);

    HistoryRead readHistory(int handle, const std::function<void(const DeliveredRecord &)> &afterEach = {});

    // The start of a history read by hand: the communication and the count of
    // records announced (-1 when either call failed).
    int beginHistory(int handle);
    // One call of receiveOfHistoryRecord.
    struct RecordCall {
        std::int32_t answer = 0;
        DeliveredRecord record;
        std::int32_t last = 0;
        std::int32_t canContinue = -1;
    };
    RecordCall receiveRecord(int handle);

    static const char16_t *u16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

    DriverLibrary driver{ORVEL_DRIVER_PATH};
    std::vector<int> handles;
};
