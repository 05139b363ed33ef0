#pragma once
// The settings of one terminal as the program reads them from its row of
// Terminal (and the rows of its sub-terminals), and their saved form, the
// terminal-settings container that the driver, the parameter editor and the
// broker receive. The keys, their types and defaults are the drivers' own list
// (common/TTerminalSettingsValues.h).

#include "TGException.h"
#include "common/TTerminalSettingsValues.h"

#include <memory>
#include <vector>

class TDataSet;
class TGConfigurationContainer;

// A coded column out of its range: "Neplatný parametr %s !".
KVORIX_EXCEPTION(TTerminalSettingsException, TGException)

// The purposes of Terminal.KodUrceni that the program works with.
enum class TTerminalPurpose : int { Attendance = 1, Passage = 2, AttendanceAndPassage = 6 };

// The kind of a terminal of the purpose code: a passage terminal, one of both
// kinds, anything else attendance.
kvorix::driver::TTerminalKind terminalKindOfPurpose(int purposeCode);

class TTerminalSettings : public kvorix::driver::TTerminalSettingsValues {
public:
    // The current row of rows; with subTerminals, one sub-terminal per row of
    // it, in its order (its current row then stands at its end).
    explicit TTerminalSettings(TDataSet &rows, TDataSet *subTerminals = nullptr);

    // Clears the container and writes the settings into it: ID and Name
    // always, the other keys only when they differ from their defaults, the
    // sub-terminals under "STList" as "000", "001" ...
    void SaveToContainer(TGConfigurationContainer &container) const;

    int count() const { return int(m_subTerminals.size()); }
    const TTerminalSettings &SubTerminals(int index) const { return *m_subTerminals.at(size_t(index)); }

private:
    void readRow(TDataSet &row);
    void writeValues(TGConfigurationContainer &container) const;

    std::vector<std::unique_ptr<TTerminalSettings>> m_subTerminals;
};
