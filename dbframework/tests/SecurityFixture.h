#pragma once
// A database with the security tables and a table of employees whose columns
// have every kind a restriction knows, the security object over it, and a
// scripted user who answers the login prompts and message boxes.

#include "DBSecurity.h"
#include "DbTestDatabase.h"
#include "GMessags.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"

#include <QStringList>
#include <deque>
#include <memory>
#include <optional>

class SecurityTest : public DbFrameworkTest {
protected:
    // Whether the test database gets the security tables and the employees'
    // table (a test whose database the program makes itself says no).
    virtual bool prepareTables() const { return true; }
    void SetUp() override;
    void TearDown() override;

    void setVariable(const QString &name, const QString &value);
    // A user row; rights containers may be left empty.
    void addUser(const QString &name, const QByteArray &password, bool admin,
                 const TGConfigurationContainer *databaseRights = nullptr,
                 const TGConfigurationContainer *customRights = nullptr);
    void addGroup(const QString &name, const TGConfigurationContainer &databaseRights,
                  const TGConfigurationContainer &customRights, const TGConfigurationContainer &reportManagerRights,
                  const QStringList &members);
    QByteArray storedPassword(const QString &user);
    int loginFailuresLogged();
    // A row of the employees' table.
    void addEmployee(int code, const QVariant &name, const QVariant &salary, const QVariant &born,
                     const QVariant &active);

    TGConfigurationContainer userSettings;
    std::unique_ptr<TDBStructure> structure;
    std::unique_ptr<TSecurity> security;

    // The scripted user: answers to the login dialog (nothing = Storno), to
    // the password prompt, and to questions (nothing = OK).
    std::deque<std::optional<std::pair<QString, QString>>> dialogAnswers;
    std::deque<std::optional<QString>> passwordAnswers;
    std::deque<bool> questionAnswers;
    QStringList namesShownInDialog;
    int passwordPrompts = 0;
    QStringList errors;
    QStringList questions;

private:
    TMessageHandler m_oldHandler;
};
