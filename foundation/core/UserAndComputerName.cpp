#include "UserAndComputerName.h"

#include <pwd.h>
#include <unistd.h>

namespace {
// Names are read into a buffer of 50 characters: longer ones do not fit.
QString fittingName(const QString &name)
{
    return name.size() < 50 ? name : QString();
}
} // namespace

QString getWindowsUserName()
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        return QString();
    return fittingName(QString::fromLocal8Bit(found->pw_name));
}

QString getWindowsComputerName()
{
    char buffer[256] = {};
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return QString();
    return fittingName(QString::fromLocal8Bit(buffer));
}
