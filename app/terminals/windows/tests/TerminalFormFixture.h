#pragma once
// A database with the terminal tables and their code lists, the browser
// services of a logged-in user (an administrator unless a test says not), the
// program's folder with the test drivers, and the maintenance switch.

#include "DbTestDatabase.h"
#include "TBrowserServices.h"
#include "CapturedMessages.h"
#include "TDataSet.h"
#include "TForm_Terminal.h"
#include "TGConfigurationContainer.h"
#include "WindowTestApplication.h"

#include <QTemporaryDir>
#include <memory>

class TerminalServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    bool admin = true;
    TConnection *connection() const override { return conn; }
    QString userName() const override { return QStringLiteral("JAN"); }
    bool isAdministrator() const override { return admin; }
    const TDBStructure *structure() const override;
};

class TerminalFormTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void addTerminal(const QString &code, const QString &driver = QStringLiteral("TestDriver"), int relayMask = 0);
    void setMaintenance(bool on);
    // The form over the main window's query, shown (not modally) on its first terminal.
    TForm_Terminal *openForm();
    void closeForm();
    QStringList column(const QString &sql);
    int count(const QString &table, const QString &where, const QVariantList &params = {});

    TerminalServices services;
    TGConfigurationContainer settings;
    std::unique_ptr<TDataSet> query;
    std::unique_ptr<TForm_Terminal> form;
    kvorix::testkit::CapturedMessages captured;
    QTemporaryDir files;
};
