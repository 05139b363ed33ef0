// The security object: settings, login, user settings, group rights, custom
// rights and the hand-over to a library data module.
#include "DBSecurity.h"

#include "ContainerBlob.h"
#include "EventLog.h"
#include "GStrUtil.h"
#include "MessageRequests.h"
#include "PasswordHash.h"
#include "ProgramSwitches.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "UserAndComputerName.h"
#include "WaitCursor.h"

#include <QHash>
#include <QSettings>

#include <algorithm>

namespace {

// The user name of the one row in the user table that stands for everybody when there are no named
// users. Security types 0 and 1 log in under it: type 0 takes only the settings from its row, type
// 1 the password too.
const QString kSecurityImplicitUser = QStringLiteral("¤");
const QString kSecurityLoginCategory = QStringLiteral("Přihlášení/odh. uživatele");
const QString kLoginRefused = QStringLiteral("Chybné přihlášení uživatele, přístup do systému odepřen!");

QString trimmed(const QString &text)
{
    return PublicVariablesDetail::trimmedText(text);
}

// Loads rights or settings stored as bytes. An empty field clears the container instead of leaving
// it alone, so nothing of a user loaded earlier stays behind when the next one has no rights or
// settings stored.
void loadContainer(TGConfigurationContainer &container, const QByteArray &bytes)
{
    if (bytes.isEmpty())
        container.currentClear();
    else
        container.loadFromBytes(bytes);
}

// Every Boolean True of the source set True in the target.
void addTrueBooleans(const TGConfigurationContainer &source, TGConfigurationContainer &target)
{
    // Looks at the direct elements only; nested containers are passed over, so callers with deeper
    // trees call this once per level. A False in the source is skipped rather than copied, which
    // makes the result a union: a right True in the target and False in the source stays True.
    for (int i = 0; i < source.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *element = source.currentGetElement(i);
        if (element->isBoolean() && element->readAsBoolean())
            target.currentSetBoolean(source.currentGetNameOfElement(i), true, true);
    }
}

// Overwrites the characters of a text that held a password before it goes.
void wipe(QString &text)
{
    text.fill(QChar(0));
    text.clear();
}

} // namespace

// One row of the user table as readUserRow delivers it. The rights and settings stay raw bytes
// here, so a caller unpacks just those it needs: a password login uses the settings alone, a
// question about another user's custom right only the custom rights.
struct TSecurity::UserRow {
    QString applicationID;
    QString userName;
    QByteArray password;
    // Callers test for exactly 1; any other number is an ordinary user.
    int admin = 0;
    QString firstName, surname;
    QByteArray settings, custom, menu, database, reportManager;
};

namespace {
// Function-local, so that the windows may install theirs before main().
TLoginPrompts &installedLoginPrompts()
{
    static TLoginPrompts prompts;
    return prompts;
}
} // namespace

// Reaches only the security objects constructed afterwards, because the constructor takes its own
// copy of the prompts. An object that already exists keeps those it was made with.
void setDefaultLoginPrompts(TLoginPrompts prompts)
{
    installedLoginPrompts() = std::move(prompts);
}

