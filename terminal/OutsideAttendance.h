#pragma once
// What a read could not bring into the attendance as a punch of its card's
// holder: records kept aside (no terminal can mean them), an unknown card's
// passages; and the punches whose stamp a clock in doubt gave. Counted in the
// read's result, the reader's journal and every computer's panel.

#include <QString>

struct TOutsideAttendance {
    int keptAside = 0, unknownCards = 0, clockDoubted = 0;
    // Records another mail brought before, not stored again (told in the
    // read's result and the reader's journal, no matter for the panel).
    int repeated = 0;
    TOutsideAttendance &operator+=(const TOutsideAttendance &more)
    {
        keptAside += more.keptAside;
        unknownCards += more.unknownCards;
        clockDoubted += more.clockDoubted;
        repeated += more.repeated;
        return *this;
    }
    bool any() const { return keptAside + unknownCards + clockDoubted > 0; }
};

// "Záznamů mimo docházku: …" and "Záznamů, které už přinesla jiná zpráva: …",
// empty when there is nothing to say.
QString outsideAttendanceLine(const TOutsideAttendance &outside);
