#pragma once
// Public variables: named values kept in the database for one application, so
// that every user and computer sees the same value. One class per variable
// table (SYS_VAR, SYS_VAR_CONTEXT, SYS_BVAR, SYS_BVAR_CONTEXT) and plain
// routines that do one operation each.

#include "TGException.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class TConnection;
class TGConfigurationContainer;

KVORIX_EXCEPTION(TDBPublicVariablesException, TGException)
KVORIX_EXCEPTION(TDBPublicContextVariablesException, TGException)
KVORIX_EXCEPTION(TDBPublicBlobVariablesException, TGException)
KVORIX_EXCEPTION(TDBPublicContextBlobVariablesException, TGException)

namespace PublicVariablesDetail {

// Leading and trailing blanks and control characters removed.
QString trimmedText(const QString &text);

// One variable table: its key columns and its way of failing.
class VariableTable {
public:
    enum Kind { Text, ContextText, Blob, ContextBlob };
    VariableTable(TConnection *connection, const QString &applicationID, Kind kind);

    // Names and contexts are taken without leading and trailing blanks and
    // control characters, when written as when looked up. A text wider than its
    // column is refused, on every database alike.

    // Writes the value (and the comment when not empty) into the variable's row,
    // creating the row when there is none (or updating the one another
    // connection has just created).
    void write(const char *method, const QString &context, const QString &name, const QVariant &value,
               const QString &comment);
    // The stored value of the row whose key matches exactly; false when none.
    bool read(const char *method, const QString &context, const QString &name, QVariant &value);
    // No error when there is no such variable.
    void remove(const QString &context, const QString &name);

    [[noreturn]] void fail(const char *method, const QString &reason) const;
    const QString &table() const { return m_table; }

private:
    bool hasContext() const { return m_kind == ContextText || m_kind == ContextBlob; }
    QString keyCondition() const;
    QVariantList keyValues(const QString &context, const QString &name) const;
    // Whether a key fits its columns (a wider one cannot be stored).
    bool keyFits(const QString &context, const QString &name) const;
    void checkWidth(const char *method, const QString &column, const QString &text) const;
    void update(const char *method, const QVariant &value, const QString &comment, const QVariantList &key);

    TConnection *m_connection;
    QString m_applicationID;
    Kind m_kind;
    QString m_table;
};

} // namespace PublicVariablesDetail

class TDBPublicVariables {
public:
    TDBPublicVariables(TConnection *connection, const QString &applicationID);
    void setValue(const QString &name, const QString &value, const QString &comment);
    // Stores the value only when it differs from the default (with regard to
    // case); otherwise removes the variable.
    void setValueDefault(const QString &name, const QString &value, const QString &defaultValue, const QString &comment);
    // The stored value without leading and trailing blanks and control
    // characters, or the default when there is no row.
    QString getValueDefault(const QString &name, const QString &defaultValue);
    void deleteVariable(const QString &name);

private:
    PublicVariablesDetail::VariableTable m_table;
};

class TDBPublicContextVariables {
public:
    TDBPublicContextVariables(TConnection *connection, const QString &applicationID);
    void setValue(const QString &context, const QString &name, const QString &value, const QString &comment);
    void deleteVariable(const QString &context, const QString &name);

private:
    PublicVariablesDetail::VariableTable m_table;
};

class TDBPublicBlobVariables {
public:
    TDBPublicBlobVariables(TConnection *connection, const QString &applicationID);
    // Empty bytes are stored as NULL.
    void storeStream(const QString &name, const QByteArray &bytes, const QString &comment);
    // Raises when the variable does not exist; NULL loads as empty bytes.
    QByteArray loadStream(const QString &name);
    void storeContainer(const QString &name, const TGConfigurationContainer &container, const QString &comment);
    void loadContainer(const QString &name, TGConfigurationContainer &container);
    // False, the container untouched, when the variable does not exist.
    bool tryLoadContainer(const QString &name, TGConfigurationContainer &container);
    void deleteVariable(const QString &name);

private:
    PublicVariablesDetail::VariableTable m_table;
};

class TDBPublicContextBlobVariables {
public:
    TDBPublicContextBlobVariables(TConnection *connection, const QString &applicationID);
    void storeStream(const QString &context, const QString &name, const QByteArray &bytes, const QString &comment);
    QByteArray loadStream(const QString &context, const QString &name);
    void storeContainer(const QString &context, const QString &name, const TGConfigurationContainer &container,
                        const QString &comment);
    void loadContainer(const QString &context, const QString &name, TGConfigurationContainer &container);
    // As loadContainer, but a variable that does not exist answers false and
    // leaves the container as it was (a table that cannot be read still raises).
    bool tryLoadContainer(const QString &context, const QString &name, TGConfigurationContainer &container);
    void deleteVariable(const QString &context, const QString &name);

private:
    PublicVariablesDetail::VariableTable m_table;
};

void SetPublicVarValue(TConnection *connection, const QString &applicationID, const QString &name, const QString &value,
                       const QString &comment);
void SetPublicVarValueDefault(TConnection *connection, const QString &applicationID, const QString &variableName,
                              const QString &value, const QString &defaultValue, const QString &comment = QString());
// Never fails: the default when the connection is closed or anything fails.
QString GetPublicVarValueDefault(TConnection *connection, const QString &applicationID, const QString &variableName,
                                 const QString &defaultValue);
void DeletePublicVar(TConnection *connection, const QString &applicationID, const QString &name);
void SetPublicContextVarValue(TConnection *connection, const QString &applicationID, const QString &context,
                              const QString &name, const QString &value, const QString &comment);
void DeletePublicContextVar(TConnection *connection, const QString &applicationID, const QString &context,
                            const QString &name);
void StorePublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                              const TGConfigurationContainer &container, const QString &comment);
void LoadPublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                             TGConfigurationContainer &container);
// False, the container untouched, when the variable does not exist (a new
// database has none of them): no exception for the usual case.
bool TryLoadPublicBlobContainer(TConnection *connection, const QString &applicationID, const QString &name,
                                TGConfigurationContainer &container);
void DeletePublicBlobVar(TConnection *connection, const QString &applicationID, const QString &name);
void StorePublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                     const QString &name, const TGConfigurationContainer &container,
                                     const QString &comment);
void LoadPublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                    const QString &name, TGConfigurationContainer &container);
bool TryLoadPublicContextBlobContainer(TConnection *connection, const QString &applicationID, const QString &context,
                                       const QString &name, TGConfigurationContainer &container);
void DeletePublicContextBlobVar(TConnection *connection, const QString &applicationID, const QString &context,
                                const QString &name);
