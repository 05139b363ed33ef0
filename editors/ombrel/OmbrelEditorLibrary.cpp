// The Ombrel parameter editor library: its one export.

#include "EditParamsFrame.h"
#include "TMainWindow.h"

#include <cstdint>

// Exported with C linkage, so callers find it by its plain name. The settings are not read, since
// readsSettings is false.
extern "C" __attribute__((visibility("default"))) std::int32_t editParams(const void *settingsBuffer,
                                                                         std::int32_t settingsSize,
                                                                         char16_t *paramsText)
{
    using namespace kvorix::editors;
    EditorFamily family;
    family.readsSettings = false;
    family.runDialog = [](const QString &text, EditorTerminalSettings *) -> std::optional<QString> {
        ombrel::TMainWindow dialog(nullptr, text);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        // The text is copied into the optional before the dialog is destroyed; a cancelled dialog
        // returns no text instead, which leaves paramsText untouched.
        return dialog.parameterText();
    };
    return runEditParams(settingsBuffer, settingsSize, paramsText, family);
}
