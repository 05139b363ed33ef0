// The Tarnik parameter editor library: its one export.

#include "EditParamsFrame.h"
#include "TMainWindow.h"

#include <cstdint>

// Plugs the Tarnik window into the shared runEditParams through a callback. The dialog runs
// modally on the frame's settings, which must not be null, and an accepted dialog yields its
// parameter text. Any other outcome yields std::nullopt, keeping a cancelled edit distinct from an
// accepted empty text.
extern "C" __attribute__((visibility("default"))) std::int32_t editParams(const void *settingsBuffer,
                                                                         std::int32_t settingsSize,
                                                                         char16_t *paramsText)
{
    using namespace kvorix::editors;
    EditorFamily family;
    family.runDialog = [](const QString &text, EditorTerminalSettings *settings) -> std::optional<QString> {
        tarnik::TMainWindow dialog(nullptr, text, *settings);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.parameterText();
    };
    return runEditParams(settingsBuffer, settingsSize, paramsText, family);
}