// Starts as the implicit user with four empty rights containers and registers the custom rights
// the program knows. No database is read here: the security type comes from
// loadSecuritySettingsFromDatabase and the rights from login or loadFromContainer.
TSecurity::TSecurity(TConnection *connection, TGConfigurationContainer *userSettings, TDBStructure *structure)
    : m_connection(connection),
      m_userSettings(userSettings),
      m_structure(structure),
      m_customRights(TGConfigurationContainer::Create()),
      m_menuRights(TGConfigurationContainer::Create()),
      m_dbRights(TGConfigurationContainer::Create()),
      m_rmRights(TGConfigurationContainer::Create()),
      m_userName(kSecurityImplicitUser),
      m_prompts(installedLoginPrompts())
{
    // What a right allows beyond the rights on the database is said beside it:
    // whoever writes scripts reads the whole database through them; a report's
    // script does so only when an administrator runs the report.
    static const char16_t kReportAuthor[] =
        u"Skript sestavy smí otevřít vlastní spojení s databází, dotazy a tabulky, provést příkaz SQL, číst soubory "
        u"a spouštět programy jen tehdy, když sestavu spustí správce. Komukoli jinému čte jen data sestavy v rozsahu "
        u"jeho práv (sloupce, které číst nesmí, jsou prázdné) a sestavu s vlastními dotazy do databáze mu program "
        u"nespustí. Kdo sestavy mění, může je tedy připravit tak, aby správci při spuštění ukázaly cokoli.";
    // The name is the key under which getCustomRight looks a right up, both in this list and in
    // the stored rights, so renaming one cuts users and groups off from what was granted under the
    // old name. The title serves as a second key there, so changing it can have the same effect.
    static const struct {
        const char16_t *name, *title, *description;
    } rights[] = {
        {u"Publish_Filters", u"Zveřejňovat filtry", nullptr},
        {u"Edit_reports_in_lists", u"Vytvářet a editovat a rušit tiskové sestavy v seznamech", kReportAuthor},
        {u"Publish_reports_in_lists", u"Zveřejňovat tiskové sestavy v seznamech", nullptr},
        {u"Publish_export_reports", u"Zveřejňovat exportní sestavy", nullptr},
        {u"Create_edit_delete_report_manager_categories", u"Vytvářet a editovat a rušit kategorie v manažeru sestav",
         nullptr},
        {u"Create_edit_delete_report_manager_reports", u"Vytvářet a editovat a rušit tiskové sestavy v manažeru sestav",
         kReportAuthor},
        {u"Publish_report_manager_categories", u"Zveřejňovat kategorie v manažeru sestav", nullptr},
        {u"Publish_report_manager_reports", u"Zveřejňovat tiskové sestavy v manažeru sestav", nullptr},
        {u"Edit_report_manager_report_parameters", u"Editovat parametry tiskové sestavy v manažeru sestav", nullptr},
        {u"Define_own_sql_conditions_in_filters", u"Definovat vlastní SQL podmínky ve filtrech",
         u"Vlastní podmínka čte jen řádky a sloupce seznamu, které uživatel smí vidět: nesmí obsahovat vnořený dotaz "
         u"(SELECT), tabulku za IN ani sloupec, na jehož čtení uživatel nemá právo, volá jen funkce, které počítají "
         u"pouze ze svých argumentů (žádné generátory ani kontextové proměnné), má omezenou délku i hloubku závorek, "
         u"počítá se jen pro řádky v omezení a omezení řádků platí i s ní."},
        {u"Export_import_data_in_list_from_to_xml_file", u"Exportovat/Importovat data v seznamech do/z XML souboru",
         nullptr},
        {u"Edit_scripts", u"Editovat skripty",
         u"Kdo skripty mění, čte a mění jimi celou databázi bez ohledu na svá práva na databázi a omezení řádků: "
         u"skript provede jakýkoli příkaz SQL (executeSQLCommand, dotazy TADOQuery). Udělujte je jen tomu, kdo smí "
         u"vidět vše."},
    };
    // A right without a description has a null pointer in the table, which becomes an empty text
    // here.
    for (const auto &right : rights)
        registerCustomRight(QString::fromUtf16(right.name), QString::fromUtf16(right.title),
                            right.description ? QString::fromUtf16(right.description) : QString());
}

TSecurity::~TSecurity() = default;

// --- hand-over

void TSecurity::storeToContainer(TGConfigurationContainer &container) const
{
    // Writes the state of the login into a container from which loadFromContainer of another
    // security object can restore it. Both methods must use the same element names and the same
    // nesting; a name changed in one of them loses that part of the hand-over without any message.
    container.currentClear();
    container.currentSetBoolean(QStringLiteral("firstLogin"), m_firstLogin, true);
    container.currentSetInteger(QStringLiteral("typeOfSecurity"), m_typeOfSecurity, true);
    container.currentSetBoolean(QStringLiteral("useCurrentSystemUser"), m_useCurrentSystemUser, true);
    auto definitions = TGConfigurationContainer::Create();
    // Keeps the definitions in the order of registration, which the receiving object then takes
    // over as its own order.
    definitions->setIsUnSortedContainer(true);
    for (const TCustomRight &right : m_customRightsDefinition)
        definitions->currentSetString(right.name, right.title, true);
    container.currentAddItem(QStringLiteral("CustomRightsDefinition"), std::move(definitions));
    const std::pair<const char *, const TGConfigurationContainer *> rights[] = {
        {"customRightsCCF", m_customRights.get()},
        {"menuRightsCCF", m_menuRights.get()},
        {"DBRightsCCF", m_dbRights.get()},
        {"RMRightsCCF", m_rmRights.get()},
    };
    for (const auto &[name, rightsContainer] : rights) {
        // The container receives a copy, as it takes ownership of what is added. This object's own
        // rights therefore stay usable after the hand-over.
        auto copy = TGConfigurationContainer::Create();
        rightsContainer->currentCopyTo(*copy, true);
        container.currentAddItem(QString::fromLatin1(name), std::move(copy));
    }
    container.currentSetString(QStringLiteral("userName"), m_userName, true);
    container.currentSetBoolean(QStringLiteral("admin"), m_admin, true);
}

