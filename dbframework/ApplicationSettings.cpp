/*
 * Fills the three scopes of settings and answers reads from them. The constructor creates the
 * local and global scopes as children of one container, the load methods fill or empty those
 * children in place, and attachUserSettings points the user scope into a container that belongs to
 * the caller. getBoolean takes a row of the fixed table, picks the scope it names and falls back
 * to the row's default. Reading before loading is allowed and gives defaults.
 */
#include "ApplicationSettings.h"

#include "DBSecurity.h"
#include "ProgramFolder.h"
#include "PublicVariables.h"
#include "TAbstractDataModule.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "WaitCursor.h"

#include <QFileInfo>
#include <QStandardPaths>

TAbstractApplicationSettings::TAbstractApplicationSettings() : m_settings(TGConfigurationContainer::Create())
{
    beginWaitCursor();
    // The two pointers refer to children owned by m_settings. They are set only here, so later
    // loads must change the content of these children and not put others in their place.
    m_local = m_settings->currentChildContainer(QStringLiteral("LocalSettings"), true);
    m_global = m_settings->currentChildContainer(QStringLiteral("GlobalSettings"), true);
    endWaitCursor();
}

// Defined here because the header only declares TGConfigurationContainer, and unique_ptr needs the
// complete type to delete it.
TAbstractApplicationSettings::~TAbstractApplicationSettings() = default;

QString TAbstractApplicationSettings::localSettingsFileName()
{
    // Only the file name is kept, so the folder the program runs from has no influence on the name
    // of the settings file.
    const QString program = QFileInfo(programSiblingFile(QString())).fileName();
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                  TAbstractDataModule::getApplicationID() + QLatin1Char('/') + program
                                      + QStringLiteral(".CFG"));
}

void TAbstractApplicationSettings::loadLocalSettings()
{
    const QString file = localSettingsFileName();
    if (file.isEmpty()) {
        // Values from an earlier load must not survive once the file is gone.
        m_local->currentClear();
        return;
    }
    m_local->loadFromFile(file);
}

void TAbstractApplicationSettings::loadGlobalSettings(TConnection *connection, const QString &applicationID)
{
    // A result of false and this one exception type both end in an empty scope, so no values of an
    // earlier load remain.
    try {
        if (!TryLoadPublicBlobContainer(connection, applicationID, QStringLiteral("GlobalApplicationSettings"),
                                        *m_global))
            m_global->currentClear();
    } catch (const TDBPublicBlobVariablesException &) {
        m_global->currentClear();
    }
}

void TAbstractApplicationSettings::loadGlobalSettings()
{
    // Without a data module nothing is loaded and the global scope keeps what it had.
    if (AbstractDataModule)
        loadGlobalSettings(&AbstractDataModule->connection(), TAbstractDataModule::getApplicationID());
}

void TAbstractApplicationSettings::attachUserSettings(TGConfigurationContainer &userSettings)
{
    // The pointer leads into the caller's container, which must live as long as the user scope is
    // read.
    m_user = userSettings.currentChildContainer(QStringLiteral("UserApplicationSettings"), true);
}

void TAbstractApplicationSettings::attachUserSettings()
{
    if (AbstractDataModule && AbstractDataModule->security())
        attachUserSettings(*AbstractDataModule->security()->userSettings());
}

// The position is the public index less one, so inserting or reordering rows would change the
// meaning of the indexes that callers pass.
const TKvorixApplicationSettings::TBooleanSetting TKvorixApplicationSettings::kBooleanSettings[11] = {
    {u"PotvrzovatPresunMeziSeznamy", assUser, true},
    {u"povolitZamestnanciViceIDMedii", assGlobal, false},
    {u"pouzivat2KodyIDMedia", assGlobal, false},
    {u"", assGlobal, false}, {u"", assGlobal, false}, {u"", assGlobal, false}, {u"", assGlobal, false},
    {u"", assGlobal, false}, {u"", assGlobal, false}, {u"", assGlobal, false}, {u"", assGlobal, false},
};

const TKvorixApplicationSettings::TStringSetting TKvorixApplicationSettings::kStringSettings[5] = {
    {u"kodTerminaluProNacitaniKoduIDMedia", assLocal, u""},
    {u"", assGlobal, u""}, {u"", assGlobal, u""}, {u"", assGlobal, u""}, {u"", assGlobal, u""},
};

const TKvorixApplicationSettings::TIntegerSetting TKvorixApplicationSettings::kIntegerSettings[5] = {
    {u"", assGlobal, 0}, {u"", assGlobal, 0}, {u"", assLocal, 0}, {u"", assGlobal, 0}, {u"", assGlobal, 0},
};

TGConfigurationContainer *TKvorixApplicationSettings::getContainerOfScope(int scope) const
{
    switch (scope) {
    case assLocal: return localSettings();
    case assUser: return userSettings();
    default: return globalSettings();
    }
}

bool TKvorixApplicationSettings::getBoolean(int index) const
{
    // Checked before the array is touched: 1 reads element 0 and 11 reads element 10, while 0
    // would read in front of the array.
    if (index < 1 || index > 11)
        throw TGException(QStringLiteral("Chyba v nastavení položky s indexem %1 v metodě %2!")
                              .arg(index)
                              .arg(QStringLiteral("getBoolean")));
    const TBooleanSetting &setting = kBooleanSettings[index - 1];
    const TGConfigurationContainer *scope = getContainerOfScope(setting.scope);
    // Happens for user settings before a login: index 1 then gives true, its default.
    if (!scope)
        return setting.defaultValue;
    return scope->currentGetBooleanDefault(QString::fromUtf16(setting.name), setting.defaultValue);
}
