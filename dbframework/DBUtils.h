#pragma once
// Routines the program uses on data sets, fields and SQL texts: table names of
// statements, field origins, values before an edit, record descriptions, row
// counts, serial numbers, named parameters replaced by literals, and moving a
// record within an ordered list.

#include "TDataSet.h"
#include "TAbstractProgress.h"
#include "TDataSetModel.h"

#include <functional>

#include <QStringList>

class TGConfigurationContainer;
class TDBConnectionInfo;
enum TDBPlatformCode : quint8;

KVORIX_EXCEPTION(EDBUtilsError, TGException)

void refreshDataSet(TDataSet &dataSet, bool refreshLookups, bool keepPosition);
// Reads again the data sets the lookup fields of the data set look up in.
void refreshLookupDataSets(TDataSet &dataSet);
TField *getLookupFieldOfKeyField(const TField &field);
bool isKeyFieldOfLookup(const TDataSet &dataSet, const TField &field);
TField *findFieldByDisplayLabel(const TDataSet &dataSet, const QString &label);
TField *findFieldByOrigin(const TDataSet &dataSet, const QString &origin);
// An order list of the data set's rows ("Prijmeni desc, Kod") in which each
// item that names a text field of the data set (by its origin or else by its
// name, in quotes or not, or by its column's position), alone or in UPPER,
// orders it the Czech way (DatabaseCollation.h): the
// collation after it on SQLite, its Czech key (CzechOrderKey.h) on Firebird,
// made over the field's column or the expression of its select item (without
// the select's FIRST n, SKIP n, DISTINCT or ALL, and its alias). Firebird
// orders a union, and a field it cannot name otherwise (an expression without
// an alias), by the column's position. The columns of the rows' key that the
// list does not name follow last, by position, so that rows equal in the order
// come in one order on both databases. The fields of a closed data set
// without any are described first; when they cannot be, the list stays as it
// is.
QString collateNameOrder(const QString &orderList, TDataSet &dataSet);
// A comparison ("<", "<=", ">" or ">=") of a text column (as the statement
// names it) with a text value in the Czech order without letter case, as
// lists order it (DatabaseCollation.h nameComparison): on Firebird by the key
// column of the table named (else of the table the column's qualifier names)
// where it keeps one and the statement given (its lines) can read it: not
// past a derived table that does not give the key too. Empty for other
// operators and databases.
QString textOrderComparison(TConnection *connection, TDBPlatformCode platform, const QString &column,
                            const QString &op, const QString &value, const QString &table = QString(),
                            int textLength = 0, const QStringList &statement = QStringList());

QString getSQLStatementTableName(const QString &sql);
QString getTableNameFromSelect(const QString &sql);
QString getDataSetTableName(const TDataSet &dataSet);
// Whether the data set's statement (or its table) names the table: what it
// shows may change when rows of the table are written.
bool dataSetReadsTable(const TDataSet &dataSet, const QString &table);

void checkFieldsOrigin(const TDataSet &dataSet);
// Fills in the origins of the query's fields from its select list, or from the
// table and column the database names for each column.
void setQueryFieldsOrigin(TDataSet &query, bool keepExistingOrigins);
QString getOriginalFieldValue(const TField *field);
// Without a main window each value follows its "name:" after one tab.
QString getRecordDescription(const TDataSet &dataSet, int maxFields, bool withOldValues, bool dataFieldsOnly);

int getRecordCountFromQuery(TDataSet &AQuery);
qint32 getNextRecordSerialNumber(TConnection &_connection, const QString &tableName,
                                 const QString &serialNumberFieldName, const QString &filtr = QString());
void fixUnknownQueryParameters(TDataSet &dataSet);

// Every ":NAME" outside literals, quoted names and comments becomes the literal of
// the value of that name; a name without a value raises. A negative number goes in
// parentheses, so that it can never join a "-" before it into a comment.
QString replaceSQLParametersByValues(TConnection &connection, const TGConfigurationContainer &values, const QString &sql);
QString replaceSQLParametersByValues(const TDBConnectionInfo &dialect, const TGConfigurationContainer &values,
                                     const QString &sql);
void replaceSQLParametersInList(TConnection &connection, const TGConfigurationContainer &values, QStringList &lines);

void moveRecordInOrder(TDataSet &dataSet, const QString &orderField, bool up);

// Index of the first grid column bound to the field (ignoring case), -1 if none.
int getDBGridColumnIndex(const TDataSetModel &grid, const QString &fieldName);

// The combo box's items become the non-empty values of the column, in row
// order; the query is closed however it ends. Any combo box with clear() and
// addItem(QString) will do.
template <class ComboBox>
void fillComboBoxFromQuery(ComboBox &combo, TDataSet &query, const QString &fieldName)
{
    combo.clear();
    try {
        query.open();
        TField &field = query.fieldByName(fieldName);
        for (query.first(); !query.eof(); query.next())
            if (!field.isNull() && !field.asString().isEmpty())
                combo.addItem(field.asString());
    } catch (...) {
        query.close();
        throw;
    }
    query.close();
}

template <class ComboBox>
void fillComboBoxWithDistinctValues(ComboBox &combo, TConnection &connection, const QString &tableName,
                                    const QString &fieldName)
{
    TDataSet query(&connection);
    query.setSQLLines({QStringLiteral("SELECT DISTINCT ") + fieldName, QStringLiteral("FROM ") + tableName,
                       QStringLiteral("ORDER BY ") + fieldName});
    fillComboBoxFromQuery(combo, query, fieldName);
}

// The three-button question after a failed row (caption, message, button
// captions, default button); answers the index of the chosen button.
using TTransferErrorQuestion =
    std::function<int(const QString &caption, const QString &message, const QStringList &buttons, int defaultButton)>;

// Appends every row of the source (from its current row on) to the destination,
// converting values between the column types. The progress's bar counts the
// rows and its cancel stops the copy. Without a question a failed row stops
// the copy with its error. Each row is written as it is posted, so the time
// grows with the rows; the batch size changes nothing (the destination is not
// read again between batches).
void SQL_transferData(TAbstractProgress *progress, int barIndex, TDataSet &source, TDataSet &destination, int batchSize,
                      const TTransferErrorQuestion &ask = {});
