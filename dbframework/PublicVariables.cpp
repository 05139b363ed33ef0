/*
 * Reads, writes and deletes named values in four database tables through one shared VariableTable,
 * whose kind decides whether a context belongs to the key and whether the value is text or bytes.
 * Each TDBPublic class holds one VariableTable and passes its method name down for error messages;
 * the plain routines at the end build such an object for a single operation. A write looks for the
 * row first, then updates or inserts it, and retries when another connection gets in the way. The
 * connection is borrowed: it must be open when an object is built and must outlive it.
 */
#include "PublicVariables.h"

#include "DatabaseErrors.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TSystemTables.h"
#include "TGConfigurationContainer.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <thread>

namespace PublicVariablesDetail {

namespace {

// Gives error messages the name of the public class in use, so a failure inside the shared table
// code is reported under the class the caller knows.
const char *className(VariableTable::Kind kind)
{
    switch (kind) {
    case VariableTable::Text: return "TDBPublicVariables";
    case VariableTable::ContextText: return "TDBPublicContextVariables";
    case VariableTable::Blob: return "TDBPublicBlobVariables";
    default: return "TDBPublicContextBlobVariables";
    }
}

// Tells a passing conflict from a lasting failure by the words of the message, in any letter case.
// "database is locked" contains "lock", so update waits and tries again; a message with none of
// these words is thrown on at once.
bool isLockConflict(const TGException &e)
{
    static const QRegularExpression lock(QStringLiteral("lock|busy|deadlock|concurrent update"),
                                         QRegularExpression::CaseInsensitiveOption);
    return lock.match(e.message()).hasMatch();
}

} // namespace

// Leading and trailing blanks and control characters removed.
QString trimmedText(const QString &text)
{
    // A text of blanks alone moves begin up to end, so the second loop does nothing and the result
    // is empty. "\t My name \r\n" becomes "My name": inner blanks stay, and so does a no-break
    // space at either end, as its code 0xA0 is above 0x20.
    int begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// Picks the table from the kind and refuses a null or closed connection, which is why the other
// methods use m_connection without testing it for null. The pointer is kept but not owned.
VariableTable::VariableTable(TConnection *connection, const QString &applicationID, Kind kind)
    : m_connection(connection), m_applicationID(applicationID), m_kind(kind)
{
    switch (kind) {
    case Text: m_table = SystemTableNames::SYS_VAR; break;
    case ContextText: m_table = SystemTableNames::SYS_VAR_CONTEXT; break;
    case Blob: m_table = SystemTableNames::SYS_BVAR; break;
    case ContextBlob: m_table = SystemTableNames::SYS_BVAR_CONTEXT; break;
    }
    if (!connection || !connection->connected()) {
        const QString message = QStringLiteral("Chyba při vytvoření instance %1, databáze s tabulkou proměnných není "
                                               "připojená!")
                                    .arg(QLatin1String(className(kind)));
        if (kind == ContextText)
            throw TDBPublicContextVariablesException(message);
        throw TDBPublicVariablesException(message);
    }
}

// Throws the exception class that belongs to the kind, so a caller can catch failures of one table
// apart from the others. The message joins a prefix made from class and method, such as
// "TDBPublicVariables.setValue", a carriage return and the reason. It never returns, and read,
// update and the loadStream methods rely on that: they have no other exit after calling it.
void VariableTable::fail(const char *method, const QString &reason) const
{
    const QString message = methodErrorPrefix(QLatin1String(className(m_kind)) + u'.' + QLatin1String(method))
                            + QStringLiteral("\r") + reason;
    switch (m_kind) {
    case Text: throw TDBPublicVariablesException(message);
    case ContextText: throw TDBPublicContextVariablesException(message);
    case Blob: throw TDBPublicBlobVariablesException(message);
    default: throw TDBPublicContextBlobVariablesException(message);
    }
}

// Values are bound by position, so the order of the question marks here must stay the same as the
// order of the list in keyValues.
QString VariableTable::keyCondition() const
{
    return hasContext() ? QStringLiteral("(applicationID = ?) and (GContext = ?) and (Name = ?)")
                        : QStringLiteral("(applicationID = ?) and (Name = ?)");
}

// The name is the last entry in both forms and the context, where there is one, has index 1; read
// compares rows by these positions. Context and name are trimmed here, while the application ID
// goes in as it was given.
QVariantList VariableTable::keyValues(const QString &context, const QString &name) const
{
    if (hasContext())
        return {m_applicationID, trimmedText(context), trimmedText(name)};
    return {m_applicationID, trimmedText(name)};
}

// Measures the trimmed texts, the same ones that keyValues binds. For read and remove a key that
// is too wide simply means no such row, so they end quietly; write uses checkWidth instead and
// raises.
bool VariableTable::keyFits(const QString &context, const QString &name) const
{
    return TSystemTables::fitsColumn(m_table, QStringLiteral("Name"), trimmedText(name))
        && (!hasContext() || TSystemTables::fitsColumn(m_table, QStringLiteral("GContext"), trimmedText(context)));
}

// Raises before any statement runs. Databases differ in what they do with a text that is too wide,
// some cutting it and some refusing it, so the decision is not left to them.
void VariableTable::checkWidth(const char *method, const QString &column, const QString &text) const
{
    if (!TSystemTables::fitsColumn(m_table, column, text))
        fail(method, QStringLiteral("Hodnota pro pole: \"%1\", v tabulce: \"%2\", je delší než %3 znaků!")
                         .arg(column, m_table)
                         .arg(TSystemTables::textColumnWidth(m_table, column)));
}

// Answers false for a missing row but raises for a failed query, so a caller can tell an absent
// variable from a table that cannot be read. The value is assigned only when the answer is true; a
// stored NULL also answers true and leaves a null QVariant.
bool VariableTable::read(const char *method, const QString &context, const QString &name, QVariant &value)
{
    if (!keyFits(context, name))
        return false;
    QSqlQuery q(m_connection->database());
    q.setForwardOnly(true);
    // The context moves the value by one place: without it the columns are applicationID 0, Name
    // 1, Val 2; with it GContext takes 2 and Val becomes 3. The indexes used below depend on this
    // order.
    bool ok = q.prepare(QStringLiteral("select applicationID, Name, %1 Val from %2 where %3")
                            .arg(hasContext() ? QStringLiteral("GContext,") : QString(), m_table, keyCondition()));
    const QVariantList key = keyValues(context, name);
    // A failed prepare skips both the binding and exec, so the error text reported is the one
    // prepare left behind.
    for (int i = 0; ok && i < key.size(); ++i)
        q.bindValue(i, key[i]);
    if (!ok || !q.exec())
        fail(method, QStringLiteral("Nelze otevřít tabulku: \"%1\" !\r").arg(m_table) + q.lastError().text());
    // The database may compare more loosely than this code, for instance without regard to letter
    // case or trailing blanks, so several rows can come back. Asking for "Abc" passes over a row
    // named "ABC" and goes on to the next. The stored texts are trimmed first because a
    // fixed-width column may return them padded.
    while (q.next()) {
        // Only a row whose key is written exactly as asked is this variable.
        if (trimmedText(q.value(0).toString()) != trimmedText(m_applicationID)
            || trimmedText(q.value(1).toString()) != key.last().toString())
            continue;
        if (hasContext() && trimmedText(q.value(2).toString()) != key[1].toString())
            continue;
        value = q.value(hasContext() ? 3 : 2);
        return true;
    }
    return false;
}

// A variable is set to a value, not to a change of a value read earlier: the
// last one set wins, by design.
void VariableTable::update(const char *method, const QVariant &value, const QString &comment, const QVariantList &key)
{
    // The parameters follow the question marks of the statement: the value, the comment if there
    // is one, then the key. An empty comment leaves GComment out of the statement, so the row
    // keeps the comment it already had.
    QVariantList params{value};
    if (!comment.isEmpty())
        params << comment;
    params << key;
    const QString sql =
        QStringLiteral("update %1 set Val = ?%2 where %3")
            .arg(m_table, comment.isEmpty() ? QString() : QStringLiteral(", GComment = ?"), keyCondition());
    // A row another connection holds is retried every 10 ms, at most 500 times.
    for (int failures = 0;; ++failures) {
        try {
            m_connection->execute(sql, params);
            return;
        } catch (const TGException &e) {
            if (!isLockConflict(e))
                throw;
            // The counter holds the conflicts before this one, so the 501st failed attempt gives
            // up, after 500 waits of 10 ms: about 5 seconds plus the time of the attempts
            // themselves. The calling thread is blocked for that long.
            if (failures >= 500)
                fail(method, QStringLiteral("Nelze uzamknout záznam v tabulce: \"%1\" !").arg(m_table));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// Every width and type check comes before the first insert or update, so a refused value leaves
// the table as it was.
void VariableTable::write(const char *method, const QString &context, const QString &name, const QVariant &value,
                          const QString &comment)
{
    if (hasContext())
        checkWidth(method, QStringLiteral("GContext"), trimmedText(context));
    checkWidth(method, QStringLiteral("Name"), trimmedText(name));
    // Only text is measured. Bytes arrive as a QByteArray, or as a null of that type, and pass by
    // this check.
    if (value.typeId() == QMetaType::QString)
        checkWidth(method, QStringLiteral("Val"), value.toString());
    checkWidth(method, QStringLiteral("GComment"), comment);

    if (m_kind == Blob || m_kind == ContextBlob) {
        // Bytes go only into a binary column; a table that cannot be read is
        // reported by the look-up below.
        const QSqlRecord record = m_connection->database().record(m_table);
        const int val = record.indexOf(QStringLiteral("Val"));
        if (val >= 0 && record.field(val).metaType().id() != QMetaType::QByteArray)
            fail(method, QStringLiteral("Pole: \"%1\", v tabulce: \"%2\", není typu BLOB!")
                             .arg(QStringLiteral("Val"), m_table));
    }

    const QVariantList key = keyValues(context, name);
    // Columns and params must grow in step, as the question marks are made from the number of
    // columns. A context table with a comment gets applicationID, GContext, Name, Val, GComment
    // and five question marks; a plain one without a comment gets three.
    QStringList columns{QStringLiteral("applicationID")};
    if (hasContext())
        columns << QStringLiteral("GContext");
    columns << QStringLiteral("Name") << QStringLiteral("Val");
    QVariantList params = key;
    params << value;
    if (!comment.isEmpty()) {
        columns << QStringLiteral("GComment");
        params << comment;
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(m_table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u','));
    // Another connection may create the row between the look and the insert:
    // the key it took sends this write back to the row, now to update it.
    for (int attempt = 0;; ++attempt) {
        QVariant existing;
        // The value found is not compared with the new one: read serves here only to learn whether
        // the row exists, and an equal value is written again.
        if (read(method, context, name, existing)) {
            update(method, value, comment, key);
            return;
        }
        try {
            m_connection->execute(insert, params);
            return;
        } catch (const TGException &e) {
            // A key violation on attempts 0 to 2 goes back to read; on attempt 3, the fourth
            // insert, it is thrown. The limit matters when the insert keeps colliding with a row
            // that read does not accept, such as one whose name differs only in letter case in a
            // database that ignores case. Without it the loop would not end.
            if (!isKeyViolation(e.message()) || attempt >= 3)
                throw;
        }
    }
}

void VariableTable::remove(const QString &context, const QString &name)
{
    // A key wider than its columns was never stored.
    if (!keyFits(context, name))
        return;
    // No look-up is needed, since a delete that matches no row is not an error in SQL. A lock
    // conflict is not retried here as it is in update; the exception goes to the caller.
    m_connection->execute(QStringLiteral("delete from %1 where %2").arg(m_table, keyCondition()),
                          keyValues(context, name));
}

} // namespace PublicVariablesDetail

using PublicVariablesDetail::VariableTable;

namespace {

// Empty bytes become a null that still has the type QByteArray, so the driver is given a binary
// NULL and not an untyped one. On loading, toByteArray turns the NULL back into empty bytes.
QVariant blobValue(const QByteArray &bytes)
{
    return bytes.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
}

} // namespace

// --- SYS_VAR

TDBPublicVariables::TDBPublicVariables(TConnection *connection, const QString &applicationID)
    : m_table(connection, applicationID, VariableTable::Text)
{
}

void TDBPublicVariables::setValue(const QString &name, const QString &value, const QString &comment)
{
    // The empty context is only a filler: VariableTable looks at it just for the kinds that have a
    // context column.
    m_table.write("setValue", QString(), name, value, comment);
}

void TDBPublicVariables::setValueDefault(const QString &name, const QString &value, const QString &defaultValue,
                                         const QString &comment)
{
    // Removing the row at the default means that a later reader gets whatever default it passes
    // itself. The comparison is exact: with the default "yes", the value "Yes" is stored and "yes"
    // deletes the row.
    if (value != defaultValue)
        setValue(name, value, comment);
    else
        deleteVariable(name);
}

QString TDBPublicVariables::getValueDefault(const QString &name, const QString &defaultValue)
{
    QVariant value;
    if (!m_table.read("getValueDefault", QString(), name, value))
        return defaultValue;
    // Trimming happens on reading; setValue stores the value with its blanks. A row that holds
    // NULL gives an empty string and not the default, because read has found the row.
    return PublicVariablesDetail::trimmedText(value.toString());
}

void TDBPublicVariables::deleteVariable(const QString &name)
{
    m_table.remove(QString(), name);
}

// --- SYS_VAR_CONTEXT

TDBPublicContextVariables::TDBPublicContextVariables(TConnection *connection, const QString &applicationID)
    : m_table(connection, applicationID, VariableTable::ContextText)
{
}

// The context is part of the key, so one name used in two contexts makes two independent rows.
void TDBPublicContextVariables::setValue(const QString &context, const QString &name, const QString &value,
                                         const QString &comment)
{
    m_table.write("setValue", context, name, value, comment);
}

void TDBPublicContextVariables::deleteVariable(const QString &context, const QString &name)
{
    m_table.remove(context, name);
}

// --- SYS_BVAR

TDBPublicBlobVariables::TDBPublicBlobVariables(TConnection *connection, const QString &applicationID)
    : m_table(connection, applicationID, VariableTable::Blob)
{
}

void TDBPublicBlobVariables::storeStream(const QString &name, const QByteArray &bytes, const QString &comment)
{
    m_table.write("storeStream", QString(), name, blobValue(bytes), comment);
}

QByteArray TDBPublicBlobVariables::loadStream(const QString &name)
{
    QVariant value;
    if (!m_table.read("loadStream", QString(), name, value))
        m_table.fail("loadStream", QStringLiteral("Veřejná BLOB proměnná se jménem: \"%1\" neexistuje!").arg(name));
    return value.toByteArray();
}

// The container is saved whole into one value, so storing replaces the earlier content and merges
// nothing.
void TDBPublicBlobVariables::storeContainer(const QString &name, const TGConfigurationContainer &container,
                                            const QString &comment)
{
    storeStream(name, container.saveToByteArray(), comment);
}

void TDBPublicBlobVariables::loadContainer(const QString &name, TGConfigurationContainer &container)
{
    // loadStream finishes before the container is touched, so a missing variable raises and leaves
    // the container as it was.
    container.loadFromBytes(loadStream(name));
}

bool TDBPublicBlobVariables::tryLoadContainer(const QString &name, TGConfigurationContainer &container)
{
    QVariant value;
    // Calls read directly because loadStream would raise for a missing row; a failed query is
    // still reported under the name "loadStream". A row holding NULL counts as present: the
    // container is loaded from empty bytes and the answer is true.
    if (!m_table.read("loadStream", QString(), name, value))
        return false;
    container.loadFromBytes(value.toByteArray());
    return true;
}

void TDBPublicBlobVariables::deleteVariable(const QString &name)
{
    m_table.remove(QString(), name);
}

// --- SYS_BVAR_CONTEXT

TDBPublicContextBlobVariables::TDBPublicContextBlobVariables(TConnection *connection, const QString &applicationID)
    : m_table(connection, applicationID, VariableTable::ContextBlob)
{
}

void TDBPublicContextBlobVariables::storeStream(const QString &context, const QString &name, const QByteArray &bytes,
                                                const QString &comment)
{
    m_table.write("storeStream", context, name, blobValue(bytes), comment);
}

QByteArray TDBPublicContextBlobVariables::loadStream(const QString &context, const QString &name)
{
    QVariant value;
    // The message names the variable first and the context second, the reverse of the parameter
    // order, hence arg(name, context).
    if (!m_table.read("loadStream", context, name, value))
        m_table.fail("loadStream", QStringLiteral("Veřejná kontextová BLOB proměnná se jménem: \"%1\" v kontextu: "
                                                  "\"%2\" neexistuje!")
                                       .arg(name, context));
    return value.toByteArray();
}

void TDBPublicContextBlobVariables::storeContainer(const QString &context, const QString &name,
                                                   const TGConfigurationContainer &container, const QString &comment)
{
    storeStream(context, name, container.saveToByteArray(), comment);
}

void TDBPublicContextBlobVariables::loadContainer(const QString &context, const QString &name,
                                                  TGConfigurationContainer &container)
{
    container.loadFromBytes(loadStream(context, name));
}

bool TDBPublicContextBlobVariables::tryLoadContainer(const QString &context, const QString &name,
                                                     TGConfigurationContainer &container)
{
    QVariant value;
    // False stands only for a missing row; a failed query, or an exception from loading the bytes,
    // goes through to the caller.
    if (!m_table.read("loadStream", context, name, value))
        return false;
    container.loadFromBytes(value.toByteArray());
    return true;
}

void TDBPublicContextBlobVariables::deleteVariable(const QString &context, const QString &name)
{
    m_table.remove(context, name);
}

// --- plain routines

void SetPublicVarValue(TConnection *connection, const QString &applicationID, const QString &name, const QString &value,
                       const QString &comment)
{
    // The temporary object lives just for this statement. Its constructor raises on a null or
    // closed connection, and so does each plain routine below except GetPublicVarValueDefault.
    TDBPublicVariables(connection, applicationID).setValue(name, value, comment);
}

void SetPublicVarValueDefault(TConnection *connection, const QString &applicationID, const QString &variableName,
                              const QString &value, const QString &defaultValue, const QString &comment)
{
    TDBPublicVariables(connection, applicationID).setValueDefault(variableName, value, defaultValue, comment);
}

QString GetPublicVarValueDefault(TConnection *connection, const QString &applicationID, const QString &variableName,
                                 const QString &defaultValue)
{
    try {
        // Testing first spares a throw and a catch for a closed connection, which the constructor
        // would refuse. The catch below takes the remaining failures, so the caller cannot tell a
        // failed read from a variable that is not there.
        if (!connection || !connection->connected())
            return defaultValue;
        return TDBPublicVariables(connection, applicationID).getValueDefault(variableName, defaultValue);
    } catch (...) {
        return defaultValue;
    }
}

void DeletePublicVar(TConnection *connection, const QString &applicationID, const QString &name)
{
    TDBPublicVariables(connection, applicationID).deleteVariable(name);
}

void SetPublicContextVarValue(TConnection *connection, const QString &applicationID, const QString &context,
                              const QString &name, const QString &value, const QString &comment)
{
    TDBPublicContextVariables(connection, applicationID).setValue(context, name, value, comment);
}

void DeletePublicContextVar(TConnection *connection, const QString &applicationID, const QString &context,
                            const QString &name)
{
    TDBPublicContextVariables(connection, applicationID).deleteVariable(context, name);
}

void StorePublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                              const TGConfigurationContainer &container, const QString &comment)
{
    TDBPublicBlobVariables(connection, applicationID).storeContainer(name, container, comment);
}

void LoadPublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                             TGConfigurationContainer &container)
{
    TDBPublicBlobVariables(connection, applicationID).loadContainer(name, container);
}

bool TryLoadPublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                                TGConfigurationContainer &container)
{
    return TDBPublicBlobVariables(connection, applicationID).tryLoadContainer(name, container);
}

void DeletePublicBlobVar(TConnection *connection, const QString &applicationID, const QString &name)
{
    TDBPublicBlobVariables(connection, applicationID).deleteVariable(name);
}

void StorePublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                     const QString &name, const TGConfigurationContainer &container,
                                     const QString &comment)
{
    TDBPublicContextBlobVariables(connection, applicationID).storeContainer(context, name, container, comment);
}

void LoadPublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                    const QString &name, TGConfigurationContainer &container)
{
    TDBPublicContextBlobVariables(connection, applicationID).loadContainer(context, name, container);
}

bool TryLoadPublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                       const QString &name, TGConfigurationContainer &container)
{
    return TDBPublicContextBlobVariables(connection, applicationID).tryLoadContainer(context, name, container);
}

void DeletePublicContextBlobVar(TConnection *connection, const QString &applicationID, const QString &context,
                                const QString &name)
{
    // Deleting a variable that does not exist passes quietly, so the call can be repeated.
    TDBPublicContextBlobVariables(connection, applicationID).deleteVariable(context, name);
}
