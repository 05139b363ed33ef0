#pragma once
// The persons, raw attendance and loader windows over the shipped tables: a
// database with two terminals driven by the test driver, two operations and
// the yes/no table, services on its connection, and the answers to message
// boxes collected.

#include "CapturedMessages.h"
#include "DbTestDatabase.h"
#include "QtPrinters.h"
#include "TBrowserServices.h"
#include "TGConfigurationContainer.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TDBStructure;
class TSecurity;
class TSecurityBrowserServices;

class AppServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
    QString userName() const override { return QStringLiteral("JAN"); }
};

class AppWindowsTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    int count(const QString &table, const QString &where = QString(), const QVariantList &params = {});
    QString text(const QString &query, const QVariantList &params = {});
    // The test driver's parameters of the terminal T1 (a journal and the
    // terminal's memory of confirmed records come with them).
    void setTerminalParams(const QString &params);
    QStringList journal() const;
    int confirmed() const;
    // Runs the Qt events until the condition holds or the time is up.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

    // Logs in the user "JAN" who is no administrator, with these database
    // rights ("table|column|key" paths), through the program's security object
    // on the shipped definition; the windows opened after it ask that object.
    TSecurity &logInUser(const std::vector<std::pair<QString, QVariant>> &databaseRights);

    AppServices services;
    TGConfigurationContainer settings;
    kvorix::testkit::CapturedMessages captured;
    QTemporaryDir files;

private:
    std::unique_ptr<TDBStructure> m_structure;
    TGConfigurationContainer m_userSettings;
    std::unique_ptr<TSecurity> m_security;
    std::unique_ptr<TSecurityBrowserServices> m_securityServices;
};