void TSecurity::loadFromContainer(const TGConfigurationContainer &container)
{
    // The single values are read into locals first and assigned at the end of the method, so a
    // failure while reading them leaves this object as it was.
    const bool firstLogin = container.currentGetBoolean(QStringLiteral("firstLogin"));
    const int type = container.currentGetInteger(QStringLiteral("typeOfSecurity"));
    const bool useSystemUser = container.currentGetBoolean(QStringLiteral("useCurrentSystemUser"));
    const QString userName = container.currentGetString(QStringLiteral("userName"));
    const bool admin = container.currentGetBoolean(QStringLiteral("admin"));

    // The hand-over carries names and titles; the descriptions are the program's own.
    QHash<QString, QString> descriptions;
    // The descriptions have to be saved before the list is cleared, since they are matched to the
    // incoming definitions by name. A right this object did not know gets an empty description.
    for (const TCustomRight &right : m_customRightsDefinition)
        descriptions.insert(right.name, right.description);
    // The incoming list replaces the own one and is not merged with it. A right registered here
    // but absent from the container is unknown afterwards, and getCustomRight throws for it.
    m_customRightsDefinition.clear();
    if (const TGConfigurationContainer *definitions =
            container.currentFindElement(QStringLiteral("CustomRightsDefinition"));
        definitions && definitions->isContainer())
        for (int i = 0; i < definitions->currentGetCountOfElements(); ++i) {
            const QString name = definitions->currentGetNameOfElement(i);
            m_customRightsDefinition.push_back(
                {name, definitions->currentGetElement(i)->readAsString(), descriptions.value(name)});
        }
    const std::pair<const char *, TGConfigurationContainer *> rights[] = {
        {"customRightsCCF", m_customRights.get()},
        {"menuRightsCCF", m_menuRights.get()},
        {"DBRightsCCF", m_dbRights.get()},
        {"RMRightsCCF", m_rmRights.get()},
    };
    for (const auto &[name, rightsContainer] : rights) {
        // Cleared before the source is looked up, so a rights container missing from the hand-over
        // ends up empty and does not keep the rights of the previous state.
        rightsContainer->currentClear();
        if (const TGConfigurationContainer *source = container.currentFindElement(QString::fromLatin1(name));
            source && source->isContainer())
            source->currentCopyTo(*rightsContainer, true);
    }
    m_firstLogin = firstLogin;
    m_typeOfSecurity = type;
    m_useCurrentSystemUser = useSystemUser;
    m_userName = userName;
    m_admin = admin;
    // The first name and surname are not part of the hand-over. They are cleared so that they
    // cannot belong to a user other than the one just taken over.
    m_firstName.clear();
    m_surname.clear();
}

// --- settings

void TSecurity::loadSecuritySettingsFromDatabase()
{
    // Reads the security type and the system user switch from the database variables. Problems are
    // not thrown but kept as a text in m_settingsError, which login shows before refusing
    // everybody. Each call starts with that text empty, so a later successful reading makes login
    // possible again.
    m_settingsError.clear();
    try {
        TDBPublicVariables variables(m_connection, m_structure->applicationID());
        const QString type = variables.getValueDefault(QStringLiteral("SecurityType"), QString());
        bool number = false;
        // Two checks are needed: "2a" is no number and leaves the flag false, while "3" converts
        // well and is stopped by the range 0 to 2.
        const int value = type.toInt(&number);
        if (type.isEmpty())
            m_settingsError = QStringLiteral("V databázi není nastaven typ zabezpečení (proměnná SecurityType), "
                                             "přihlášení není možné!");
        else if (!number || value < 0 || value > 2)
            m_settingsError =
                QStringLiteral("Typ zabezpečení databáze \"%1\" není platný, přihlášení není možné!").arg(type);
        else
            m_typeOfSecurity = value;
        // Only a value that reads as the number 1 switches this on; a missing variable or a text
        // that is no number gives 0 and leaves it off.
        m_useCurrentSystemUser =
            variables.getValueDefault(QStringLiteral("UseCurrentSystemUser"), QStringLiteral("0")).toInt() == 1;
    } catch (const TGException &e) {
        m_settingsError = QStringLiteral("Nastavení zabezpečení databáze nelze přečíst, přihlášení není možné!\r%1")
                              .arg(e.message());
    }
    // Runs after the try block so that it covers all failures alike, also one that comes after a
    // valid type was already assigned. Type 2 is the one for which getCustomRight looks into the
    // rights instead of answering yes to everybody.
    if (!m_settingsError.isEmpty()) {
        // Nothing is granted for a type that is not known.
        m_typeOfSecurity = 2;
        m_useCurrentSystemUser = false;
    }
}

