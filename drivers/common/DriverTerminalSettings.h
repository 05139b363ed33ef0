#pragma once
// The settings of one terminal as the host hands them to the driver, with its
// sub-terminals. Read once from a configuration container, then read-only.

#include "TGException.h"
#include "TTerminalSettingsValues.h"

#include <QString>
#include <memory>
#include <vector>

class TGConfigurationContainer;

namespace kvorix::driver {

KVORIX_EXCEPTION(TTerminalSettingsException, TGException)

class TTerminalSettings : public TTerminalSettingsValues {
public:
    // Reads the current context of the container. Missing ID or Name, or a key
    // of the wrong type, fails with TTerminalSettingsException.
    explicit TTerminalSettings(TGConfigurationContainer &container);

    int count() const { return static_cast<int>(m_subTerminals.size()); }
    const TTerminalSettings &subTerminal(int index) const { return *m_subTerminals.at(static_cast<size_t>(index)); }

    // The identifier of the terminal that owns reader number 1 to 32.
    QString GetReaderTerminalID(int reader) const;

private:
    void readValues(TGConfigurationContainer &container);
    void readSubTerminals(TGConfigurationContainer &container);

    std::vector<std::unique_ptr<TTerminalSettings>> m_subTerminals;
};

} // namespace kvorix::driver
