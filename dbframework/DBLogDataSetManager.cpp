/*
 * Describes the current record of a data set as text and logs it when the record is inserted,
 * edited or deleted. The manager walks the objects a form owns and puts a TLoggedDataSet around
 * each data set it finds; that wrapper replaces four hooks with lambdas that first call the form's
 * own hook and then write the log row. The connection, user and source text are read from the
 * manager at the time of the event, so the manager must outlive its wrappers. Destroying the
 * manager destroys the wrappers, which put the old hooks back.
 */
#include "DBLogDataSetManager.h"

#include "DBLog.h"
#include "TDBStructure.h"
#include "TField.h"

#include <QObject>

namespace {

// A carriage return separates the fields of a description, so none may remain inside a value. Each
// character is replaced by itself: a CR LF pair becomes "||".
QString oneLogLine(QString text)
{
    text.replace(u'\r', u'|');
    text.replace(u'\n', u'|');
    return text;
}

// Only these kinds are compared with an old value, and only these remain when a description is
// limited to data fields.
bool isDataOrInternal(const TField &field)
{
    return field.fieldKind() == TFieldKind::Data || field.fieldKind() == TFieldKind::InternalCalc;
}

// The field's value before the current edit, as trimmed text.
QString originalValue(const TField &field)
{
    const TDataSet &dataSet = *field.dataSet();
    // A new record has no earlier value, so every filled field would count as changed.
    if (dataSet.state() == TDataSetState::Insert)
        return QString();
    if (dataSet.state() == TDataSetState::Edit)
        return field.textOf(field.oldValue()).trimmed();
    // Outside insert and edit the current value is the original one, so the comparison finds no
    // change.
    return field.asString().trimmed();
}

void logRecord(TConnection *connection, const QString &applicationID, const QString &userName, TDataSet &dataSet,
               const QString &sourceDescription, const char *type, bool withOld)
{
    DBLog_AddRecord(connection, applicationID, userName, TDBStructure::dataSetTableName(dataSet),
                    QString::fromLatin1(type), sourceDescription, DBLog_recordDescription(dataSet, withOld, false));
}

} // namespace

// Builds the lines in field order. An edited field may read "Jmeno:", a tab, then "Jan <old:
// Petr>"; an unchanged one ends after its value.
QString DBLog_recordDescription(TDataSet &dataSet, bool withOldValues, bool dataFieldsOnly)
{
    QStringList lines;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField &field = *dataSet.field(i);
        if (dataFieldsOnly && !isDataOrInternal(field))
            continue;
        const QString value = field.asString().trimmed();
        QString line = field.displayName() + QStringLiteral(":\t") + oneLogLine(value);
        if (withOldValues && isDataOrInternal(field)) {
            const QString old = originalValue(field);
            // The trimmed values are compared before line breaks are replaced. Blanks added at the
            // ends are therefore no change, while a CR turned into an LF is one, though both print
            // as "|".
            if (old != value)
                line += QStringLiteral(" <old: ") + oneLogLine(old) + u'>';
        }
        lines << line;
    }
    return lines.join(u'\r');
}

void DBLog_RecordInserted(TConnection *connection, const QString &applicationID, const QString &userName,
                          TDataSet &dataSet, const QString &sourceDescription)
{
    // Old values are left out: in the insert state each filled field would only gain an empty "
    // <old: >".
    logRecord(connection, applicationID, userName, dataSet, sourceDescription, "INSERT", false);
}

void DBLog_RecordEdited(TConnection *connection, const QString &applicationID, const QString &userName,
                        TDataSet &dataSet, const QString &sourceDescription)
{
    logRecord(connection, applicationID, userName, dataSet, sourceDescription, "UPDATE", true);
}

void DBLog_RecordDeleted(TConnection *connection, const QString &applicationID, const QString &userName,
                         TDataSet &dataSet, const QString &sourceDescription)
{
    logRecord(connection, applicationID, userName, dataSet, sourceDescription, "DELETE", false);
}

void DBLog_RecordPosted(TConnection *connection, const QString &applicationID, const QString &userName,
                        TDataSet &dataSet, const QString &sourceDescription)
{
    // The state decides the event type, so this must run while the data set is still in insert or
    // edit, before the post ends that state.
    if (dataSet.state() == TDataSetState::Insert)
        DBLog_RecordInserted(connection, applicationID, userName, dataSet, sourceDescription);
    else if (dataSet.state() == TDataSetState::Edit)
        DBLog_RecordEdited(connection, applicationID, userName, dataSet, sourceDescription);
}

