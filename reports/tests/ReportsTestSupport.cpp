#include "ReportsTestSupport.h"

#include "TConnection.h"
#include "TField.h"
#include "TDataSet.h"

#include <QTemporaryDir>

#include <QApplication>

namespace {
class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "reports_tests";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance())
            m_app = new QApplication(argc, argv);
    }
    void TearDown() override { delete m_app; }

private:
    QApplication *m_app = nullptr;
};

[[maybe_unused]] ::testing::Environment *const environment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);
} // namespace

TTestReportSession::TTestReportSession() : m_previous(TReportSession::install(this)) {}

TTestReportSession::~TTestReportSession()
{
    TReportSession::install(m_previous);
}

TConnection &TTestReportSession::connection()
{
    if (!db)
        throw TGException(QStringLiteral("no database in this test"));
    return *db;
}

TConnection &TTestReportSession::readOnlyConnection()
{
    if (!readOnlyDb)
        readOnlyDb = std::make_unique<TConnection>(TConnection::readOnlyConnectionString(connection().connectionString()));
    return *readOnlyDb;
}

bool TTestReportSession::fieldReadRight(const TField &field) const
{
    return admin || !unreadableFields.contains(field.fieldName(), Qt::CaseInsensitive);
}

void TTestReportSession::setReportVariables(TGConfigurationContainer &variables)
{
    variables.currentSetString(QStringLiteral("UserName"), user, true);
    variables.currentSetString(QStringLiteral("DecimalSeparator"), QStringLiteral(","), true);
    variables.currentSetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS"), admin, true);
    variables.currentSetString(QStringLiteral("COMPANY_NAME1"), QStringLiteral("Firma 'A'"), true);
    if (!logo.isEmpty())
        variables.currentSetBinaryObject(QStringLiteral("COMPANY_LOGO"), logo, true);
}

void ReportsDbTest::SetUp()
{
    dir = std::make_unique<QTemporaryDir>();
    session.db = std::make_unique<TConnection>(
        QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir->filePath(QStringLiteral("data.db"))));
    TConnection &c = *session.db;
    c.execute(QStringLiteral("CREATE TABLE SYS_RPT (applicationID VARCHAR(15) NOT NULL, UserName VARCHAR(25) NOT NULL, "
                             "BrowserClassName VARCHAR(40) NOT NULL, ReportName VARCHAR(40) NOT NULL, TypeCode VARCHAR(10), "
                             "ReportCCF BLOB, GSystem SMALLINT, GPublic SMALLINT, GModified SMALLINT, "
                             "PRIMARY KEY (applicationID, UserName, BrowserClassName, ReportName))"));
    c.execute(QStringLiteral("CREATE TABLE SYS_EXPT (applicationID VARCHAR(15) NOT NULL, UserName VARCHAR(25) NOT NULL, "
                             "BrowserClassName VARCHAR(40) NOT NULL, ReportName VARCHAR(40) NOT NULL, ReportCCF BLOB, "
                             "GPublic SMALLINT, PRIMARY KEY (applicationID, UserName, BrowserClassName, ReportName))"));
    c.execute(QStringLiteral("CREATE TABLE SYS_BVAR_CONTEXT (applicationID VARCHAR(15) NOT NULL, GContext VARCHAR(40) NOT NULL, "
                             "Name VARCHAR(40) NOT NULL, Val BLOB, GComment VARCHAR(100), "
                             "PRIMARY KEY (applicationID, GContext, Name))"));
    c.execute(QStringLiteral("CREATE TABLE Osoba (Kod INTEGER NOT NULL PRIMARY KEY, Prijmeni VARCHAR(30), "
                             "Stredisko VARCHAR(10), Hodiny DOUBLE, Nastup DATE)"));
}

void ReportsDbTest::TearDown()
{
    session.readOnlyDb.reset();
    session.db.reset();
}

void ReportsDbTest::fillPersons(int count)
{
    const QStringList names{QStringLiteral("Novák"), QStringLiteral("Svoboda"), QStringLiteral("Dvořák")};
    const QList<double> hours{8, 4, 6};
    session.db->beginTransaction();
    for (int i = 0; i < count; ++i)
        session.db->execute(QStringLiteral("INSERT INTO Osoba (Kod, Prijmeni, Stredisko, Hodiny, Nastup) VALUES (?, ?, ?, ?, ?)"),
                            {i + 1, i < 3 ? names.at(i) : QStringLiteral("Osoba %1").arg(i + 1),
                             QStringLiteral("S%1").arg(i / 4), i < 3 ? hours.at(i) : double(i % 9),
                             QDate(2024, 1, 1).addDays(i)});
    session.db->commit();
}

std::unique_ptr<TDataSet> ReportsDbTest::persons(const QString &order)
{
    auto ds = std::make_unique<TDataSet>(session.db.get());
    ds->setSQL(QStringLiteral("SELECT Kod, Prijmeni, Stredisko, Hodiny, Nastup FROM Osoba ORDER BY ") + order);
    ds->open();
    return ds;
}

void ReportsDbTest::addListReport(const QString &user, const QString &browser, const QString &name,
                                  const QVariant &typeCode, const TGConfigurationContainer &container, int isPublic,
                                  int isSystem)
{
    session.db->execute(QStringLiteral("INSERT INTO SYS_RPT (applicationID, UserName, BrowserClassName, ReportName, "
                                       "TypeCode, ReportCCF, GSystem, GPublic, GModified) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                        {session.appID, user, browser, name, typeCode, container.saveToByteArray(), isSystem, isPublic});
}
