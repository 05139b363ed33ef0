#pragma once
// The switches of the program's command line: "/NAME" or "-NAME", any letter
// case, each one whole argument ("/U:novak", "-ct:30", "/NCD"). An argument is
// never split inside, so paths with "/" or "-" in a value stay whole.
//
// A command line is visible to the other users of the computer (ps): a password
// given with /P: is seen by them.

#include <QString>
#include <QStringList>
#include <optional>

namespace ProgramSwitches {

// The program's arguments without the program's own name: those given to
// setArguments, else the application's.
QStringList arguments();
// Replaces the arguments (a test, or a program built without QCoreApplication
// arguments); std::nullopt returns to the application's.
void setArguments(std::optional<QStringList> arguments);

// Whether an argument is the switch of that name exactly ("NCD" matches "/ncd"
// and "-NCD", not "/NCDX").
bool hasSwitch(const QStringList &arguments, const QString &name);
// The text behind the prefix ("U:") of the first, or the last, argument that
// begins with "/" or "-" and the prefix; nothing when none does.
std::optional<QString> firstValue(const QStringList &arguments, const QString &prefix);
std::optional<QString> lastValue(const QStringList &arguments, const QString &prefix);

} // namespace ProgramSwitches
