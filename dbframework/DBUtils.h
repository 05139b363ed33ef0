#pragma once
// Routines the program uses on data sets, fields and SQL texts: table names of
// statements, field origins, values before an edit, record descriptions, row
// counts, serial numbers, named parameters replaced by literals, and moving a
// record within an ordered list.

#include "TDataSet.h"

#include <QStringList>

class TGConfigurationContainer;

KVORIX_EXCEPTION(EDBUtilsError, TGException)

void refreshDataSet(TDataSet &dataSet, bool refreshLookups, bool keepPosition);
TField *getLookupFieldOfKeyField(const TField &field);
bool isKeyFieldOfLookup(const TDataSet &dataSet, const TField &field);
TField *findFieldByDisplayLabel(const TDataSet &dataSet, const QString &label);
TField *findFieldByOrigin(const TDataSet &dataSet, const QString &origin);

QString getSQLStatementTableName(const QString &sql);
QString getTableNameFromSelect(const QString &sql);
QString getDataSetTableName(const TDataSet &dataSet);

void checkFieldsOrigin(const TDataSet &dataSet);
QString getOriginalFieldValue(const TField *field);
// Without a main window each value follows its "name:" after one tab.
QString getRecordDescription(const TDataSet &dataSet, int maxFields, bool withOldValues, bool dataFieldsOnly);

int getRecordCountFromQuery(TDataSet &AQuery);
qint32 getNextRecordSerialNumber(TConnection &_connection, const QString &tableName,
                                 const QString &serialNumberFieldName, const QString &filtr = QString());
void fixUnknownQueryParameters(TDataSet &dataSet);

QString replaceSQLParametersByValues(TConnection &connection, const TGConfigurationContainer &values, const QString &sql);
void replaceSQLParametersInList(TConnection &connection, const TGConfigurationContainer &values, QStringList &lines);

void moveRecordInOrder(TDataSet &dataSet, const QString &orderField, bool up);
