#pragma once
// The security object of the application: how the database is protected (its
// security type), the login, the logged-in user with the rights merged from the
// user's row and groups, and the answers every window asks of it: custom and
// menu rights, table and column rights, row restrictions turned into SQL
// conditions, and the check of a record before it is posted.
//
// Security types (the public variable SecurityType):
//   0  no security: the implicit user "¤" is logged in with every right;
//   1  one password: the implicit user "¤" logs in with the password of its row;
//   2  named users with passwords, groups and rights; GAdmin = 1 has every right.
// A security setting that cannot be read, or a database without SecurityType,
// refuses every login: it never grants.
//
// Rights are kept in four configuration containers (custom, menu, database,
// report manager). A right that is missing is not granted; a group only adds
// rights. Administrators have every right and, except in the condition for an
// SQL text, no row restriction. The system tables (SYS_...) are reached by
// administrators and by the program's own code only: for any other user their
// table and column rights are not granted. Windows of the framework that show
// system tables for every user (report manager, filters, reports of lists) have
// rules of their own and do not ask these rights.
//
// Row restriction of a column (the String __RESTRICTION__ of the column in the
// database rights): items separated by ";" (runs of ";" count as one), a value
// is allowed when one item matches. An item is "NULL" (any case), a range
// "low..high" with either bound optional (split at the first ".."), or one
// value. Values are written as the user types them in the program's locale;
// Booleans as TRUE T YES Y ANO A 1 or FALSE F NO NOT NE N 0. Values reach SQL
// only through the dialect's literals (quotes doubled), so a restriction value
// never changes what a statement does. The syntax is also that of the list
// filters' value lists (RowRestriction.h).
//
// Everything runs in the main thread.

#include "RestrictedTableCopies.h"
#include "TDbTypes.h"
#include "TGException.h"

#include <QString>
#include <QStringList>

// The comment the public variable SecurityType is stored with.
QString securityTypeComment();
#include <functional>
#include <optional>
#include <memory>
#include <vector>

class QObject;
class TConnection;
class TDataSet;
class TDBStructure;
class TField;
class TGConfigurationContainer;

KVORIX_EXCEPTION(TSecurityException, TGException)

// One definable right: the name it is stored under and the title the editors show.
struct TCustomRight {
    QString name;
    QString title;
    // What the right allows and where it stops, shown beside the title.
    QString description;
};

// What the login asks the user: a new security object asks as the default
// prompts do, tests and the unattended reader put their own.
struct TLoginPrompts {
    // The password of the implicit user (type 1). False when the user cancels.
    std::function<bool(QString &password)> askPassword;
    // The login dialog (type 2), shown with the proposed name. False when the
    // user cancels.
    std::function<bool(QString &userName, QString &password)> loginDialog;
};
// Columns that hold a secret the program must use again and can only
// scramble, not encrypt (a terminal's driver parameters hold the password of
// an Ombrel terminal's mailbox): administrators alone read or change them,
// whatever rights a user or his groups were granted, so no list, export,
// filter, report or script of another user shows them.
bool isAdministratorsOnlyColumn(const QString &table, const QString &column);

// The default prompts: none (a login that must ask is refused) where the
// program has no windows, InputPassword and the login dialog where it has
// (installed as it starts, windows/DBSecurityWidgets.h).
void setDefaultLoginPrompts(TLoginPrompts prompts);

class TSecurity {
public:
    // The user settings are the data module's "UserSettings" part (not owned);
    // the connection and the structure are not owned either.
    TSecurity(TConnection *connection, TGConfigurationContainer *userSettings, TDBStructure *structure);
    virtual ~TSecurity();
    TSecurity(const TSecurity &) = delete;
    TSecurity &operator=(const TSecurity &) = delete;

