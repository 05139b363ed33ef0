/*
 * Puts a session, browser services and rights that a test controls in the place of the program's
 * own, and fills a small database for them. Whatever is installed remembers its predecessor and
 * puts it back at the end, so these objects must end in the reverse order of their start. The
 * fixtures build on each other: the base opens the connection, the next level adds the tables, the
 * last one the persons and the preview. They are taken down from the top, so that nothing outlives
 * the connection it uses. The dialog helpers at the end work from a timer, because a modal dialog
 * blocks the test that opened it.
 */
#include "ReportsTestSupport.h"

#include "DBPlatform.h"
#include "DBSecurity.h"
#include "ShippedDefinition.h"
#include "TBrowserServices.h"
#include "TDBStructure.h"
#include "TSecurityBrowserServices.h"
#include "TSystemTables.h"
#include "TConnection.h"
#include "TField.h"
#include "TDataSet.h"

#include <QTemporaryDir>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>

TTestReportSession::TTestReportSession() : m_previous(TReportSession::install(this)) {}

TTestReportSession::~TTestReportSession()
{
    TReportSession::install(m_previous);
}

TDBPlatformCode TTestReportSession::sqlPlatform()
{
    // Without a database connection() throws, so the platform is answered here without asking for
    // one.
    return db ? TReportSession::sqlPlatform() : dbpSQLite;
}

TConnection &TTestReportSession::connection()
{
    if (!db)
        throw TGException(QStringLiteral("no database in this test"));
    return *db;
}

TConnection &TTestReportSession::readOnlyConnection()
{
    // Opened at the first request and kept until TearDown() resets it. Without a database the call
    // of connection() throws before anything is created.
    if (!readOnlyDb)
        readOnlyDb = std::make_unique<TConnection>(TConnection::readOnlyConnectionString(connection().connectionString()));
    return *readOnlyDb;
}

bool TTestReportSession::fieldReadRight(const TField &field) const
{
    // A security object, when set, decides alone: neither admin nor unreadableFields is looked at.
    // Without it the bare field name counts, so "prijmeni" in the list blocks Prijmeni of every
    // table.
    if (securityObject)
        return securityObject->getRightTFieldRead(&field);
    return admin || !unreadableFields.contains(field.fieldName(), Qt::CaseInsensitive);
}