// Reads the row of one user of this application and answers whether it exists. The name must come
// in the form in which it is stored, so callers pass it through czechUpper or use the implicit
// user's constant. Database errors go through to the caller as exceptions.
bool TSecurity::readUserRow(const QString &userName, UserRow &row) const
{
    TDataSet query(m_connection);
    query.setSQLLines({QStringLiteral("select *"), QStringLiteral("from ") + SystemTableNames::SYS_USR,
                       QStringLiteral("where"), QStringLiteral("          (applicationID = :applicationID)"),
                       QStringLiteral("      and (UserName = :userName)")});
    query.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_structure->applicationID());
    query.parameters().paramByName(QStringLiteral("userName")).setValue(userName);
    // The row is only read here; changes to the user table go through separate update statements.
    query.setReadOnly(true);
    query.open();
    if (query.isEmpty())
        return false;
    auto text = [&](const char *name) { return query.fieldByName(QString::fromLatin1(name)).asString(); };
    auto bytes = [&](const char *name) { return query.fieldByName(QString::fromLatin1(name)).asBytes(); };
    row.applicationID = trimmed(text("applicationID"));
    row.userName = trimmed(text("UserName"));
    row.password = bytes("Passwd");
    row.admin = query.fieldByName(QStringLiteral("GAdmin")).asInteger();
    row.firstName = text("FirstName");
    row.surname = text("Surname");
    row.settings = bytes("UserSettingCCF");
    row.custom = bytes("CustomRightsCCF");
    row.menu = bytes("MenuRightsCCF");
    row.database = bytes("DBRightsCCF");
    row.reportManager = bytes("RMRightsCCF");
    // The database may compare texts more loosely than the program, for instance ignoring case or
    // trailing blanks, depending on its collation. The row counts only if the name is also equal
    // character by character; blanks around the stored values are dropped before.
    return row.applicationID == trimmed(m_structure->applicationID()) && row.userName == userName;
}

// Replaces the settings in memory by those stored for the current user. They are cleared at the
// very start, so after any exception they are empty and not those of somebody else.
void TSecurity::loadUserSettingCCFFromDatabase()
{
    const QString method = methodErrorPrefix(QStringLiteral("TSecurity.loadUserSettingCCFFromDatabase"));
    m_userSettings->currentClear();
    if (m_userName.isEmpty())
        throw TSecurityException(method + QStringLiteral("\rV instanční proměnné UserName není nastaven název "
                                                         "uživetele!"));
    UserRow row;
    bool found = false;
    // A database error becomes a TSecurityException, the type that login catches when it runs
    // without security. The exception for a missing user is thrown outside the try block and keeps
    // its own text.
    try {
        found = readUserRow(czechUpper(m_userName), row);
    } catch (const TGException &e) {
        throw TSecurityException(
            QStringLiteral("Nelze otevřít tabulku: \"%1\" !\r%2").arg(SystemTableNames::SYS_USR, e.message()));
    }
    if (!found)
        throw TSecurityException(method + QStringLiteral("\rNázev uživatele nastavený v instanční proměnné UserName "
                                                         "v tabulce uživatelů neexistuje!"));
    loadContainer(*m_userSettings, row.settings);
}

// Writes the settings in memory to the row of the current user. It updates an existing row and
// never inserts one, so the user must already be in the table.
void TSecurity::storeUserSettingCCFToDatabase()
{
    const QString method = methodErrorPrefix(QStringLiteral("TSecurity.storeUserSettingCCFToDatabase"));
    if (m_userName.isEmpty())
        throw TSecurityException(method + QStringLiteral("\rV instanční proměnné UserName není nastaven název "
                                                         "uživetele!"));
    // The user's own settings of this program (window states, last choices):
    // the last program of his to store them wins, by design; no other user
    // writes them.
    const QByteArray bytes = m_userSettings->saveToByteArray();
    int rows = 0;
    try {
        // Empty settings are passed as a null value that still carries the byte array type, so the
        // field becomes NULL and the parameter keeps its type.
        rows = m_connection->execute(QStringLiteral("update %1 set UserSettingCCF = :settings "
                                                    "where (applicationID = :applicationID) and (UserName = :userName)")
                                         .arg(SystemTableNames::SYS_USR),
                                     {bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes),
                                      m_structure->applicationID(), czechUpper(m_userName)});
    } catch (const TGException &e) {
        throw TSecurityException(
            QStringLiteral("Nelze otevřít tabulku: \"%1\" !\r%2").arg(SystemTableNames::SYS_USR, e.message()));
    }
    // The update itself succeeds even when no row matches. The count of changed rows is the only
    // sign that the user does not exist.
    if (rows == 0)
        throw TSecurityException(method + QStringLiteral("\rNázev uživatele nastavený v instanční proměnné UserName "
                                                         "v tabulce uživatelů neexistuje!"));
}

// --- rights of groups and custom rights

