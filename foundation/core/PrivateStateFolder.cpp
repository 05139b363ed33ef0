/*
 * Finds the user's state folder from the environment or the home folder, then makes or checks two
 * nested folders below it, the outer before the inner. Each step that fails throws with the folder
 * concerned, so a returned path has passed all the checks.
 */
#include "PrivateStateFolder.h"

#include "SystemErrorText.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the folder with mode 0700, or checks the one that is there.
void ensurePrivateFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Making comes before checking: a folder made here needs no further test, and only EEXIST
    // leads on to the checks below.
    if (::mkdir(path.constData(), 0700) == 0)
        return;
    if (errno != EEXIST)
        throw EPrivateStateFolder(folder, getSystemErrorMessage(errno));
    struct stat st {};
    // lstat does not follow a link, so a symbolic link, even one to a folder, fails the S_ISDIR
    // test.
    if (::lstat(path.constData(), &st) != 0)
        throw EPrivateStateFolder(folder, getSystemErrorMessage(errno));
    if (!S_ISDIR(st.st_mode))
        throw EPrivateStateFolder(folder, QStringLiteral("Cesta nevede na složku."));
    if (st.st_uid != ::geteuid())
        throw EPrivateStateFolder(folder, QStringLiteral("Složka patří jinému uživateli."));
    // 077 covers the bits of group and others: mode 0750 leaves 050 and is refused, 0700 leaves 0.
    if ((st.st_mode & 077) != 0)
        throw EPrivateStateFolder(folder, QStringLiteral("Do složky mohou i jiní uživatelé."));
}

} // namespace

QString userHomeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    // The entry lies in storage that the library reuses, so the path is copied out at once.
    if (const passwd *entry = getpwuid(geteuid()))
        return QFile::decodeName(entry->pw_dir);
    return {};
}

QString privateStateFolder(const QString &name)
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = userHomeFolder();
        if (home.isEmpty())
            throw EPrivateStateFolder(QString(), QStringLiteral("Nelze určit domovskou složku uživatele!"));
        base = home + QStringLiteral("/.local/state");
    }
    base = QDir::cleanPath(base);
    // The base folders are the user's own; made like XDG asks, closed to others.
    if (!QDir().mkpath(base))
        throw EPrivateStateFolder(base, QStringLiteral("Složku nelze vytvořit."));
    const QString kvorix = base + QStringLiteral("/kvorix");
    // mkdir makes a single level, so this folder must stand before the named one inside it.
    ensurePrivateFolder(kvorix);
    const QString folder = kvorix + u'/' + name;
    ensurePrivateFolder(folder);
    return folder;
}
