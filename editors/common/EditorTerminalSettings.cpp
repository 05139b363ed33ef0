/*
 * Loads the host's bytes into a container and builds the settings object from it. Both then live
 * side by side, and setParams() changes the parameter text in each.
 */
#include "EditorTerminalSettings.h"

namespace kvorix::editors {

EditorTerminalSettings::EditorTerminalSettings(const void *buffer, std::int32_t size)
{
    const QString failure = QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!");
    try {
        // Thrown inside the try, so a missing buffer is reported under the same leading sentence
        // as an unreadable one.
        if (!buffer || size <= 0)
            throw TGException(QStringLiteral("Nastavení terminálu chybí."));
        m_container.loadFromBytes(static_cast<const char *>(buffer), size);
    } catch (const TGException &e) {
        throw driver::TTerminalSettingsException(failure + u'\r' + e.message());
    }
    // Outside the try: an exception of the settings reader reaches the caller as it is.
    m_settings = std::make_unique<driver::TTerminalSettings>(m_container);
}

void EditorTerminalSettings::setParams(const QString &params)
{
    m_container.setContext(QString(), false);
    m_container.setString(QStringLiteral("Params"), params, true);
    m_settings->Params = params;
}

} // namespace kvorix::editors
