#pragma once
// A SQLite database with a table of persons (Osoba) and their cards (Karta),
// the filter table, services with switchable rights and a row restriction,
// script events that record what fired and can refuse a post, and the list
// windows and record forms of the tests over them.

#include "DBPlatform.h"
#include "RestrictedStatement.h"
#include "TAbstractBrowserForm.h"
#include "TAbstractBrowserMultiPageForm.h"
#include "TAbstractClientServerBrowser.h"
#include "TAbstractNestedBrowser.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include "CapturedMessages.h"
#include "DbTestDatabase.h"
#include "GMessags.h"
#include "QtPrinters.h"
#include "WindowTestApplication.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Script events that remember the codes fired and refuse a BEFORE_POST while
// a condition holds.
class RecordingEvents : public TBrowserScriptEvents {
public:
    RecordingEvents(QStringList &log, const QString &source, std::function<bool(TDataSet *)> &veto)
        : m_log(log), m_source(source), m_veto(veto)
    {
    }
    void fireEvent(const QString &code, TDataSet *dataSet) override
    {
        if (!enabled)
            return;
        m_log << m_source + u':' + code;
        if (code == QLatin1String("BEFORE_POST") && m_veto && m_veto(dataSet))
            throw TGException(QStringLiteral("Skript zakázal zápis."));
    }

private:
    QStringList &m_log;
    QString m_source;
    std::function<bool(TDataSet *)> &m_veto;
};

class TestServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    bool insertRight = true;
    bool readRight = true;
    int security = 2;
    bool admin = false;
    bool publishRight = true;
    bool ownSqlRight = true;
    bool editRight = true;
    // The user's rows of Osoba (and Karta, which the lists read beside it).
    std::shared_ptr<const TRestrictedTables> restricted;
    void restrictPersons(const QString &condition, TDBPlatformCode platform)
    {
        restricted = std::make_shared<const TRestrictedTables>(withStatementReader(
            {{QStringLiteral("Osoba"), condition}}, platform, {QStringLiteral("OSOBA"), QStringLiteral("KARTA")}));
    }
    QStringList events;
    std::function<bool(TDataSet *)> veto;
    // Real script events from the script table instead of the recorded ones.
    bool realScripts = false;

    TConnection *connection() const override { return conn; }
    QString userName() const override { return QStringLiteral("JAN"); }
    int securityType() const override { return security; }
    bool isAdministrator() const override { return admin; }
    bool customRight(const QString &name) const override
    {
        if (name == QLatin1String("Publish_Filters"))
            return admin || publishRight;
        if (name == QLatin1String("Define_own_sql_conditions_in_filters"))
            return admin || ownSqlRight;
        return true;
    }
    // The other users are no administrators and have no rights.
    bool mayDefineOwnConditions(const QString &user) const override
    {
        return user == userName() && customRight(QStringLiteral("Define_own_sql_conditions_in_filters"));
    }
    bool tableReadRight(const QString &) const override { return readRight; }
    bool tableInsertRight(const QString &) const override { return insertRight; }
    bool fieldEditRight(const TField &) const override { return editRight; }
    std::shared_ptr<const TRestrictedTables> restrictedTables() const override { return restricted; }
    QString tableTitle(const QString &table) const override
    {
        return table.compare(QLatin1String("Osoba"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Osoby") : table;
    }
    std::unique_ptr<TBrowserScriptEvents> createScriptEvents(const QString &source, const QStringList &codes) override;
};

class TOsobaForm : public TAbstractBrowserForm {
    Q_OBJECT
public:
    TOsobaForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
};

class TOsobaBrowser : public TAbstractClientServerBrowser {
    Q_OBJECT
public:
    TOsobaBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &id, const TFormData &data);
    ~TOsobaBrowser() override;
    TDataSet *GetDefaultDataSet() override;
    TRecordFormClass GetRecordFormClass() const override;
    int GetRecordFormMode() const override { return mode; }
    int mode = 1;
    std::unique_ptr<TDataSet> query;
};

// The cards of the current person, edited in the grid.
class TKartaNested : public TAbstractNestedBrowser {
    Q_OBJECT
public:
    TKartaNested(QWidget *owner, TGConfigurationContainer *settings, const QString &id, const TFormData &data);
    ~TKartaNested() override;
    TDataSet *GetDefaultDataSet() override;
    std::unique_ptr<TDataSet> query;
};

// A person with a page of his cards.
class TOsobaPagesForm : public TAbstractBrowserMultiPageForm {
    Q_OBJECT
public:
    TOsobaPagesForm(QWidget *owner, TGConfigurationContainer *settings, const TFormData &data);
    void initializeForm() override;
    QWidget *cardsPage = nullptr;
    TAbstractNestedBrowser *cards = nullptr;
};

class TOsobaPagesBrowser : public TOsobaBrowser {
    Q_OBJECT
public:
    using TOsobaBrowser::TOsobaBrowser;
    TRecordFormClass GetRecordFormClass() const override;
};

// On SQLite (instantiate the test suites with TestBackend::SQLite).
class BrowserTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the work on the modal window as soon as it is shown.
    void onModal(std::function<void(QWidget *)> work) { kvorix::testkit::whenModal(std::move(work)); }
    template <class Browser>
    Browser *openBrowser()
    {
        return createForm<Browser>(nullptr, settings.setContext(QString::fromLatin1(Browser::staticMetaObject.className()), true));
    }

    TestServices services;
    TGConfigurationContainer settings;
    kvorix::testkit::CapturedMessages captured;
    QStringList &messages = captured.texts;
};
