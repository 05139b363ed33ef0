#pragma once
// The database list and the choice of a database, as the selector dialog
// shows them, without the dialog. The list container (the application
// configuration's part, not owned) holds
//   "ListOfDatabases"   one container per database, named by its name
//                       (compared without regard to case; see
//                       TDatabaseConnectionParameters.h)
//   "selectedDatabase"  String: the name connected last
// Every change is made in the container at once.

#include "TConnectionSettings.h"
#include "TDatabaseConnectionParameters.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TGConfigurationContainer;

// What the list shows of one database.
struct TDatabaseListItem {
    QString name;
    QString provider;
    QString dataSource; // passwords never appear here
    QString initialCatalog;
    QString location;
    // The icon by platform: "SQLite", "Firebird", "Oracle", "Other"; empty
    // when the string is empty or names no known platform.
    QString icon;
};

class TDatabaseSelector {
public:
    struct TQuestions {
        // "Soubor databáze: ... neexistuje, má být vytvořen?" (No the default).
        std::function<bool(const QString &question)> confirm;
        // An error box.
        std::function<void(const QString &message)> error;
        // Runs work that waits for a database server (the windows stay
        // painted meanwhile); without it the work runs as it is.
        std::function<void(const std::function<void()> &work)> waitForServer;
        // Opens a connection with the string and closes it, raising what
        // refused it; without it TConnectionSettings::testConnection.
        std::function<void(const QString &connectionString)> openServer;
    };

    // offerToCreateFile: a missing SQLite file of an entry may be created.
    TDatabaseSelector(TGConfigurationContainer &listContainer, bool offerToCreateFile, TQuestions questions);

    std::vector<TDatabaseListItem> items() const;
    QStringList names() const;
    // The row of "selectedDatabase" (compared exactly), -1 when none.
    int selectedIndex() const;
    TDatabaseConnectionParameters parameters(const QString &name) const;

    // Why a name cannot be registered ("Databáze nesmí mít prázdný název!",
    // "Databáze s takovým názvem již v seznamu existuje, zadejte jiný název!").
    QString newNameError(const QString &name) const;
    // Registers the name (raises with newNameError's text); answers its row.
    int addDatabase(const QString &name);
    // Removes the entry; answers the row to select then (the same position,
    // or the one before when the last went; -1 when the list is empty).
    int removeDatabase(const QString &name);
    // Stores a changed connection string of the entry (a SQLite file also as
    // its database path), after checking a SQLite file; false when it was
    // unchanged.
    bool setConnectionString(const QString &name, const QString &connectionString);

    // A SQLite file of an entry: true when it exists; when it does not, with
    // the offer the user may have it created (folders and all), else an error.
    bool checkDatabaseFile(const QString &name, const QString &path);
    // A server database of an entry: true when it can be opened; when it is
    // not on the server, with the offer the user may have it created there
    // (with the entry's user and password; its tables are built at its first
    // use); else false after the reason shown.
    bool checkServerDatabase(const QString &name, const QString &connectionString);
    // Connect: the entry's connection string when it can be connected (the
    // name is then the selected database), else empty after the error shown.
    QString connect(const QString &name);

    TGConfigurationContainer &databases() const { return *m_databases; }

private:
    TGConfigurationContainer *entry(const QString &name) const;

    TGConfigurationContainer &m_list;
    TGConfigurationContainer *m_databases;
    bool m_offerToCreateFile;
    TQuestions m_questions;
};
