/*
 * Works out every folder of the program once, from the place of its executable, and stores the
 * results in a value object whose methods only join names to them. The static factory takes the
 * folder, the name and the environment's values as arguments, and of the disk it asks only whether
 * the shared folder exists. The two free functions at the end feed it from the running process,
 * one with the folder that may have been chosen, the other with the executable's real one.
 */
#include "ProgramLayout.h"

#include "PrivateStateFolder.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#ifndef KVORIX_INSTALL_LIBDIR
// Used when the build sets no library folder; it is taken relative to the prefix, so /usr gives
// /usr/lib/kvorix.
#define KVORIX_INSTALL_LIBDIR "lib"
#endif

namespace {

// The name of the package's folders (share/kvorix, lib/.../kvorix, ~/.config/kvorix).
const QString kPackage = QStringLiteral("kvorix");

QString userFolder(const QString &xdg, const QString &home, const QString &fallback)
{
    // XDG asks to ignore a relative path.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(home + u'/' + fallback);
}

QString executableFile()
{
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

TProgramLayout layoutOf(const QString &folder)
{
    // Read anew at each call, so a layout obtained earlier does not follow a later change of name
    // or environment.
    return TProgramLayout::of(folder, programName(), userHomeFolder(), qEnvironmentVariable("XDG_CONFIG_HOME"),
                              qEnvironmentVariable("XDG_DATA_HOME"));
}

} // namespace

TProgramLayout TProgramLayout::of(const QString &programFolder, const QString &programName, const QString &home,
                                  const QString &configHome, const QString &dataHome)
{
    TProgramLayout layout;
    layout.m_programName = programName;
    layout.m_programFolder = QDir::cleanPath(programFolder);
    const QFileInfo folder(layout.m_programFolder);
    // The parent of the program's folder: /usr/bin gives /usr, and the shared folder is then
    // sought at /usr/share/kvorix.
    const QString prefix = folder.absolutePath();
    // Both conditions are needed: a folder named bin without the shared folder beside it is still
    // portable.
    const bool installed = folder.fileName() == QLatin1String("bin")
                           && QFileInfo(prefix + QStringLiteral("/share/") + kPackage).isDir();
    if (!installed) {
        layout.m_kind = Kind::Portable;
        // All five folders become the program's own, so the accessors need not ask which kind of
        // layout they serve.
        for (QString *f : {&layout.m_libraryFolder, &layout.m_dataFolder, &layout.m_firmFolder,
                           &layout.m_userConfigFolder, &layout.m_userDataFolder})
            *f = layout.m_programFolder;
        return layout;
    }
    layout.m_kind = Kind::Installed;
    layout.m_libraryFolder =
        QDir::cleanPath(prefix + u'/' + QStringLiteral(KVORIX_INSTALL_LIBDIR) + u'/' + kPackage);
    layout.m_dataFolder = prefix + QStringLiteral("/share/") + kPackage;
    // The system's configuration of /usr is /etc; of another prefix, its own etc.
    layout.m_firmFolder = (prefix == QLatin1String("/usr") ? QStringLiteral("/etc") : prefix + QStringLiteral("/etc"))
                          + u'/' + kPackage;
    layout.m_userConfigFolder = userFolder(configHome, home, QStringLiteral(".config")) + u'/' + kPackage;
    layout.m_userDataFolder = userFolder(dataHome, home, QStringLiteral(".local/share")) + u'/' + kPackage;
    return layout;
}

QString TProgramLayout::shippedFile(const QString &extension) const
{
    // Installed, the shipped files are the package's whichever of its programs asks.
    return m_dataFolder + u'/' + (installed() ? kPackage : m_programName) + extension;
}

QString TProgramLayout::configurationFile(const QString &name) const
{
    return m_userConfigFolder + u'/' + (name.isEmpty() ? m_programName : name) + QStringLiteral(".CCF");
}

QString TProgramLayout::configurationFileToRead(const QString &name) const
{
    const QString own = configurationFile(name);
    // In a portable layout the firm's folder is the user's folder, so there is no second place to
    // look.
    if (!installed() || QFileInfo::exists(own))
        return own;
    const QString firm = m_firmFolder + u'/' + QFileInfo(own).fileName();
    // With neither file there, the user's path is answered, the same one that configurationFile
    // gives for writing.
    return QFileInfo::exists(firm) ? firm : own;
}

TProgramLayout programLayout()
{
    return layoutOf(programFolder());
}

TProgramLayout executableLayout()
{
    // Passes over a folder set by setProgramFolder, but the name still comes from programName()
    // and so follows setProgramName.
    return layoutOf(QFileInfo(executableFile()).absolutePath());
}

bool makeUserFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // The parents get the default permissions; only the last folder is made by the mkdir below,
    // which gives it mode 0700 from the start.
    if (!QDir().mkpath(parent))
        return false;
    // If mkdir fails because another process made the folder since the first check, the second
    // isDir still answers true.
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || QFileInfo(folder).isDir();
}