void TSecurity::addGroupRightsOfUser(const QString &userName, TGConfigurationContainer &custom,
                                     TGConfigurationContainer &menu, TGConfigurationContainer &database,
                                     TGConfigurationContainer &reportManager)
{
    // Adds the rights of all groups the user belongs to onto the four containers passed in. Only
    // True values are added, so a group can grant a right but not take one away: with False in the
    // user's own rights and True in one of three groups, the result is True.
    if (userName.isEmpty())
        return;
    TWaitCursor wait;
    TDataSet query(m_connection);
    // The application is checked on both the membership and the group, because the two tables are
    // joined by the group name alone. Without the second condition a group of the same name in
    // another application would add its rights too.
    query.setSQLLines({QStringLiteral("select G.*"),
                       QStringLiteral("from %1 G, %2 M").arg(SystemTableNames::SYS_GRP, SystemTableNames::SYS_GRPM),
                       QStringLiteral("where     (M.GroupName = G.GroupName)"),
                       QStringLiteral("      and (M.UserName = :userName)"),
                       QStringLiteral("      and (M.applicationID = :applicationID)"),
                       QStringLiteral("      and (G.applicationID = :groupApplicationID)")});
    query.parameters().paramByName(QStringLiteral("userName")).setValue(userName);
    query.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_structure->applicationID());
    query.parameters().paramByName(QStringLiteral("groupApplicationID")).setValue(m_structure->applicationID());
    query.setReadOnly(true);
    query.open();
    for (query.first(); !query.eof(); query.next()) {
        TGConfigurationContainer group;
        loadFromBlobField(group, query.fieldByName(QStringLiteral("CustomRightsCCF")));
        addTrueBooleans(group, custom);
        loadFromBlobField(group, query.fieldByName(QStringLiteral("MenuRightsCCF")));
        addTrueBooleans(group, menu);

        loadFromBlobField(group, query.fieldByName(QStringLiteral("DBRightsCCF")));
        // Rights on the database have two levels: a container per table with Booleans for the
        // table itself, and inside it a container per column. Each level is merged separately,
        // because addTrueBooleans does not go down into nested containers.
        for (int t = 0; t < group.currentGetCountOfElements(); ++t) {
            const TGConfigurationContainer *table = group.currentGetElement(t);
            if (!table->isContainer())
                continue;
            TGConfigurationContainer &target = *database.currentChildContainer(group.currentGetNameOfElement(t), true);
            addTrueBooleans(*table, target);
            for (int c = 0; c < table->currentGetCountOfElements(); ++c) {
                const TGConfigurationContainer *column = table->currentGetElement(c);
                if (column->isContainer())
                    addTrueBooleans(*column, *target.currentChildContainer(table->currentGetNameOfElement(c), true));
            }
        }

        loadFromBlobField(group, query.fieldByName(QStringLiteral("RMRightsCCF")));
        // Rights of the report manager lie deeper: an outer container, its CategoryRightList, a
        // container per category, and in it the Visible flag beside a ReportRightList with a
        // Boolean per report. An outer element without a category list is skipped.
        for (int n = 0; n < group.currentGetCountOfElements(); ++n) {
            const TGConfigurationContainer *number = group.currentGetElement(n);
            const TGConfigurationContainer *categories =
                number->isContainer() ? number->currentFindElement(QStringLiteral("CategoryRightList")) : nullptr;
            if (!categories || !categories->isContainer())
                continue;
            for (int c = 0; c < categories->currentGetCountOfElements(); ++c) {
                const TGConfigurationContainer *category = categories->currentGetElement(c);
                if (!category->isContainer())
                    continue;
                // The same path is created in the target where it is not there yet, so a category
                // known only to the group is added to the user's rights.
                TGConfigurationContainer &target =
                    *reportManager.currentChildContainer(group.currentGetNameOfElement(n), true)
                         ->currentChildContainer(QStringLiteral("CategoryRightList"), true)
                         ->currentChildContainer(categories->currentGetNameOfElement(c), true);
                TGConfigurationContainer &reports =
                    *target.currentChildContainer(QStringLiteral("ReportRightList"), true);
                // Only Visible is carried over from the category itself. Another Boolean stored
                // beside it would need its own line here to be merged.
                if (category->currentGetBooleanDefault(QStringLiteral("Visible"), false))
                    target.currentSetBoolean(QStringLiteral("Visible"), true, true);
                if (const TGConfigurationContainer *list =
                        category->currentFindElement(QStringLiteral("ReportRightList"));
                    list && list->isContainer())
                    addTrueBooleans(*list, reports);
            }
        }
    }
}

// Names are not checked for duplicates. Where a name is registered twice, the lookups take the
// earlier definition.
void TSecurity::registerCustomRight(const QString &name, const QString &title, const QString &description)
{
    m_customRightsDefinition.push_back({name, title, description});
}

