#pragma once
// Texts on their way to and from the remote terminal broker. A request is one
// line: a line code or driver name holding a control character (a CR or LF
// would end the line and start a request of its own) cannot be sent. What the
// broker answers is shown to the user as text only: control characters (NUL,
// ESC and the sequences it starts, the C1 controls) and bytes that are no
// UTF-8 appear as visible escapes ("\x1b"), never raw. Tabs and line breaks
// stay as they are.

#include <QByteArrayView>
#include <QString>

// Whether the text holds a character that has no place in a request line:
// C0 and C1 controls, DEL, and the Unicode line and paragraph separators.
bool holdsBrokerControlCharacter(const QString &text);

// Raises TTerminalBrokerClientException "<caption> nesmí obsahovat řídicí
// znaky ..." when the text holds one.
void checkBrokerRequestText(const QString &caption, const QString &text);

// The bytes of a reply as UTF-8, every invalid byte and every control
// character but tab, CR and LF as "\xNN".
QString visibleBrokerBytes(QByteArrayView bytes);
// The same for a text already decoded (a message in a result container).
QString visibleBrokerText(const QString &text);