// The form's hooks are copied before the body replaces them. The lambdas capture this, so the
// object must stay at its address while hooked; that is why it can't be copied.
TLoggedDataSet::TLoggedDataSet(TDBLogDataSetManager &manager, TDataSet &dataSet)
    : m_manager(manager), m_dataSet(dataSet), m_beforePost(dataSet.beforePost), m_beforeDelete(dataSet.beforeDelete),
      m_postError(dataSet.onPostError), m_deleteError(dataSet.onDeleteError)
{
    dataSet.beforePost = [this](TDataSet &ds) {
        // The form's hook goes first, so values it fills in are part of the logged row, and if it
        // throws, no row is written.
        if (m_beforePost)
            m_beforePost(ds);
        DBLog_RecordPosted(m_manager.connection(), m_manager.applicationID(), m_manager.userName(), ds,
                           m_manager.sourceDescription());
    };
    dataSet.beforeDelete = [this](TDataSet &ds) {
        if (m_beforeDelete)
            m_beforeDelete(ds);
        DBLog_RecordDeleted(m_manager.connection(), m_manager.applicationID(), m_manager.userName(), ds,
                            m_manager.sourceDescription());
    };
    // The form's handler alone may set the action; the logging after it leaves the action as it
    // is.
    dataSet.onPostError = [this](TDataSet &ds, const TGException &error, TDataAction &action) {
        if (m_postError)
            m_postError(ds, error, action);
        QString comment;
        // A failed insert lists all fields without old values; a failed edit lists data fields
        // only, with the old value beside each changed one. In another state nothing is logged.
        if (ds.state() == TDataSetState::Insert)
            comment = QStringLiteral("Chyba při vložení nového záznamu!\r") + error.message() + u'\r'
                      + DBLog_recordDescription(ds, false, false);
        else if (ds.state() == TDataSetState::Edit)
            comment = QStringLiteral("Chyba při uložení editovaného záznamu!\r") + error.message() + u'\r'
                      + DBLog_recordDescription(ds, true, true);
        else
            return;
        DBLog_AddRecord(m_manager.connection(), m_manager.applicationID(), m_manager.userName(),
                        TDBStructure::dataSetTableName(ds), QStringLiteral("ERROR"), m_manager.sourceDescription(),
                        comment);
    };
    dataSet.onDeleteError = [this](TDataSet &ds, const TGException &error, TDataAction &action) {
        if (m_deleteError)
            m_deleteError(ds, error, action);
        DBLog_AddRecord(m_manager.connection(), m_manager.applicationID(), m_manager.userName(),
                        TDBStructure::dataSetTableName(ds), QStringLiteral("ERROR"), m_manager.sourceDescription(),
                        QStringLiteral("Chyba při rušení záznamu!\r") + error.message() + u'\r'
                            + DBLog_recordDescription(ds, true, true));
    };
}

// The data set must still exist here, since its hooks are assigned through a reference. A hook the
// form sets after wrapping is overwritten by the saved one, so hooks belong in place before the
// manager is built.
TLoggedDataSet::~TLoggedDataSet()
{
    m_dataSet.beforePost = m_beforePost;
    m_dataSet.beforeDelete = m_beforeDelete;
    m_dataSet.onPostError = m_postError;
    m_dataSet.onDeleteError = m_deleteError;
}

TDBLogDataSetManager::TDBLogDataSetManager(QObject *form, TConnection *connection, const QString &applicationID,
                                           const QString &userName, const QString &sourceDescription)
    : m_form(form), m_connection(connection), m_applicationID(applicationID), m_userName(userName),
      m_sourceDescription(sourceDescription)
{
    // A null form is allowed and leaves the manager with no wrappers.
    if (form)
        hookOwned(form);
}

TDBLogDataSetManager::~TDBLogDataSetManager() = default;

void TDBLogDataSetManager::hookOwned(QObject *owner)
{
    // The search goes down through objects that are not data sets, such as containers, but not
    // into a data set's own children. Wrappers are held by pointer, so they stay put when m_items
    // grows.
    for (QObject *child : owner->children()) {
        if (auto *dataSet = qobject_cast<TDataSet *>(child))
            m_items.push_back(std::make_unique<TLoggedDataSet>(*this, *dataSet));
        else
            hookOwned(child);
    }
}
