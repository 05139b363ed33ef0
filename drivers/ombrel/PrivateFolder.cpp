#include "PrivateFolder.h"

#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

QString homeFolder()
{
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd *entry = getpwuid(geteuid()))
        return QFile::decodeName(entry->pw_dir);
    return {};
}

[[noreturn]] void refuse(const QString &folder, const QString &reason)
{
    throw TOmbrelTerminalAPIException(
        QStringLiteral("Soukromou složku ovladače '%1' nelze použít!").arg(folder) + u'\r' + reason);
}

// Makes the folder with mode 0700, or checks the one that is there.
void ensurePrivate(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (mkdir(path.constData(), 0700) == 0)
        return;
    if (errno != EEXIST)
        refuse(folder, systemErrorText(errno));
    struct stat st {};
    if (lstat(path.constData(), &st) != 0)
        refuse(folder, systemErrorText(errno));
    if (!S_ISDIR(st.st_mode))
        refuse(folder, QStringLiteral("Cesta nevede na složku."));
    if (st.st_uid != geteuid())
        refuse(folder, QStringLiteral("Složka patří jinému uživateli."));
    if ((st.st_mode & 077) != 0)
        refuse(folder, QStringLiteral("Do složky mohou i jiní uživatelé."));
}

} // namespace

QString privateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = homeFolder();
        if (home.isEmpty())
            throw TOmbrelTerminalAPIException(QStringLiteral("Nelze určit domovskou složku uživatele!"));
        base = home + QStringLiteral("/.local/state");
    }
    base = QDir::cleanPath(base);
    // The base folders are the user's own; made like XDG asks, closed to others.
    if (!QDir().mkpath(base))
        refuse(base, QStringLiteral("Složku nelze vytvořit."));
    const QString kvorix = base + QStringLiteral("/kvorix");
    ensurePrivate(kvorix);
    const QString folder = kvorix + QStringLiteral("/Ombrel");
    ensurePrivate(folder);
    return folder;
}

QString fileNameText(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'-' || u == u'_';
        result += plain ? QString(c) : QStringLiteral("%%1").arg(static_cast<int>(u), 4, 16, QChar(u'0')).toUpper();
    }
    return result;
}

} // namespace kvorix::driver::ombrel
