#pragma once
// The folder where the Ombrel driver keeps its import files: private to the
// user ($XDG_STATE_HOME/kvorix/Ombrel, ~/.local/state/kvorix/Ombrel without
// it), made with mode 0700 when missing. A folder that exists but is a link,
// belongs to someone else or is open to others is refused, because a file
// planted there would be imported as history.

#include <QString>

namespace kvorix::driver::ombrel {

// The folder's path without a trailing "/"; fails with TOmbrelTerminalAPIException.
QString privateFolder();

// A file name for the text that cannot leave its folder: letters, digits, "-"
// and "_" stay, every other character becomes "%" and its UTF-16 code in hex.
QString fileNameText(const QString &text);

} // namespace kvorix::driver::ombrel
