#pragma once
// The frame every editor library puts around its dialog in editParams:
//   - the incoming text is the caller's characters up to the first NUL, at
//     most 2049 of them;
//   - a family that reads the terminal settings gets them from the buffer
//     (a buffer that cannot be read is reported and answered 0);
//   - a family may refuse the terminal with an information box (answer 0);
//   - the dialog runs modally; a confirmed text of at most 2048 characters is
//     copied into the buffer with its NUL and answered -1; a cancelled dialog,
//     a refusal or any failure answers 0 and leaves every byte of the buffer
//     as it was;
//   - no exception leaves the frame: failures are shown in an error box.
// The editor library stays loaded once it ran (it cannot be unloaded safely
// while Qt keeps its widget classes' data).

#include "EditorTerminalSettings.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kvorix::editors {

// The most characters the caller's buffer takes back (one more holds the NUL).
constexpr int maxParameterTextLength = 2048;

struct EditorFamily {
    // Tarnik and Orvel read the terminal settings; Ombrel reads neither the
    // buffer nor its size.
    bool readsSettings = true;
    // The text of the information box that refuses the terminal, if it does.
    std::function<std::optional<QString>(const driver::TTerminalSettings &)> refusal;
    // Shows the dialog over the text; answers the confirmed text, nothing when
    // cancelled. settings is null for a family that reads none.
    std::function<std::optional<QString>(const QString &text, EditorTerminalSettings *settings)> runDialog;
};

// The incoming text of the buffer (a null buffer reads as empty).
QString incomingParameterText(const char16_t *buffer);

std::int32_t runEditParams(const void *settingsBuffer, std::int32_t settingsSize, char16_t *paramsText,
                           const EditorFamily &family);

// Whether dialogs can be shown here: a graphical application and its thread.
bool dialogsAvailable();

} // namespace kvorix::editors
