#pragma once
// The rows of the script table (SYS_SCR) of one application: one row per
// category and script name, with the script container, the user values, the
// system and modified flags and the description.
//
// Category and script names are typed by users and read from file names: every
// statement binds them, none pastes them into its text. They are compared
// without regard to letter case on every database (as the users see them): a
// name is first resolved to the key stored in the table, and the statements
// then select that key exactly.

#include "RowAsRead.h"
#include "TGException.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TConnection;
class TDataSet;

// The stored key of a script row.
struct TScriptKey {
    QString category;
    QString name;
};

// One row as lists show it (the containers as their stored bytes), and the
// row as read: a change of it is stored only while the row still is so.
struct TScriptRow {
    QString category;
    QString name;
    bool system = false;   // GSystem = 1
    bool modified = false; // GModified = 1
    QString comment;       // GComment
    QByteArray scriptCCF;
    QByteArray userValuesCCF;
    TRowAsRead asRead;
};

class TScriptStore {
public:
    TScriptStore(TConnection *connection, const QString &applicationID);

    TConnection *connection() const { return m_connection; }
    const QString &applicationID() const { return m_applicationID; }

    // The stored key of the script whose category and name equal these without
    // regard to case (trailing blanks aside); none when there is no such row.
    std::optional<TScriptKey> find(const QString &category, const QString &name) const;
    bool exists(const QString &category, const QString &name) const { return find(category, name).has_value(); }

    // A data set open on the row of the stored key (empty when it is gone).
    std::unique_ptr<TDataSet> openRow(const TScriptKey &key) const;
    // A data set open on the table selecting no row, to insert one.
    std::unique_ptr<TDataSet> openEmpty() const;

    // The distinct categories in ascending order (one of each, without regard to case).
    QStringList categoryNames() const;
    // The names of the category's scripts in the order of ScriptName.
    QStringList scriptNames(const QString &category) const;
    // All rows ordered by category and name.
    std::vector<TScriptRow> allRows() const;
    // The row of the stored key, none when it is gone.
    std::optional<TScriptRow> row(const TScriptKey &key) const;

    // Deletes the row of the stored key.
    void remove(const TScriptKey &key);
    // Gives the row of the stored key another category and name.
    void rename(const TScriptKey &key, const QString &category, const QString &name);

    // Whether two names are the same script name (letter case and trailing blanks aside).
    static bool sameName(const QString &a, const QString &b);

private:
    TConnection *m_connection;
    QString m_applicationID;
};
