#pragma once
// The definition of the application's database: every table with its columns,
// primary key, indexes and foreign keys, kept as one configuration container.
// Forms, lists, the security model and the reports ask it for column types,
// titles, required flags, defaults and keys: the definition, not the database
// catalogue, is the authority on what a table holds.

#include "TDateTime.h"
#include "TGException.h"

#include <QString>
#include <QStringList>
#include <memory>

class TGConfigurationContainer;
class TConnection;
class TDataSet;
class TField;

// Kinds of column the type texts of a definition stand for.
enum class TDBFieldKind {
    Unknown,
    Smallint,
    Integer,
    Largeint,
    BCD,
    Float,
    String,
    Date,
    Time,
    DateTime,
    Boolean,
    Currency,
    AutoInc,
    Bytes,
    Memo,
    Blob,
    FmtMemo,
    ParadoxOle,
    Graphic,
};

// A type text split into its kind and size.
struct TDBFieldTypeInfo {
    TDBFieldKind kind = TDBFieldKind::Unknown;
    int size = 0;
};

class TDBStructure {
public:
    TDBStructure(TConnection *connection, const QString &applicationID);
    virtual ~TDBStructure();
    TDBStructure(const TDBStructure &) = delete;
    TDBStructure &operator=(const TDBStructure &) = delete;

    TConnection *connection() const { return m_connection; }
    const QString &applicationID() const { return m_applicationID; }

    // The structure-definition container (tables by name).
    TGConfigurationContainer &definition() { return *m_definition; }
    const TGConfigurationContainer &definition() const { return *m_definition; }
    // Replaces the definition by a copy of the given table-definitions container.
    void setDefinition(const TGConfigurationContainer &tables);

    virtual void clear();
    virtual bool isLoaded() const;
    // Refreshes the replica kind; no database here keeps Jet replicas, so always 0.
    virtual void readReplicaType();
    virtual void storeToContainer(TGConfigurationContainer &container) const;
    virtual void loadFromContainer(const TGConfigurationContainer &container);

    int replicaType() const { return m_replicaType; }
    TDateTime databaseVersionTimeStamp() const { return m_databaseVersionTimeStamp; }
    void setDatabaseVersionTimeStamp(TDateTime value) { m_databaseVersionTimeStamp = value; }
    TDateTime reportsVersionTimeStamp() const { return m_reportsVersionTimeStamp; }
    void setReportsVersionTimeStamp(TDateTime value) { m_reportsVersionTimeStamp = value; }
    int restructuringUncompleted() const { return m_restructuringUncompleted; }
    void setRestructuringUncompleted(int value) { m_restructuringUncompleted = value; }
    const QString &uncompleteRestructuringApplicationCode() const { return m_uncompleteRestructuringApplicationCode; }
    void setUncompleteRestructuringApplicationCode(const QString &value)
    {
        m_uncompleteRestructuringApplicationCode = value;
    }

    // The definition files beside the program: its own path with the extension
    // ".sdf" or ".rdf".
    static QString definitionFilePath(const QString &extension);
    // VersionTimeStamp of a definition file; 0 when it is missing, does not load
    // or lacks the key.
    static TDateTime getVersionTimeStampOfFile(const QString &fileName);
    static TDateTime getSDFVersionTimeStamp();
    static TDateTime getRDFVersionTimeStamp();

    // Queries (table and column names compare without regard to case).
    int getCountOfTables() const;
    void getTableByIndex(int index, QString &name, QString &title, int &number, bool &system) const;
    bool tableExists(const QString &table) const;
    bool isSystemTable(const QString &table) const;
    QString getTableTitle(const QString &table) const;
    QString getFieldTitle(const QString &table, const QString &field) const;
    int getCountOfFields(const QString &table) const;
    void getFieldByIndex(const QString &table, int index, QString &name, QString &title, TDBFieldKind &kind,
                         int &size, bool &required, bool &primary) const;
    void getTableFields(const QString &table, QStringList &fields, bool primaryOnly) const;
    void getPrimaryKeyFields(QStringList &fields, const QString &table) const;
    TDBFieldKind getFieldType(const QString &table, const QString &field) const;
    bool isFieldRequired(const QString &table, const QString &field) const;
    QString getFieldDefaultValue(const QString &table, const QString &field) const;

    // Queries about the fields of data sets.
    // The table and column behind a field, from its origin: "table.column"; an
    // alias of the query's FROM clause ("O.Jmeno" of "from Osoba O") gives its
    // table; the column alone is one of the data set's table.
    void getTableAndFieldNameFromField(const TField *field, QString &table, QString &column) const;
    QString getFieldTitleOfField(const TField *field) const;
    // Puts the definition's default values into the fields of the current record
    // (only into empty ones when asked); defaults are written "1,5", "24.12.2008",
    // "8:00" whatever the user's regional settings.
    void setDefaultValuesToRecord(TDataSet &dataSet, bool onlyEmptyFields) const;
    void setFieldsRequiredAndDefaultExpression(TDataSet &dataSet) const;
    // The table a data set reads: the first table of its FROM clause, or its table.
    static QString dataSetTableName(const TDataSet &dataSet);

    // The kind and size of a type text; raises with the type-text reasons.
    static TDBFieldTypeInfo parseFieldType(const QString &table, const QString &field, const QString &typeText);

protected:
    // An alias of the field's query resolved to its table through the FROM clause.
    QString resolveAlias(const TField *field, const QString &table) const;
    const TGConfigurationContainer *findTable(const QString &table) const;
    const TGConfigurationContainer *findField(const QString &table, const QString &field) const;

private:
    TConnection *m_connection;
    QString m_applicationID;
    std::unique_ptr<TGConfigurationContainer> m_definition;
    int m_replicaType = 0;
    TDateTime m_databaseVersionTimeStamp = 0;
    TDateTime m_reportsVersionTimeStamp = 0;
    int m_restructuringUncompleted = -1;
    QString m_uncompleteRestructuringApplicationCode;
};
