#pragma once
// The engine's own messages (compile errors, run-time failures) in the
// language of the user interface. Inside a script an exception keeps the
// platform's text (E.Message of a division by zero is "Division by zero", as
// scripts written for the platform expect); where a message leaves for the
// user, it passes through here and so speaks the language of the system's
// other messages. A text that is not the engine's (a binding's, the script's
// own) comes back as it is.

#include <QString>

QString scriptMessageText(const QString &engineMessage);