    // --- state of the logged-in user ---
    TConnection *connection() const { return m_connection; }
    TDBStructure *structure() const { return m_structure; }
    bool firstLogin() const { return m_firstLogin; }
    int typeOfSecurity() const { return m_typeOfSecurity; }
    bool useCurrentSystemUser() const { return m_useCurrentSystemUser; }
    // Why the security settings could not be read; empty when they were. While
    // set, every login is refused.
    const QString &securitySettingsError() const { return m_settingsError; }
    const QString &userName() const { return m_userName; }
    void setUserName(const QString &name) { m_userName = name; }
    bool admin() const { return m_admin; }
    void setAdmin(bool admin) { m_admin = admin; }
    const QString &firstName() const { return m_firstName; }
    const QString &surname() const { return m_surname; }
    TGConfigurationContainer *userSettings() const { return m_userSettings; }
    const std::vector<TCustomRight> &customRightsDefinition() const { return m_customRightsDefinition; }
    // The merged rights of the logged-in user.
    TGConfigurationContainer &customRights() const { return *m_customRights; }
    TGConfigurationContainer &menuRights() const { return *m_menuRights; }
    TGConfigurationContainer &dbRights() const { return *m_dbRights; }
    TGConfigurationContainer &rmRights() const { return *m_rmRights; }

    void setLoginPrompts(TLoginPrompts prompts) { m_prompts = std::move(prompts); }

    // --- hand-over to a data module made inside a library ---
    // The type, flags, definitions, the four rights containers, the user name
    // and the administrator flag. No password is ever handed over.
    virtual void storeToContainer(TGConfigurationContainer &container) const;
    // Raises the container's exception when a value is missing.
    virtual void loadFromContainer(const TGConfigurationContainer &container);

    // --- settings and login (DBSecurity.cpp) ---
    // Reads SecurityType and UseCurrentSystemUser. A missing SecurityType, a
    // value that is not a number or a failed read leaves securitySettingsError
    // set (and the type 2, so that no right is granted by default).
    virtual void loadSecuritySettingsFromDatabase();
    virtual void loadUserSettingCCFFromDatabase();
    virtual void storeUserSettingCCFToDatabase();
    // Adds the rights of every group of the user to the four containers.
    virtual void addGroupRightsOfUser(const QString &userName, TGConfigurationContainer &custom,
                                      TGConfigurationContainer &menu, TGConfigurationContainer &database,
                                      TGConfigurationContainer &reportManager);
    virtual void registerCustomRight(const QString &name, const QString &title, const QString &description = {});
    // Raises TSecurityException for a name that is not registered.
    virtual bool getCustomRight(const QString &name) const;
    // The same right of any user as his row and groups grant it now (the
    // logged-in user's as getCustomRight); a user without a row has none.
    // Raises TSecurityException for a name that is not registered.
    bool getCustomRightOfUser(const QString &userName, const QString &name);
    // Replaces every password that older versions stored scrambled (readable by
    // whoever reads the table) by hashes, at once for every user of the
    // application; answers how many rows were replaced. A row that cannot be
    // written keeps its old form, which the login still accepts and replaces.
    int hashOldStoredPasswords();
    // True when a user is logged in. allowCommandLine lets /U: and /P: be used
    // (at program start); /NSU always keeps the last user's name out of the
    // dialog and the user store.
    virtual bool login(bool allowCommandLine);
    // Nobody is logged in and nothing is granted (no database was reached, or
    // a login was refused).
    void logOut();
    // The name of the last user logged in on this computer (QSettings).
    void rememberLastUserName(const QString &name);
    QString getLastUserName() const;

    // --- menus (DBSecurityRights.cpp; the menus themselves in windows/DBSecurityWidgets.h) ---
    // True when the type is not 2 or the user is an administrator, else the
    // menu right named by the object's name.
    virtual bool getRightMenu(const QObject *component) const;

    // --- database rights (DBSecurityRights.cpp) ---
    virtual bool getRightTableRead(const QString &table) const;
    virtual bool getRightTableEdit(const QString &table) const;
    virtual bool getRightTableInsert(const QString &table) const;
    virtual bool getRightTableDelete(const QString &table) const;
    // The table behind the data set (getDataSetTableName).
    virtual bool getRightDataSetRead(const TDataSet &dataSet) const;
    virtual bool getRightDataSetEdit(const TDataSet &dataSet) const;
    virtual bool getRightDataSetInsert(const TDataSet &dataSet) const;
    virtual bool getRightDataSetDelete(const TDataSet &dataSet) const;
    // The column's own right.
    virtual bool getRightFieldRead(const QString &table, const QString &column) const;
    virtual bool getRightFieldEdit(const QString &table, const QString &column) const;
    // The table's right of the same kind and then the column's.
    virtual bool getEffectiveRightFieldRead(const QString &table, const QString &column) const;
    virtual bool getEffectiveRightFieldEdit(const QString &table, const QString &column) const;
    // A field of a data set: calculated fields without a column are free; a
    // lookup field stands for its first key field. Raises for a null field or
    // one without a data set.
    virtual bool getRightTFieldRead(const TField *field) const;
    virtual bool getRightTFieldEdit(const TField *field) const;

