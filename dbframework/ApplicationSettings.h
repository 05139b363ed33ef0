#pragma once
// Application settings: named values read with a fixed default from one of
// three scopes: local (this computer: the file <application id>/<program>.CFG
// in the XDG data folders, the first found), global (all computers: the blob
// variable "GlobalApplicationSettings" in the database) and user (the
// "UserApplicationSettings" part of the logged-in user's settings, stored with
// them in the user's row). The program reads the local file and the global
// variable and writes neither; both are configuration-container streams.

#include <QString>
#include <memory>

class TConnection;
class TGConfigurationContainer;

// Scope codes.
enum TApplicationSettingScope : int { assGlobal = 0, assLocal = 1, assUser = 2 };

class TAbstractApplicationSettings {
public:
    TAbstractApplicationSettings();
    virtual ~TAbstractApplicationSettings();
    TAbstractApplicationSettings(const TAbstractApplicationSettings &) = delete;
    TAbstractApplicationSettings &operator=(const TAbstractApplicationSettings &) = delete;

    // The settings container with its children "LocalSettings" and "GlobalSettings".
    TGConfigurationContainer &settings() const { return *m_settings; }
    TGConfigurationContainer *localSettings() const { return m_local; }
    TGConfigurationContainer *globalSettings() const { return m_global; }
    // None until attachUserSettings.
    TGConfigurationContainer *userSettings() const { return m_user; }

    // The local file that loadLocalSettings reads; empty when there is none.
    static QString localSettingsFileName();
    // Empties the local scope when there is no file; a file that cannot be
    // read raises the container's error.
    void loadLocalSettings();
    // A missing variable empties the global scope; other failures pass on.
    void loadGlobalSettings(TConnection *connection, const QString &applicationID);
    void loadGlobalSettings(); // on the data module's connection
    // The user scope becomes the "UserApplicationSettings" part (created when
    // missing) of the given user settings, or of the data module's logged-in user.
    void attachUserSettings(TGConfigurationContainer &userSettings);
    void attachUserSettings();

private:
    std::unique_ptr<TGConfigurationContainer> m_settings;
    TGConfigurationContainer *m_local = nullptr;
    TGConfigurationContainer *m_global = nullptr;
    TGConfigurationContainer *m_user = nullptr;
};

// The settings of this application, declared with their scope and default.
class TKvorixApplicationSettings : public TAbstractApplicationSettings {
public:
    struct TBooleanSetting {
        const char16_t *name; // empty: an entry not used yet
        int scope;
        bool defaultValue;
    };
    // Indexed from 1: 1 "PotvrzovatPresunMeziSeznamy" (user, True): moving items
    // between the terminal form's lists asks first; 2 "povolitZamestnanciViceIDMedii"
    // (global, False); 3 "pouzivat2KodyIDMedia" (global, False): the terminal
    // form offers the second ID-medium code; 4 to 11 unnamed (global, False).
    static const TBooleanSetting kBooleanSettings[11];
    struct TStringSetting {
        const char16_t *name;
        int scope;
        const char16_t *defaultValue;
    };
    // 1 "kodTerminaluProNacitaniKoduIDMedia" (local, empty); 2 to 5 unnamed (global).
    static const TStringSetting kStringSettings[5];
    struct TIntegerSetting {
        const char16_t *name;
        int scope;
        int defaultValue;
    };
    // Five unnamed entries with the default 0; the third is local, the others global.
    static const TIntegerSetting kIntegerSettings[5];

    // 0 global, 1 local, 2 user; any other code the global one. The user
    // scope is none before a login.
    TGConfigurationContainer *getContainerOfScope(int scope) const;
    // Raises "Chyba v nastavení položky s indexem %d v metodě getBoolean!" for
    // an index outside 1 to 11.
    bool getBoolean(int index) const;
};
