#pragma once
// Where the program's files are. Decided here, and only here, by where the
// program runs from:
//
// - installed: the executable lies in a folder "bin" whose sibling
//   "share/kvorix" exists (/usr/bin/kvorix beside /usr/share/kvorix, the
//   package's layout). The libraries (drivers/, modules/) are in
//   <prefix>/lib/<multiarch>/kvorix, the shipped files (kvorix.sdf,
//   kvorix.rdf, kvorix.VER, locale/, help/) in <prefix>/share/kvorix. Nothing
//   is written there: the user's configuration is in $XDG_CONFIG_HOME/kvorix
//   (~/.config/kvorix), the default database in $XDG_DATA_HOME/kvorix
//   (~/.local/share/kvorix); the firm's administrator keeps a configuration
//   for every user of the computer and maintenance.txt in /etc/kvorix
//   (<prefix>/etc/kvorix for a prefix other than /usr).
// - portable: anywhere else (the build folder, a copied folder, a test's
//   prepared folder): every file beside the program, read and written there,
//   the database list too.
//
// A program of the package other than kvorix (the unattended reader in the
// same bin folder) finds the same files by taking the name "kvorix" for its
// own (setProgramName, ProgramFolder.h) before it asks for any of them.

#include <QString>

class TProgramLayout {
public:
    enum class Kind { Portable, Installed };

    // The layout of a program whose executable lies in the folder with the
    // base name given; the user's folders follow the environment's
    // XDG_CONFIG_HOME and XDG_DATA_HOME when they are absolute paths, else
    // home/.config and home/.local/share.
    static TProgramLayout of(const QString &programFolder, const QString &programName, const QString &home,
                             const QString &configHome, const QString &dataHome);

    Kind kind() const { return m_kind; }
    bool installed() const { return m_kind == Kind::Installed; }

    QString programFolder() const { return m_programFolder; }
    // drivers/ (with ParamsEd/, SuppLib/) and modules/.
    QString libraryFolder() const { return m_libraryFolder; }
    // The shipped files read and never written: the structure definition, the
    // reports and scripts, the change list, locale/ and help/.
    QString dataFolder() const { return m_dataFolder; }
    // The firm's own files for every user: its configuration, maintenance.txt.
    QString firmFolder() const { return m_firmFolder; }
    // The user's own writable folders.
    QString userConfigFolder() const { return m_userConfigFolder; }
    QString userDataFolder() const { return m_userDataFolder; }

    // A shipped file named like the program (".sdf", ".rdf", ".VER").
    QString shippedFile(const QString &extension) const;
    QString localeFolder() const { return m_dataFolder + QStringLiteral("/locale"); }
    QString helpFolder() const { return m_dataFolder + QStringLiteral("/help"); }
    QString driverFolder() const { return m_libraryFolder + QStringLiteral("/drivers"); }
    QString moduleFolder() const { return m_libraryFolder + QStringLiteral("/modules"); }

    // The configuration (<name>.CCF; the program's own name when none is
    // given) as the program writes it: the user's.
    QString configurationFile(const QString &name = {}) const;
    // The configuration the program reads: the user's when it is there, else
    // the firm's when that is there, else the user's (which is then missing).
    QString configurationFileToRead(const QString &name = {}) const;
    // The file whose presence stops the start (maintenance.txt).
    QString maintenanceFile() const { return m_firmFolder + QStringLiteral("/maintenance.txt"); }
    // The database made at the first start.
    QString defaultDatabaseFile() const { return m_userDataFolder + QStringLiteral("/data.db"); }
    // The user's list of named databases and the one chosen last, beside his
    // configuration: a portable program keeps its own beside itself, so two
    // copies never share one.
    QString databaseListFile() const { return m_userConfigFolder + QStringLiteral("/databases.ccf"); }

private:
    Kind m_kind = Kind::Portable;
    QString m_programName;
    QString m_programFolder;
    QString m_libraryFolder;
    QString m_dataFolder;
    QString m_firmFolder;
    QString m_userConfigFolder;
    QString m_userDataFolder;
};

// The layout of the running program: of programFolder() (ProgramFolder.h, so a
// folder a test chose counts), programName() and the environment now.
TProgramLayout programLayout();
// The layout of the executable itself, whatever folder was chosen: where its
// own modules are (LazyLibrary.h).
TProgramLayout executableLayout();

// Makes the user's folder (and its parents) when it is missing, the last one
// closed to others (mode 0700); false when it cannot be made.
bool makeUserFolder(const QString &folder);