// Answers for the user who is logged in, from the rights held in memory. A name that was never
// registered throws, even for an administrator, so a mistyped name is noticed and not taken for a
// missing right.
bool TSecurity::getCustomRight(const QString &name) const
{
    for (const TCustomRight &right : m_customRightsDefinition) {
        if (right.name != name)
            continue;
        // Security types 0 and 1 have no rights of single users, so every registered right is
        // granted there. This makes m_typeOfSecurity part of the decision: logOut sets it to 2 for
        // this reason.
        if (m_admin || m_typeOfSecurity != 2)
            return true;
        // A stored right may lie under its name or under its title, and a True under either one is
        // enough.
        return m_customRights->currentGetBooleanDefault(right.name, false)
            || m_customRights->currentGetBooleanDefault(right.title, false);
    }
    throw TSecurityException(QStringLiteral("Právo se jménem: \"%1\" není v aplikaci definováno!").arg(name));
}

// Answers the same question for any user. For somebody other than the current user it reads the
// row and the groups from the database on each call, so it sees changes made since login, while
// the current user's answer comes from memory.
bool TSecurity::getCustomRightOfUser(const QString &userName, const QString &name)
{
    const QString upper = czechUpper(trimmed(userName));
    if (m_typeOfSecurity != 2 || upper == m_userName)
        return getCustomRight(name);
    // Looked up before the database is read, so an unregistered name throws here just as in
    // getCustomRight, whether or not the user exists.
    const auto right = std::find_if(m_customRightsDefinition.cbegin(), m_customRightsDefinition.cend(),
                                    [&name](const TCustomRight &r) { return r.name == name; });
    if (right == m_customRightsDefinition.cend())
        throw TSecurityException(QStringLiteral("Právo se jménem: \"%1\" není v aplikaci definováno!").arg(name));
    UserRow row;
    // An empty or unknown user has no right; this is an answer and not an error.
    if (upper.isEmpty() || !readUserRow(upper, row))
        return false;
    if (row.admin == 1)
        return true;
    // Only the custom rights are wanted. The other three containers are there because
    // addGroupRightsOfUser fills all four, and they are thrown away.
    TGConfigurationContainer custom, menu, database, reportManager;
    loadContainer(custom, row.custom);
    addGroupRightsOfUser(row.userName, custom, menu, database, reportManager);
    return custom.currentGetBooleanDefault(right->name, false) || custom.currentGetBooleanDefault(right->title, false);
}

// --- last user

void TSecurity::rememberLastUserName(const QString &name)
{
    // Kept in the settings of the system account on this computer, separately for each application
    // ID, and not in the database: the name has to be at hand before anybody is logged in.
    QSettings settings(QStringLiteral("Torven"), m_structure->applicationID());
    settings.setValue(QStringLiteral("LastLoggedUserName"), name);
}

// Gives an empty text when no name has been stored yet.
QString TSecurity::getLastUserName() const
{
    QSettings settings(QStringLiteral("Torven"), m_structure->applicationID());
    return settings.value(QStringLiteral("LastLoggedUserName")).toString();
}

// --- login

void TSecurity::logOut()
{
    // Without this step an object of type 0 or 1 would go on granting every custom right after the
    // logout. A later login with the same object treats the type as 2 until
    // loadSecuritySettingsFromDatabase reads it again.
    m_typeOfSecurity = 2;
    m_userName.clear();
    refuseLogin();
}

// Takes away the administrator flag and all four rights containers. The user name, the settings
// and the security type stay as they are, so a caller that wants them gone must do it itself, as
// logOut does with the name and the type.
void TSecurity::refuseLogin()
{
    m_admin = false;
    m_customRights->currentClear();
    m_menuRights->currentClear();
    m_dbRights->currentClear();
    m_rmRights->currentClear();
}

// Stores the password in the new form right after a login that matched the old one, when the typed
// text is at hand. The user name must be the one stored in the row, as the update looks for it
// directly.
void TSecurity::replacePasswordByHash(const QString &userName, const QString &password)
{
    // A failure leaves the old form; the next login tries again.
    try {
        m_connection->execute(QStringLiteral("update %1 set Passwd = :password "
                                             "where (applicationID = :applicationID) and (UserName = :userName)")
                                  .arg(SystemTableNames::SYS_USR),
                              {PasswordHash::hash(password), m_structure->applicationID(), userName});
    } catch (const TGException &) {
    }
}

// Converts the passwords still stored in the old form for all users of this application, without
// waiting for them to log in, and returns how many rows were changed. Running it again is
// harmless, as converted rows are no longer picked.
int TSecurity::hashOldStoredPasswords()
{
    std::vector<std::pair<QString, QByteArray>> old;
    {
        // The inner block closes the query before the first update. The rows are collected first
        // so that the table is not changed while it is being read.
        TDataSet query(m_connection);
        query.setSQLLines({QStringLiteral("select UserName, Passwd"),
                           QStringLiteral("from ") + SystemTableNames::SYS_USR,
                           QStringLiteral("where (applicationID = :applicationID)")});
        query.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_structure->applicationID());
        query.setReadOnly(true);
        query.open();
        for (query.first(); !query.eof(); query.next()) {
            const QByteArray stored = query.fieldByName(QStringLiteral("Passwd")).asBytes();
            if (PasswordHash::isScrambled(stored))
                old.emplace_back(query.fieldByName(QStringLiteral("UserName")).asString(), stored);
        }
    }
    TWaitCursor wait;
    int replaced = 0;
    for (const auto &[userName, stored] : old) {
        try {
            // The comparison gives 0 or 1, so each user adds at most one to the count. A failed
            // update is skipped and the row keeps its old form, to be picked up by the next run.
            replaced += m_connection->execute(
                QStringLiteral("update %1 set Passwd = :password "
                               "where (applicationID = :applicationID) and (UserName = :userName)")
                    .arg(SystemTableNames::SYS_USR),
                {PasswordHash::hashOldForm(stored), m_structure->applicationID(), userName}) > 0;
        } catch (const TGException &) {
        }
    }
    return replaced;
}

