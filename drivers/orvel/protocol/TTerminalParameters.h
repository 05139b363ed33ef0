#pragma once
// The driver parameters of an Orvel terminal (the terminal's Params text): the
// communication values and the function and configuration values that a
// settings upload writes into the terminal. load() reads every parameter, the
// missing ones with their own defaults; a value out of range fails with the
// framework's parameter texts, so a terminal with bad parameters cannot be
// registered.

#include "TDateTime.h"

#include <QString>
#include <array>
#include <span>

namespace kvorix::orvel {

// A number parameter as load() reads it: its value when missing or empty and
// its bounds (-1: none). The parameter editor checks what it writes against
// the same table.
struct TNumberParameter {
    const char *name;
    int missing;
    int min;
    int max;
};
std::span<const TNumberParameter> numberParameters();
// The parameter of that name (any case); null when it is no number parameter.
const TNumberParameter *numberParameter(const QString &name);

struct TTerminalParameters {
    // The text the parameter editor starts from: 48 lines joined by CR.
    static QString defaultText();

    void load(const QString &text);

    // Communication.
    int commTimeout = 5000; // milliseconds per attempt
    int commAttempts = 5;
    bool tarnikIdFormat = false;
    // On-line client.
    bool online = false;
    QString onlineServerIP;
    int onlineUDPPort = 12348;
    int onlineMaxCommAttempts = 3;
    int onlineCommTimeout = 200;
    int onlineTotalTimeout = 9;
    int onlineConnectionAliveTestInterval = 5;
    int onlineReconnectInterval = 2;
    // Terminal functions.
    int language = 1;
    bool soundedKeyboard = true;
    int presetEventType = 2;
    int lock1Time = 3;
    int lock2Time = 3;
    int scanDisplayTime = 20;
    TDateTime dateTimeOfTimeChange = 0;
    bool timeChangeBackwards = false;
    int checking = 0;
    // Conditional events.
    bool useConditionalEvents = false;
    int minCeSignalTime = 5;
    int maxCeTimeAfterSignal = 40;
    QString conditionalEventMessage;
    int conditionalEventMask = 0;
    // Buttons and relays.
    int lockForButton = 0;
    int button1RelayMask = 0;
    int button2RelayMask = 0;
    QString eventRelayMapping;
    // What the terminal records.
    bool recOpenButton = false;
    bool recCloseButton = false;
    bool recOpenBox = false;
    bool recCloseBox = false;
    int checkedDoorLock = 1;
    bool recOpenDoorViolent = false;
    bool recCloseDoorViolent = false;
    bool recOpenDoorByCard = false;
    bool recCloseDoorByCard = false;
    bool recExpiredOpenDoorMaxTime = false;
    bool recCloseAfterMaxTime = false;
    int openningDoorMaxTime = 10;
    bool recOpenDoorPermenent = false;
    bool recCloseDoorPermenent = false;
    bool recOpenDoorByPc = false;
    bool recCloseDoorByPc = false;
    bool recPushButton = false;
    bool recReleaseButton = false;
    bool recOpenTimeZone = false;
    bool recCloseTimeZone = false;
    bool recOpenRelayByPc = false;
    bool recCloseRelayByPc = false;
    bool recResetNetParams = false;
    bool recTerminalReset = false;
    int requiredNumOfChangedInputs = 50;
    std::array<int, 32> relayTimes{};
    std::array<int, 8> openDoorMaxTimes{};
    int retryCommWithReaderDelay = 10;
};

} // namespace kvorix::orvel
