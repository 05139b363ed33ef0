#include "ReportsTestSupport.h"

#include "TConnection.h"
#include "TField.h"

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
}
