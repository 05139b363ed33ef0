/*
 * Matches switches in an argument list handed in by the caller, while the only shared state, a
 * replacement for the process's own arguments, is read and written under g_lock.
 */
#include "ProgramSwitches.h"

#include <QCoreApplication>
#include <QMutex>

namespace ProgramSwitches {

namespace {

QMutex g_lock;
// No value means no replacement; a present but empty list is a replacement that holds no
// arguments.
std::optional<QStringList> g_arguments;

bool isSwitch(const QString &argument)
{
    return argument.startsWith(QLatin1Char('/')) || argument.startsWith(QLatin1Char('-'));
}

bool startsWithPrefix(const QString &argument, const QString &prefix)
{
    return isSwitch(argument) && QStringView(argument).mid(1).startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

QStringList arguments()
{
    {
        QMutexLocker lock(&g_lock);
        if (g_arguments)
            return *g_arguments;
    }
    // Only this list loses its first entry. A replacement is returned just as it was set, so it
    // must come without the program's name.
    QStringList all = QCoreApplication::arguments();
    if (!all.isEmpty())
        all.removeFirst();
    return all;
}

void setArguments(std::optional<QStringList> arguments)
{
    QMutexLocker lock(&g_lock);
    g_arguments = std::move(arguments);
}

bool hasSwitch(const QStringList &arguments, const QString &name)
{
    for (const QString &argument : arguments)
        if (isSwitch(argument) && QStringView(argument).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

std::optional<QString> firstValue(const QStringList &arguments, const QString &prefix)
{
    // With the prefix "U:", "/U:novak" is cut at 1 + 2 = 3 and gives "novak"; a bare "/U:" gives
    // an empty string, not nullopt.
    for (const QString &argument : arguments)
        if (startsWithPrefix(argument, prefix))
            return argument.mid(1 + prefix.size());
    return std::nullopt;
}

std::optional<QString> lastValue(const QStringList &arguments, const QString &prefix)
{
    for (auto it = arguments.crbegin(); it != arguments.crend(); ++it)
        if (startsWithPrefix(*it, prefix))
            return it->mid(1 + prefix.size());
    return std::nullopt;
}

} // namespace ProgramSwitches
