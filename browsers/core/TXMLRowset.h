#pragma once
// The rows of a list as an XML file in the rowset persistence format: a
// schema ("s:Schema", one "s:AttributeType" with its "s:datatype" per column)
// and the data ("rs:data", one "z:row" per row whose attributes are the
// non-null values). Values are written in the format's own forms: numbers
// with a decimal point, dates as "yyyy-mm-ddThh:nn:ss", booleans "True" and
// "False", binary values as hexadecimal digits.
//
// Export writes only the columns the user may read. Import appends the rows
// to a table in one transaction, each row checked as a record form checks it.

#include "TGException.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

class TAbstractProgress;
class TBrowserScriptEvents;
class TConnection;
class TDataSet;

KVORIX_EXCEPTION(TXMLRowsetException, TGException)

struct TXMLRowsetColumn {
    QString name;
    QString type; // the format's data type: "int", "string", "float", "dateTime", ...
    int maxLength = 0;
    bool mayBeNull = true;
};

struct TXMLRowset {
    QList<TXMLRowsetColumn> columns;
    // Values by column, converted from their text by the column's type; a
    // missing attribute is a null value.
    QList<QVariantList> rows;
};

// Writes the data set's rows from the first to the last (the data set is left
// on the row it was on), leaving out the columns the user may not read. The
// rows written go to the first bar of the progress (when one is given); its
// "Storno" stops the export: false then, and the file named is left as it was.
// Characters XML 1.0 cannot hold (control characters other than the tab and
// the line ends) are left out of the values, and each value that lost some is
// named in leftOut ("záznam 3, sloupec Poznamka") when one is given. A file
// that cannot be written raises with the reason in words.
bool saveDataSetToXML(TDataSet &dataSet, const QString &fileName, TAbstractProgress *progress = nullptr,
                      QStringList *leftOut = nullptr);
// The notice of the values whose characters XML cannot hold were left out.
QString xmlLeftOutNotice(const QStringList &leftOut);

// Reads a file; a file that is not in the format raises with the reason. The
// progress (which may be none) counts the bytes read; after its cancel the
// answer is none.
std::optional<TXMLRowset> loadXMLRowset(const QString &fileName, TAbstractProgress *progress = nullptr);

// Appends the rows to the table in one transaction: the columns the table
// has get their values, each row checked for field edit rights, the row
// restriction and the BEFORE_POST scripts; a failing row names itself and
// leaves nothing of the file. The progress (which may be none) counts the
// rows, and its cancel ("Storno") leaves nothing of the file either. Answers
// the number of rows, or none after a cancel.
std::optional<int> importXMLRowset(const TXMLRowset &rowset, TConnection &connection, const QString &tableName,
                                   TBrowserScriptEvents *events = nullptr, TAbstractProgress *progress = nullptr);