// Runs the login that belongs to the security type and returns whether the user was let in. The
// settings should have been loaded before, since both the type and a possible error text come from
// there. When the login is refused, refuseLogin has cleared the rights.
bool TSecurity::login(bool allowCommandLine)
{
    m_firstName.clear();
    m_surname.clear();
    const QStringList arguments = ProgramSwitches::arguments();
    // Optional values keep a switch that was not given apart from one with an empty text: a
    // password given on the command line is tried even if empty, while a missing one leads to the
    // prompt.
    std::optional<QString> commandLineUser;
    std::optional<QString> commandLinePassword;
    if (allowCommandLine) {
        commandLineUser = ProgramSwitches::lastValue(arguments, QStringLiteral("U:"));
        commandLinePassword = ProgramSwitches::lastValue(arguments, QStringLiteral("P:"));
    }
    // The NSU switch counts even when the user and password switches are ignored. With it, the
    // last user's name is neither offered in the dialog nor remembered after the login.
    const bool presetLastUser = !ProgramSwitches::hasSwitch(arguments, QStringLiteral("NSU"));

    if (!m_settingsError.isEmpty()) {
        ErrorMsg(m_settingsError);
        refuseLogin();
        return false;
    }
    switch (m_typeOfSecurity) {
    case 0:
        // Without security everybody is the implicit user and an administrator. The row is needed
        // only for the settings; when it is missing or cannot be read, the login still succeeds
        // with empty settings.
        m_userName = kSecurityImplicitUser;
        m_admin = true;
        try {
            loadUserSettingCCFFromDatabase();
        } catch (const TSecurityException &) {
        }
        return true;
    case 1:
        return loginWithPassword(commandLinePassword.value_or(QString()), commandLinePassword.has_value());
    case 2:
        return loginNamedUser(presetLastUser, commandLineUser, commandLinePassword.value_or(QString()));
    default:
        refuseLogin();
        return false;
    }
}

// One password shared by everybody, stored in the row of the implicit user. Who knows it becomes
// administrator; no rights are loaded, because getCustomRight grants everything for this security
// type.
bool TSecurity::loginWithPassword(const QString &commandLinePassword, bool hasCommandLinePassword)
{
    m_userName = kSecurityImplicitUser;
    UserRow row;
    if (!readUserRow(kSecurityImplicitUser, row)) {
        // Without the row there is no password to ask for: nobody is let in.
        ErrorMsg(QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci "
                                "databáze!"));
        refuseLogin();
        return false;
    }
    // A password from the command line uses up the first of the three attempts. If it is wrong,
    // two prompts remain. Cancelling a prompt, or having none installed, refuses the login at once
    // and writes nothing to the log.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QString typed;
        if (attempt == 1 && hasCommandLinePassword)
            typed = commandLinePassword;
        else if (!m_prompts.askPassword || !m_prompts.askPassword(typed)) {
            refuseLogin();
            return false;
        }
        const TPasswordCheck check = PasswordHash::verify(row.password, typed);
        if (check != TPasswordCheck::Wrong) {
            // The old form must be replaced before the typed text is wiped, as the new hash is
            // made from it.
            if (check == TPasswordCheck::RightOldForm)
                replacePasswordByHash(kSecurityImplicitUser, typed);
            wipe(typed);
            m_admin = true;
            loadContainer(*m_userSettings, row.settings);
            return true;
        }
        wipe(typed);
        DB_AddRecordToLog(m_connection, m_structure->applicationID(), kSecurityImplicitUser,
                          QStringLiteral("Chybný pokus o vstup do systému - zadané neplatné heslo!"), kSecurityLoginCategory);
        // After the third wrong password there is nothing left to offer, so the refusal is shown
        // instead of the question whether to try again.
        if (attempt == 3) {
            ErrorMsg(kLoginRefused);
            break;
        }
        if (!WarnQuestMsg(QStringLiteral("Zadané heslo je chybné!\r\nPřejete si heslo zadat znovu?"), true))
            break;
    }
    refuseLogin();
    return false;
}

