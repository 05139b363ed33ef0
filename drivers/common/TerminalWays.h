#pragma once
// What a host must know of a terminal family without a word to the terminal,
// as its driver declares it through the export terminalWays for a terminal
// type and its driver parameters: whether the driver sets the terminal's
// clock, and how the terminal takes a person's card code. The host asks the
// driver, never guesses from its name; a driver without the export gets the
// defaults below (a clock that is set, a code taken as it stands).

namespace kvorix::driver {

struct TTerminalWays {
    // sendCurrentDateTime sets a clock of the terminal (a terminal system that
    // exchanges files has none).
    bool setsClock = true;
    // The terminal knows a card by the code's first keyHexDigits characters,
    // which must be hexadecimal digits, behind keyZeros zeros; 0: the code
    // whole.
    int keyHexDigits = 0;
    int keyZeros = 0;
    // The terminal takes only codes of exactly this many characters; 0: any.
    int keyLength = 0;

    friend bool operator==(const TTerminalWays &, const TTerminalWays &) = default;
};

} // namespace kvorix::driver
