/*
 * Prepares a database, a table definition and a logged-in security object for each test, and gives
 * tests short ways to put rows in and read them back. SetUp goes in a fixed order: system tables,
 * the application's row, the definition, the TSecurity that uses it, then the users and the login.
 * The reading helpers run their own queries, so a test sees what reached the database and not what
 * an object holds in memory.
 */
#include "AdminSecurityFixture.h"

#include "ContainerBlob.h"
#include "PasswordHash.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TSystemTables.h"

using namespace SystemTableNames;

void RecordingHooks::note(const char *hook, const QStringList &arguments)
{
    // The call is recorded before the refusal, so with refuse set to "afterUserDeleted" a test
    // still finds afterUserDeleted(JAN) in calls when the exception comes.
    calls << QString::fromLatin1(hook) + u'(' + arguments.join(u", ") + u')';
    if (refuse == QLatin1String(hook))
        throw TSecurityException(QStringLiteral("refused by %1").arg(QLatin1String(hook)));
}

// Gives entries such as UserRead(JAN, Osoba, 1). It does not look at refuse, so these hooks cannot
// be made to raise.
void RecordingHooks::right(const char *kind, const QString &subject, const QString &table, bool value)
{
    calls << QStringLiteral("%1(%2, %3, %4)").arg(QLatin1String(kind), subject, table, value ? u"1" : u"0");
}

namespace {

void addField(TGConfigurationContainer *fields, const char *name, const char *type, const char *title)
{
    TGConfigurationContainer *f = fields->setContext(QString::fromUtf8(name), true);
    f->currentSetString(QStringLiteral("Type"), QString::fromUtf8(type), true);
    f->currentSetString(QStringLiteral("Title"), QString::fromUtf8(title), true);
}

void addTable(TGConfigurationContainer &tables, const char *name, int number, const char *title,
              const std::vector<std::array<const char *, 3>> &fields)
{
    TGConfigurationContainer *table = tables.setContext(QString::fromUtf8(name), true);
    table->currentSetInteger(QStringLiteral("Number"), number, true);
    table->currentSetString(QStringLiteral("Title"), QString::fromUtf8(title), true);
    // The list is unsorted to keep the fields in the order given, because tests address them by
    // position: in Osoba 0 is Kod, 1 Jmeno, 2 Poznamka, 3 Foto and 4 Narozen.
    TGConfigurationContainer *list = table->setUnSortedContext(QStringLiteral("Fields"), true);
    for (const auto &[field, type, fieldTitle] : fields)
        addField(list, field, type, fieldTitle);
    tables.setContext(QString(), false);
}

} // namespace

void AdminSecurityTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or fatal failure in the base ends only the base's own function, so it has to be asked
    // for here before conn is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    // Must come before the first addUser, which already hashes a password.
    PasswordHash::useMinimalCostForTests();
    for (const QString &table : {SYS_DDEF, SYS_USR, SYS_GRP, SYS_GRPM, SYS_VAR, SYS_BVAR, SYS_LOG, SYS_DB_LOG, SYS_FLT,
                                 SYS_RPT, SYS_EXPT, SYS_RMRC, SYS_RMRE, SYS_RMCC, SYS_RMCS, SYS_RMCF, SYS_RMFL})
        createSystemTable(table);
    conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));

    TGConfigurationContainer tables;
    TSystemTables::addSystemTablesDefinition(tables);
    addTable(tables, "Osoba", 500, "Osoby",
             {{{"Kod", "INTEGER", "Kód"}, {"Jmeno", "CHAR(60)", "Jméno"}, {"Poznamka", "MEMO", "Poznámka"},
               {"Foto", "BLOB(0,0)", "Fotografie"}, {"Narozen", "DATE", "Datum narození"}}});
    addTable(tables, "Karta", 501, "Karty", {{{"Cislo", "CHAR(20)", "Číslo karty"}}});
    addTable(tables, "Terminal", 502, "Alfa terminály", {{{"Kod", "INTEGER", "Kód"}}});
    structure = std::make_unique<TDBStructure>(conn.get(), QStringLiteral("KVORIX"));
    structure->setDefinition(tables);
    security = std::make_unique<TSecurity>(conn.get(), &userSettings, structure.get());

    addUser(QStringLiteral("¤"), QString(), false);
    addUser(QStringLiteral("SPRÁVCE"), QStringLiteral("Kv0r1x-sprava"), true);
    logIn(QStringLiteral("SPRÁVCE"), true);
    // Each message is answered with its default button, so code that asks something goes on
    // without a user.
    m_oldHandler = setMessageHandler([this](const TMessageRequest &request) -> std::optional<TMsgButton> {
        messages << request.text;
        return request.defaultButton;
    });
}

