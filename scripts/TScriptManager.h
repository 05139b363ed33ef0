#pragma once
// The one component through which the program stores, loads and runs user
// scripts. A manager owns one script engine whose unit chains to the global
// unit (the system library and every binding module); each user of scripts
// creates its own manager for as long as it needs it (one menu run, one
// firing of an event, the life of the script manager window).
//
// Scripts live in the script table (TScriptStore), one row per category and
// name, as a script container:
//   SourceCode          String     the source of an unlocked script
//   CryptedSourceCode   binary     the masked source of a locked script (ScriptLock)
//   PWD                 binary     the password hash of a locked script; its presence locks it
//   VariableDefinitions container  one child per user variable (ScriptUserVariables.h)
//   CreateDateTime, LastChangeDateTime  DateTime
// and beside it the user values, one typed element per variable the user set.
//
// Failures are exceptions with the system's messages; a run that fails raises
// TGException "Chyba při provedení skriptu!\r<cause>", a compile error giving
// "<message> na <line:column>!" as its cause. A script that calls Abort ends
// the run silently: EAbort leaves the manager as it is.

#include "TGConfigurationContainer.h"
#include "TScriptEngine.h"
#include "TScriptStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TConnection;
class QWidget;

// Fills a container with named values published to every script (the main
// data module publishes the user's name, separators and the firm's data).
using TScriptVariablesHook = std::function<void(TGConfigurationContainer &values)>;

// The prefix of every failed run.
inline const QString kScriptRunError = QStringLiteral("Chyba při provedení skriptu!");
// The event-log category of the script manager's entries.
inline const QString kScriptManagerLogCategory = QStringLiteral("Manažer skriptů");

// What the script editor works on: copies of the row's containers, its
// description, and the password typed to open a locked script.
struct TScriptEditSession {
    QString category;
    QString name;
    QString description;
    TGConfigurationContainer *script = nullptr;     // replaced by the editor's copy when saved
    TGConfigurationContainer *userValues = nullptr; // read only: the editor never stores values
    QString password;                               // empty for an unlocked script
    bool isNew = false;
};

class TScriptManager : public QObject {
    Q_OBJECT
public:
    TScriptManager(TConnection *connection, const QString &applicationID, const QString &userName,
                   TScriptVariablesHook variablesHook = {}, QObject *parent = nullptr);
    ~TScriptManager() override;

    TConnection *connection() const { return m_store.connection(); }
    const QString &applicationID() const { return m_store.applicationID(); }
    const QString &userName() const { return m_userName; }
    const TScriptVariablesHook &variablesHook() const { return m_variablesHook; }
    TScriptEngine &engine() { return m_engine; }
    TScriptStore &store() { return m_store; }

    // --- running ---
    // Reads the row and runs it; a locked script runs without its password and
    // the variables take their stored values. A row without a script container
    // runs nothing. No row: "Skript s názvem "%s" v kategorii "%s" nenalezen!".
    void RunScript(const QString &category, const QString &name);
    // Runs a script held in memory with its user values (either may be absent).
    void RunScriptFromContainers(const TGConfigurationContainer *script, const TGConfigurationContainer *values);
    // The run proper: clear the engine, publish the variables, compile, execute.
    void RunSource(const QString &source, const TGConfigurationContainer *values);
    // Publishes `connection`, the hook's values and then the given values.
    virtual void AddScriptVariables(const TGConfigurationContainer *values);
    // Publishes the typed elements of a container as variables of their names
    // (Boolean, Integer, Extended, String, TDateTime); containers and binary
    // objects are skipped.
    void AddContainerVariables(const TGConfigurationContainer &container);

    // --- the script container ---
    // The effective values of the script's user variables: for each definition
    // the user's value of its type, else its default. A user value of another
    // type (left from a changed definition) gives that one variable its
    // default; a definition without a default is left out. None when the
    // script defines no variables. The caller owns the result.
    static std::unique_ptr<TGConfigurationContainer> GetUserVariableValues(const TGConfigurationContainer &script,
                                                                           const TGConfigurationContainer *values);
    // The source, unmasked when the script is locked (empty when absent).
    static QString LoadSourceCode(const TGConfigurationContainer &script);
    // Stores the source plainly, or masked when the script holds a password.
    static void StoreSourceCode(TGConfigurationContainer &script, const QString &text);
    // Stores the hash of the password, or removes it for an empty one (which
    // unlocks the script). The source takes its form at the next StoreSourceCode.
    static void StorePassword(TGConfigurationContainer &script, const QString &text);
    static bool IsLocked(const TGConfigurationContainer &script);
    // Whether the typed password opens the locked script.
    static bool PasswordMatches(const TGConfigurationContainer &script, const QString &typed);
    // Whether the stored password is in an older, reversible form.
    static bool HasLegacyPassword(const TGConfigurationContainer &script);

    // --- the store ---
    bool ScriptExists(const QString &category, const QString &name);
    // Clears the list and fills it with the distinct categories, ascending.
    void GetCategoryNames(QStringList &list);
    // Asks, deletes the row and logs it; False when the user said No.
    bool DeleteScript(const QString &category, const QString &name);
    // Imports a .NES file: its category inside, its name from the file name
    // (without folder and last extension; a file that leaves no name is
    // refused). Asks before overwriting a row (which keeps its user values).
    void ImportScriptFromFile(const QString &fileName);
    // Writes the script to <folder>/<name>.NES, asking before overwriting a
    // file. A name that is no plain file name (it holds "/") is refused with
    // the container's file error, so no file lands outside the folder.
    void ExportScriptToFile(const QString &category, const QString &name, const QString &folder);
    // Stores the user values into the row, while it is still as the window
    // read it; the row then holds what is stored.
    void SaveUserVariableValues(TScriptRow &row, const TGConfigurationContainer &values);
    // The path an export writes (raises for a name that would leave the folder).
    static QString exportFilePath(const QString &folder, const QString &name);

    // --- editing (windows) ---
    // Creates a script in the editor, from a copy of a container when given;
    // True when it was stored.
    bool NewScript(const QString &category, const QString &name, const QString &description,
                   const TGConfigurationContainer *from);
    // Edits a stored script; True when it was stored.
    bool EditScript(const QString &category, const QString &name);
    // Edits the user values in a dialog; True when new values were stored.
    // The settings container keeps the dialog's column widths (may be absent).
    bool EditUserVariableValues(const QString &category, const QString &name, TGConfigurationContainer *settings);

    // "Skript s názvem "%s" v kategorii "%s" nenalezen!".
    static QString notFoundMessage(const QString &category, const QString &name);

protected:
    // The questions and windows of the editing operations; the defaults show
    // the program's dialogs (tests replace them).
    // Asks for the password of a locked script; False when cancelled.
    virtual bool askPassword(QString &password);
    // Opens the editor modally; True when the user saved.
    virtual bool openEditor(TScriptEditSession &session);
    // Opens the values dialog modally; True when it ended with OK and changes.
    virtual bool openUserValues(TGConfigurationContainer &values, const TGConfigurationContainer &script,
                                TGConfigurationContainer *settings);

private:
    // Loads the row's containers, asks the password, opens the editor and
    // stores the result into the row.
    bool editRow(TDataSet &row, bool isNew);
    TScriptKey requireKey(const QString &category, const QString &name) const;

    TScriptStore m_store;
    QString m_userName;
    TScriptVariablesHook m_variablesHook;
    TScriptEngine m_engine;
};
