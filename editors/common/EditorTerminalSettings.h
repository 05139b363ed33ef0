#pragma once
// The terminal settings an editor receives: the saved configuration container
// read from the host's buffer and the settings read from it. The container is
// kept as it came (sub-terminals and keys the editor does not know included)
// and only its parameter text changes, so that a service command works with
// the parameters as they stand in the dialog.

#include "TGConfigurationContainer.h"
#include "DriverTerminalSettings.h"

#include <QByteArray>
#include <memory>

namespace kvorix::editors {

class EditorTerminalSettings {
public:
    // Fails with the container reader's or the settings reader's exception.
    EditorTerminalSettings(const void *buffer, std::int32_t size);

    const driver::TTerminalSettings &settings() const { return *m_settings; }
    // The container the terminal objects of the service commands are made from.
    TGConfigurationContainer &container() { return m_container; }

    // The parameter text of the settings and of the container.
    void setParams(const QString &params);

private:
    TGConfigurationContainer m_container;
    std::unique_ptr<driver::TTerminalSettings> m_settings;
};

} // namespace kvorix::editors
