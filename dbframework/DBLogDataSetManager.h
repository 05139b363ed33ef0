#pragma once
// Writes the changes of a form's data sets into the change log without the form
// doing anything: every data set the form owns gets its post and delete hooks
// wrapped, and gets its own hooks back when the manager goes.

#include "TDataSet.h"

#include <QString>
#include <memory>
#include <vector>

class QObject;
class TConnection;
class TDBLogDataSetManager;

// The change-log rows for the current record of a data set.
void DBLog_RecordInserted(TConnection *connection, const QString &applicationID, const QString &userName,
                          TDataSet &dataSet, const QString &sourceDescription);
void DBLog_RecordEdited(TConnection *connection, const QString &applicationID, const QString &userName,
                        TDataSet &dataSet, const QString &sourceDescription);
void DBLog_RecordDeleted(TConnection *connection, const QString &applicationID, const QString &userName,
                         TDataSet &dataSet, const QString &sourceDescription);
// INSERT or UPDATE by the data set's state; nothing in other states.
void DBLog_RecordPosted(TConnection *connection, const QString &applicationID, const QString &userName,
                        TDataSet &dataSet, const QString &sourceDescription);

// One line per field: "name:", a tab and the trimmed value (line breaks as "|");
// with old values, changed fields get " <old: value>".
QString DBLog_recordDescription(TDataSet &dataSet, bool withOldValues, bool dataFieldsOnly);

class TLoggedDataSet {
public:
    TLoggedDataSet(TDBLogDataSetManager &manager, TDataSet &dataSet);
    ~TLoggedDataSet();
    TLoggedDataSet(const TLoggedDataSet &) = delete;
    TLoggedDataSet &operator=(const TLoggedDataSet &) = delete;
    TDataSet &dataSet() const { return m_dataSet; }

private:
    TDBLogDataSetManager &m_manager;
    TDataSet &m_dataSet;
    TDataSet::TNotify m_beforePost, m_beforeDelete;
    TDataSet::TErrorEvent m_postError, m_deleteError;
};

class TDBLogDataSetManager {
public:
    // Hooks every data set the form owns, directly or through owned objects that
    // are not data sets themselves.
    TDBLogDataSetManager(QObject *form, TConnection *connection, const QString &applicationID, const QString &userName,
                         const QString &sourceDescription);
    ~TDBLogDataSetManager();

    TConnection *connection() const { return m_connection; }
    const QString &applicationID() const { return m_applicationID; }
    const QString &userName() const { return m_userName; }
    const QString &sourceDescription() const { return m_sourceDescription; }
    int count() const { return int(m_items.size()); }

private:
    void hookOwned(QObject *owner);

    QObject *m_form;
    TConnection *m_connection;
    QString m_applicationID, m_userName, m_sourceDescription;
    std::vector<std::unique_ptr<TLoggedDataSet>> m_items;
};
