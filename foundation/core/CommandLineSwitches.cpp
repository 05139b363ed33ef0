/*
 * Looks a switch up by its whole name in a list of words; before the application object exists,
 * the one-argument form finds nothing.
 */
#include "CommandLineSwitches.h"

#include <QCoreApplication>

bool findCmdLineSwitch(const QString &name)
{
    if (!QCoreApplication::instance())
        return false;
    return findCmdLineSwitch(name, QCoreApplication::arguments());
}

bool findCmdLineSwitch(const QString &name, const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &word = arguments[i];
        // A lone "/" or "-" names no switch.
        if (word.size() < 2 || (word[0] != u'/' && word[0] != u'-'))
            continue;
        if (QStringView(word).mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