// Logs in a user by name, taking the name from the first source that applies: the command line
// once, then the system account on the first login, then the dialog. The loop ends with a success,
// the third failure, or the user giving up.
bool TSecurity::loginNamedUser(bool presetLastUser, std::optional<QString> commandLineUser,
                               const QString &commandLinePassword)
{
    QString editUserName = presetLastUser ? getLastUserName() : QString();
    QString editPassword;
    int failures = 0;
    bool loggedIn = false;
    while (failures < 3 && !loggedIn) {
        bool automatic = false;
        if (commandLineUser) {
            editUserName = *commandLineUser;
            editPassword = commandLinePassword;
            // Used for one pass only. If the name or password from the command line is wrong, the
            // next pass goes on to the dialog instead of trying the same pair again.
            commandLineUser.reset();
        } else if (m_useCurrentSystemUser && m_firstLogin && !getWindowsUserName().isEmpty()) {
            // The account the program runs as, from the system's user database.
            editUserName = getWindowsUserName();
            // On this path no password is asked for or checked: it is enough that the name of the
            // system account has a row in the user table.
            automatic = true;
        } else {
            // The dialog starts with an empty password but keeps the name of the previous pass, so
            // after a mistyped password only the password has to be entered again.
            wipe(editPassword);
            if (!m_prompts.loginDialog || !m_prompts.loginDialog(editUserName, editPassword))
                break;
        }

        const QString upperName = czechUpper(editUserName.trimmed());
        UserRow row;
        bool known = false;
        bool right = false;
        TPasswordCheck check = TPasswordCheck::Wrong;
        {
            TWaitCursor wait;
            // An empty name is turned down without asking the database and then counts as an
            // unknown user.
            known = !upperName.isEmpty() && readUserRow(upperName, row);
            if (known) {
                check = automatic ? TPasswordCheck::Right : PasswordHash::verify(row.password, editPassword);
                right = check != TPasswordCheck::Wrong;
            }
        }
        if (right) {
            // Must come while editPassword still holds the typed text. The automatic login never
            // gets here, because its result is Right and not RightOldForm.
            if (check == TPasswordCheck::RightOldForm)
                replacePasswordByHash(row.userName, editPassword);
            // From here on the object describes the new user. The name comes from the row, which
            // readUserRow has compared with the upper-case name, so getCustomRightOfUser can
            // compare it directly with a name passed through czechUpper.
            m_userName = row.userName;
            m_admin = row.admin == 1;
            m_firstName = row.firstName;
            m_surname = row.surname;
            loadContainer(*m_userSettings, row.settings);
            loadContainer(*m_customRights, row.custom);
            loadContainer(*m_menuRights, row.menu);
            loadContainer(*m_dbRights, row.database);
            loadContainer(*m_rmRights, row.reportManager);
            // Remembered as typed and not in upper case, so the dialog offers it next time the way
            // the user wrote it.
            if (presetLastUser)
                rememberLastUserName(editUserName);
            // Has to follow the loading of the user's own rights, since loading replaces the
            // contents of the containers and would drop the group rights added before.
            addGroupRightsOfUser(m_userName, *m_customRights, *m_menuRights, *m_dbRights, *m_rmRights);
            // An unsuccessful automatic login is neither logged nor counted. The loop goes round
            // again and shows the dialog with the system account's name filled in, and all three
            // attempts are still left.
            loggedIn = true;
        } else if (!automatic) {
            // A name that is nobody's may be a password typed into the wrong field:
            // it stays out of the log.
            DB_AddRecordToLog(m_connection, m_structure->applicationID(), m_userName,
                              known ? QStringLiteral("Chybný pokus o přihlášení uživatele: %1 !").arg(editUserName)
                                    : QStringLiteral("Chybný pokus o přihlášení neznámého uživatele!"),
                              kSecurityLoginCategory);
            ++failures;
            if (failures >= 3)
                ErrorMsg(kLoginRefused);
            else if (!WarnQuestMsg(
                         QStringLiteral("Přihlášení uživatele je chybné!\r\nPřejete si jméno uživatele a heslo zadat "
                                        "znovu?"),
                         true))
                break;
        }
        // Set after the first pass whatever its result was. This is what stops a failed automatic
        // login from repeating without end, and it also makes a login after a logout ask through
        // the dialog.
        m_firstLogin = false;
    }
    // Reached after a success as well as after each break, so the last typed password does not
    // stay in the variable.
    wipe(editPassword);
    if (!loggedIn)
        refuseLogin();
    return loggedIn;
}

// The numbers in this text must agree with the cases in login and with the range that
// loadSecuritySettingsFromDatabase accepts.
QString securityTypeComment()
{
    return QStringLiteral("Typ zabezpečení (0 - bez zabezpečení, 1 - heslem, 2 - uživatelé, skupiny a práva)");
}