    // --- row restrictions (DBSecurityRights.cpp) ---
    // The condition of a restriction on a column expression, empty for an empty
    // restriction or a column type that cannot be restricted. Raises
    // TSecurityException for an item that does not convert.
    virtual QString restrictionToSQLCondition(const QString &columnExpression, const QString &restriction,
                                              TFieldType fieldType) const;
    // The SQL literal of one value on the connection's platform; empty for an
    // empty value.
    virtual QString restrictionValueToSQL(const QString &columnName, const QString &value,
                                          TFieldType fieldType) const;
    // The restriction text of a column, whoever the user is.
    virtual QString getFieldRestriction(const QString &table, const QString &column) const;
    // The user's restriction table by table, whatever a statement reads: each
    // table of the definition (system tables aside) with a restricted column,
    // the condition of its rows over "table.column"
    // (getTableRestrictionCondition), and on Firebird the reader that puts
    // each reference to such a table in a statement in place by its allowed
    // rows (RestrictedStatement.h); none for an administrator. On SQLite a
    // statement reads such a table through a copy of those rows alone
    // (TDataSet::setRestrictedTables), which holds the values of the columns
    // he may read and of the key only (the others stand empty). A restriction
    // that cannot be turned into a condition raises.
    virtual TRestrictedTables getRestrictedTables() const;
    // The columns of a restricted table whose values a statement reads: those
    // the user may read and the key; empty when he may read them all.
    QStringList readableColumnsOf(const QString &table) const;
    // The condition of a table's rows inside the restriction: empty or
    // parenthesised, joined by callers with their own by AND.
    virtual QString getTableRestrictionCondition(const QString &table) const;
    // Whether the field's value matches one item of a restriction.
    virtual bool isFieldValueInRestriction(const TField *field, const QString &column, const QString &table,
                                           const QString &item) const;
    // Before a post: raises TSecurityException "Hodnota pole ..." for a value
    // outside its column's restriction.
    virtual void checkRecordRestrictions(const TDataSet &dataSet) const;
    // The same for the columns of the named tables only, whatever table the
    // data set posts to: a window that writes the other tables of a joined row
    // itself checks their columns before it writes them.
    void checkRecordRestrictionsOfTables(const TDataSet &dataSet, const QStringList &tables) const;

    // --- report manager ---
    virtual bool getRightRMCategory(int managerNumber, const QString &category) const;
    virtual bool getRightRMReport(int managerNumber, const QString &category, const QString &report) const;

private:
    struct UserRow;
    // Login of the types 1 and 2.
    bool loginWithPassword(const QString &commandLinePassword, bool hasCommandLinePassword);
    bool loginNamedUser(bool presetLastUser, std::optional<QString> commandLineUser,
                        const QString &commandLinePassword);
    bool readUserRow(const QString &userName, UserRow &row) const;
    void replacePasswordByHash(const QString &userName, const QString &password);
    // Admin and rights are taken away.
    void refuseLogin();
    bool tableRight(const QString &table, const QString &key) const;
    bool fieldRight(const QString &table, const QString &column, const QString &key) const;
    bool effectiveFieldRight(const QString &table, const QString &column, const QString &tableKey,
                             const QString &columnKey) const;
    bool fieldRightOfTField(const TField *field, bool edit, const char *method) const;
    // Checks the restricted data fields of the tables the filter accepts.
    void checkRestrictedFields(const TDataSet &dataSet, const std::function<bool(const QString &)> &tableChecked) const;

    TConnection *m_connection;
    TGConfigurationContainer *m_userSettings;
    TDBStructure *m_structure;
    bool m_firstLogin = true;
    int m_typeOfSecurity = 0;
    bool m_useCurrentSystemUser = false;
    QString m_settingsError;
    std::vector<TCustomRight> m_customRightsDefinition;
    std::unique_ptr<TGConfigurationContainer> m_customRights, m_menuRights, m_dbRights, m_rmRights;
    QString m_userName;
    bool m_admin = false;
    QString m_firstName, m_surname;
    TLoginPrompts m_prompts;
};
