#pragma once
// The engine's own messages (compile errors, run-time failures) in the
// language of the user interface. Where a message leaves for the user, it
// passes through here and so speaks the language of the system's other
// messages. A text that is not the engine's (a binding's, the script's own)
// comes back as it is.

#include <QString>

QString scriptMessageText(const QString &engineMessage);

// The message a script's handler sees (E.Message) of a failure of the engine
// or of a routine: in the system's language whichever routine failed, the
// engine's texts as above and the system's own (the date routines') through
// the catalogue.
QString scriptRuntimeMessageText(const QString &message);