// The services in force are noted in the initialiser list, before the clerk's own are installed,
// so that the destructor can restore them.
TClerk::TClerk(TConnection &connection, TTestReportSession &session, const QStringList &unreadable)
    : m_session(session), m_previousServices(&TBrowserServices::instance())
{
    m_structure = std::make_unique<TDBStructure>(&connection, session.appID);
    // The shipped definition is copied into a local container, and the system tables are added to
    // the copy. They thereby get read rights in the loop below like the other tables.
    TGConfigurationContainer tables;
    shippedSdf().currentFindElement(QStringLiteral("DatabaseStructure"))->currentCopyTo(tables, true);
    TSystemTables::addSystemTablesDefinition(tables);
    m_structure->setDefinition(tables);
    m_security = std::make_unique<TSecurity>(&connection, &m_userSettings, m_structure.get());
    m_security->setUserName(session.user);
    m_security->setAdmin(false);
    TGConfigurationContainer &rights = m_security->dbRights();
    // Rights are a tree addressed by "table" and "table|column". A column named in unreadable gets
    // no entry at all, not an entry of false. The names are compared with case, so
    // "osoba|prijmeni" would leave Osoba|Prijmeni readable.
    for (int t = 0; t < m_structure->getCountOfTables(); ++t) {
        QString table, title;
        int number = 0;
        bool system = false;
        m_structure->getTableByIndex(t, table, title, number, system);
        rights.setContext(table, true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
        QStringList columns;
        m_structure->getTableFields(table, columns, false);
        for (const QString &column : columns)
            if (!unreadable.contains(table + u'|' + column))
                rights.setContext(table + u'|' + column, true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
    }
    // setContext() moves the container's current position, so it is put back instead of being left
    // on the last column.
    rights.setContext(QString(), false);
    // The services work with the raw pointers of the security object and the structure. Both are
    // declared before m_services in the class and are therefore destroyed after it.
    m_services = std::make_unique<TSecurityBrowserServices>(&connection, m_security.get(), m_structure.get(),
                                                            session.appID);
    TBrowserServices::install(m_services.get());
    m_session.securityObject = m_security.get();
}

void TClerk::restrictRows(const QString &table, const QString &column, const QString &restriction)
{
    TGConfigurationContainer &rights = m_security->dbRights();
    rights.setContext(table + u'|' + column, true)->currentSetString(QStringLiteral("__RESTRICTION__"), restriction, true);
    rights.setContext(QString(), false);
}

TClerk::~TClerk()
{
    // The session and the global services let go of the clerk's objects here, before the members
    // are destroyed; otherwise both would keep pointers to freed memory.
    m_session.securityObject = nullptr;
    TBrowserServices::install(m_previousServices);
}

void TTestReportSession::setReportVariables(TGConfigurationContainer &variables)
{
    variables.currentSetString(QStringLiteral("UserName"), user, true);
    variables.currentSetString(QStringLiteral("DecimalSeparator"), QStringLiteral(","), true);
    variables.currentSetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS"), admin, true);
    // The value contains apostrophes, which have to be doubled wherever it ends up inside a quoted
    // text.
    variables.currentSetString(QStringLiteral("COMPANY_NAME1"), QStringLiteral("Firma 'A'"), true);
    // With no logo the variable is missing altogether, which differs from an empty picture.
    if (!logo.isEmpty())
        variables.currentSetBinaryObject(QStringLiteral("COMPANY_LOGO"), logo, true);
}

void ReportsDbTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or a fatal failure in the base SetUp() returns only from that function, so it has to
    // be checked here before conn is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    // The session borrows the connection; the fixture keeps the ownership.
    session.db = conn.get();
    for (const char *table : {"SYS_DDEF", "SYS_USR", "SYS_RPT", "SYS_EXPT", "SYS_BVAR_CONTEXT"})
        createSystemTable(QString::fromLatin1(table));
    conn->execute(QStringLiteral("INSERT INTO SYS_DDEF (applicationID) VALUES (?)"), {session.appID});
    conn->execute(QStringLiteral("CREATE TABLE TestOsoba (Kod INTEGER NOT NULL PRIMARY KEY, Prijmeni VARCHAR(30), "
                                 "Stredisko VARCHAR(10), Hodiny %1, Nastup DATE)")
                      .arg(firebird() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE")));
}

void ReportsDbTest::TearDown()
{
    // The second connection is closed and the borrowed pointer cleared while the database still
    // exists, because the base then takes it down.
    session.readOnlyDb.reset();
    session.db = nullptr;
    DbFrameworkTest::TearDown();
}

void ReportPreviewDbTest::SetUp()
{
    ReportsDbTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
        return;
    fillPersons();
    ds = persons();
    // The windows are global and the new preview captures this fixture. TearDown() must put the
    // saved ones back, or a later preview would call into a destroyed object.
    saved = TFastReportGenerator::windows();
    TFastReportGenerator::windows().preview = [this](std::shared_ptr<TPreparedReport> r) { shown = r; };
}

void ReportPreviewDbTest::TearDown()
{
    TFastReportGenerator::windows() = saved;
    ds.reset();
    ReportsDbTest::TearDown();
}

QString ReportsDbTest::dateTimeType() const
{
    return firebird() ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME");
}

void ReportsDbTest::fillPersons(int count)
{
    const QStringList names{QStringLiteral("Novák"), QStringLiteral("Svoboda"), QStringLiteral("Dvořák")};
    const QList<double> hours{8, 4, 6};
    conn->beginTransaction();
    // The first three persons are fixed and the rest are computed. For i = 4 the row is Kod 5,
    // "Osoba 5", centre S1 (4 / 4), 4 hours (4 % 9) and the date 5 January 2024.
    for (int i = 0; i < count; ++i)
        conn->execute(QStringLiteral("INSERT INTO TestOsoba (Kod, Prijmeni, Stredisko, Hodiny, Nastup) VALUES (?, ?, ?, ?, ?)"),
                      {i + 1, i < 3 ? names.at(i) : QStringLiteral("Osoba %1").arg(i + 1),
                       QStringLiteral("S%1").arg(i / 4), i < 3 ? hours.at(i) : double(i % 9),
                       QDate(2024, 1, 1).addDays(i)});
    conn->commit();
}

std::unique_ptr<TDataSet> ReportsDbTest::persons(const QString &order)
{
    auto ds = std::make_unique<TDataSet>(conn.get());
    // The order is pasted in as SQL text, so it may be a list of columns or carry DESC, but it
    // must not be empty.
    ds->setSQL(QStringLiteral("SELECT Kod, Prijmeni, Stredisko, Hodiny, Nastup FROM TestOsoba ORDER BY ") + order);
    ds->open();
    return ds;
}

void ReportsDbTest::addUser(const QString &user)
{
    // The list remembers who was inserted through this method, so several reports of one owner do
    // not insert the same user twice.
    if (users.contains(user))
        return;
    conn->execute(QStringLiteral("INSERT INTO SYS_USR (applicationID, UserName, GAdmin) VALUES (?, ?, 0)"),
                  {session.appID, user});
    users << user;
}

void ReportsDbTest::addListReport(const QString &user, const QString &browser, const QString &name,
                                  const QVariant &typeCode, const TGConfigurationContainer &container, int isPublic,
                                  int isSystem)
{
    addUser(user);
    conn->execute(QStringLiteral("INSERT INTO SYS_RPT (applicationID, UserName, BrowserClassName, ReportName, "
                                 "TypeCode, ReportCCF, GSystem, GPublic, GModified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                  {session.appID, user, browser, name, typeCode, container.saveToByteArray(), isSystem, isPublic});
}

// Must be called before the dialog opens: the timer then fires inside the dialog's own event loop.
// It looks every 10 ms and stops once act returns true. If no fitting dialog comes, it goes on
// looking and may act on a later one.
void onNextModal(std::function<bool(QDialog &)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (modal && act(*modal))
            timer->deleteLater();
    });
    timer->start(10);
}

void answerInputs(const QStringList &texts)
{
    // The callback is copied on its way into the timer, so the remaining texts sit behind a shared
    // pointer that the copies have in common.
    auto left = std::make_shared<QStringList>(texts);
    onNextModal([left](QDialog &modal) {
        auto *edit = modal.findChild<QLineEdit *>(QStringLiteral("EditText"));
        if (!edit)
            return false;
        // One text is used per dialog. With {"a", "b"} the first box gets "a" and the answer is
        // false, so the timer waits for the next box, which gets "b" and ends it. An empty list is
        // not allowed, because takeFirst() needs an element.
        edit->setText(left->takeFirst());
        modal.accept();
        return left->isEmpty();
    });
}
