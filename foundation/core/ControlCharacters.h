#pragma once
// Control characters in texts from outside the program (a terminal's record,
// an exchange file's line, a remote broker's reply): whether a text holds one,
// and the text with each shown as an escape ("\x00", "\x1b", "\u2028"), so
// that it is shown and logged whole and as it came, never cut by a NUL or
// turned into a line or a terminal sequence of its own.

#include <QString>
#include <QStringView>

// C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
bool isControlCharacter(char32_t c);
bool holdsControlCharacter(QStringView text);

// Appends the character, a control character as its escape; with
// keepLineBreaks, tab, CR and LF go as they are.
void appendVisible(QString &out, char32_t c, bool keepLineBreaks);
QString withVisibleControls(const QString &text, bool keepLineBreaks = false);
