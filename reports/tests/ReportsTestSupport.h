#pragma once
// What the reports tests share: a session the tests control, readable
// failures.

#include "TGConfigurationContainer.h"
#include "DbTestDatabase.h"
#include "TDataSet.h"
#include "TFastReportGenerator.h"
#include "TReportSession.h"

#include <QTemporaryDir>

#include <functional>

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class QDialog;
class TConnection;
class TDataSet;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// The persons list whose reports and exports the tests work with, and the
// implicit user who owns the shared ones.
inline const QString kBrowser = QStringLiteral("TOsobyBrowser");
inline const QString kImplicit = QString(QChar(0x00A4));

// A session whose answers the test sets.
class TTestReportSession : public TReportSession {
public:
    TTestReportSession();
    ~TTestReportSession() override;

    TConnection &connection() override;
    // A session without a database reads statements as SQLite does.
    TDBPlatformCode sqlPlatform() override;
    TConnection &readOnlyConnection() override;
    QString applicationID() const override { return appID; }
    QString userName() const override { return user; }
    int securityType() const override { return security; }
    bool isAdministrator() const override { return admin; }
    bool customRight(const QString &right) const override
    {
        return admin || security != 2 || grantedRights.contains(right, Qt::CaseInsensitive);
    }
    bool fieldReadRight(const class TField &field) const override;
    TGConfigurationContainer &userSettings() override { return settings; }
    void storeUserSettings() override { ++storedSettings; }
    void setReportVariables(TGConfigurationContainer &variables) override;
    bool maintenanceMode() const override { return maintenance; }
    QString uiLanguage() const override { return language; }

    QString appID = QStringLiteral("KVORIX");
    QString user = QStringLiteral("NOVAK");
    int security = 2;
    bool admin = false;
    QStringList grantedRights;
    QStringList unreadableFields;
    TGConfigurationContainer settings;
    int storedSettings = 0;
    bool maintenance = false;
    QString language = QStringLiteral("cs");
    // The firm's logo handed to reports as a picture (empty for none).
    QByteArray logo;
    TConnection *db = nullptr;
    std::unique_ptr<TConnection> readOnlyDb;
    // The program's security object that answers the read rights, when set
    // (else unreadableFields by name).
    class TSecurity *securityObject = nullptr;

private:
    TReportSession *m_previous;
};

// A clerk logged in: the program's security object on the shipped
// definition, with every table and column of it readable but the columns
// named ("Osoba|Prijmeni"), answers for the reports (the session) and for the
// list framework (lists, filters, exports) while the object lives.
class TClerk {
public:
    TClerk(TConnection &connection, TTestReportSession &session, const QStringList &unreadable);
    ~TClerk();
    TClerk(const TClerk &) = delete;
    TClerk &operator=(const TClerk &) = delete;
    // Only the rows whose column holds a value of the restriction ("001;003").
    void restrictRows(const QString &table, const QString &column, const QString &restriction);

private:
    TTestReportSession &m_session;
    std::unique_ptr<class TDBStructure> m_structure;
    TGConfigurationContainer m_userSettings;
    std::unique_ptr<class TSecurity> m_security;
    std::unique_ptr<class TSecurityBrowserServices> m_services;
    class TBrowserServices *m_previousServices;
};

// A clerk without the read right on Osoba.Prijmeni.
class TClerkWithoutSurname : public TClerk {
public:
    TClerkWithoutSurname(TConnection &connection, TTestReportSession &session)
        : TClerk(connection, session, {QStringLiteral("Osoba|Prijmeni")})
    {
    }
};

// A fresh database (SQLite, and Firebird when the environment names a server)
// with the system tables the reports use (SYS_USR, SYS_RPT, SYS_EXPT,
// SYS_BVAR_CONTEXT) and a table of persons, installed as the session's database.
class ReportsDbTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Persons with their hours: Novák 8, Svoboda 4, Dvořák 6 (and more when asked).
    void fillPersons(int count = 3);
    std::unique_ptr<TDataSet> persons(const QString &order = QStringLiteral("Kod"));
    // A user row (the owner of list reports).
    void addUser(const QString &user);
    // A row of SYS_RPT (its owner is added as a user when missing).
    void addListReport(const QString &user, const QString &browser, const QString &name, const QVariant &typeCode,
                       const TGConfigurationContainer &container, int isPublic = 0, int isSystem = 0);
    QString dateTimeType() const;

    TTestReportSession session;
    QStringList users;
};

// The persons in a data set, and the generator's windows replaced for the
// test: a preview is kept in shown; the windows are put back after it.
class ReportPreviewDbTest : public ReportsDbTest {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<TDataSet> ds;
    TFastReportGenerator::Windows saved;
    std::shared_ptr<TPreparedReport> shown;
};

// Acts on the next modal dialog once it is shown (a timer looks for it):
// act answers true when it dealt with the dialog, false to look again later.
void onNextModal(std::function<bool(QDialog &)> act);
// Types the texts into the next input boxes, one each, and confirms them.
void answerInputs(const QStringList &texts);
inline void answerInput(const QString &text) { answerInputs({text}); }

// The backends a database test runs on.
#define REPORTS_DB_TEST_SUITE(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName)
#define REPORTS_SQLITE_TEST_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, testing::Values(TestBackend::SQLite), testBackendName)