void AdminSecurityTest::TearDown()
{
    if (m_oldHandler)
        setMessageHandler(m_oldHandler);
    // The security object was given a bare pointer to the structure, and both got the
    // connection's, so they go in this order and before the base's TearDown.
    security.reset();
    structure.reset();
    DbFrameworkTest::TearDown();
}

void AdminSecurityTest::logIn(const QString &name, bool admin, int type)
{
    // The state a login leaves, without the dialog.
    TGConfigurationContainer state;
    // The current state is taken first and three values are replaced in it, so whatever else the
    // security object stores is loaded back as it was.
    security->storeToContainer(state);
    state.currentSetInteger(QStringLiteral("typeOfSecurity"), type, true);
    state.currentSetString(QStringLiteral("userName"), name, true);
    state.currentSetBoolean(QStringLiteral("admin"), admin, true);
    security->loadFromContainer(state);
}

void AdminSecurityTest::addUser(const QString &name, const QString &password, bool admin)
{
    // Stored as writePassword does it, with NULL for an empty hash. UserPasswords looks up the
    // logged-in user in upper case, so a name meant for logIn has to be upper case here.
    const QByteArray hash = PasswordHash::hash(password);
    conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName, Passwd, GAdmin) values ('KVORIX', ?, ?, ?)"),
                  {name, hash.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(hash), admin ? 1 : 0});
}

void AdminSecurityTest::addGroup(const QString &name, const QStringList &members)
{
    conn->execute(QStringLiteral("insert into SYS_GRP (applicationID, GroupName) values ('KVORIX', ?)"), {name});
    for (const QString &member : members)
        conn->execute(QStringLiteral("insert into SYS_GRPM (applicationID, GroupName, UserName) values ('KVORIX', ?, ?)"),
                      {name, member});
}

void AdminSecurityTest::setRights(const QString &table, const QString &keyColumn, const QString &name,
                                  const QString &column, const TGConfigurationContainer &rights)
{
    // The whole column is replaced, not merged. A name without a row changes nothing and raises
    // nothing here, so the user or group must be added first.
    conn->execute(QStringLiteral("update %1 set %2 = ? where applicationID = 'KVORIX' and %3 = ?")
                      .arg(table, column, keyColumn),
                  {rights.saveToByteArray(), name});
}

TGConfigurationContainer::Ptr AdminSecurityTest::rightsOf(const QString &table, const QString &keyColumn,
                                                          const QString &name, const QString &column)
{
    auto rights = TGConfigurationContainer::Create();
    TDataSet query(conn.get());
    query.setSQL(QStringLiteral("select %1 from %2 where applicationID = 'KVORIX' and %3 = :name")
                     .arg(column, table, keyColumn));
    query.parameters().paramByName(QStringLiteral("name")).setValue(name);
    query.open();
    // Without a row the new container stays empty, which looks the same as a row with no rights.
    if (!query.isEmpty())
        loadFromBlobField(*rights, *query.field(0));
    return rights;
}

QByteArray AdminSecurityTest::passwordOf(const QString &user)
{
    TDataSet query(conn.get());
    query.setSQL(QStringLiteral("select Passwd from SYS_USR where applicationID = 'KVORIX' and UserName = :name"));
    query.parameters().paramByName(QStringLiteral("name")).setValue(user);
    query.open();
    return query.isEmpty() ? QByteArray() : query.field(0)->asBytes();
}

QStringList AdminSecurityTest::column(const QString &sql, const QVariantList &params)
{
    TDataSet query(conn.get());
    query.setSQL(sql);
    // Values are bound by position, so they must stand in the order of the statement's parameters,
    // even for named ones such as :name.
    for (int i = 0; i < params.size(); ++i)
        query.parameters()[i].setValue(params[i]);
    query.open();
    QStringList values;
    // Only the first column is read, and it is trimmed because a CHAR column can come back padded
    // with spaces.
    for (query.first(); !query.eof(); query.next())
        values << query.field(0)->asString().trimmed();
    return values;
}

QStringList AdminSecurityTest::eventLog()
{
    // GTimeStampAddValue orders the rows that share a time stamp.
    return column(QStringLiteral("select GDecription from SYS_LOG order by GTimeStamp, GTimeStampAddValue"));
}

QString AdminSecurityTest::variable(const QString &name)
{
    const QStringList values =
        column(QStringLiteral("select Val from SYS_VAR where applicationID = 'KVORIX' and Name = :name"), {name});
    // The marker text lets a test tell a missing variable from one stored empty.
    return values.isEmpty() ? QStringLiteral("<none>") : values.first();
}
