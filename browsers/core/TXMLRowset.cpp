/*
 * Moves rows between a data set and an XML rowset file in three independent steps: saving, loading
 * and importing. Saving settles a type name for each readable column, writes it in the schema and
 * uses it again to form the values. Loading reads the schema first and converts each row's
 * attributes by it into a TXMLRowset in memory. Importing appends those rows to a table, so a file
 * with a format error is refused before the table is touched. A cancel of the progress ends a step
 * with false or no result, not with an exception.
 */
#include "TXMLRowset.h"

#include "ExportProgress.h"
#include "SystemErrorText.h"
#include "WholeSaveFile.h"
#include "ImportedRowChecks.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TPacedProgress.h"
#include "TDataSet.h"
#include "TField.h"
#include "UpdateConflicts.h"
#include "UserFileReading.h"

#include <QFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString kSchemaNS = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kDataTypeNS = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowsetNS = QStringLiteral("urn:schemas-microsoft-com:rowset");
// Points at the id "RowsetSchema" that saveDataSetToXML writes on the schema, so the two texts
// must change together. The loader compares these namespaces and ignores the prefixes.
const QString kRowNS = QStringLiteral("#RowsetSchema");
// Used for writing and reading alike. Its result has 19 characters, such as "2024-03-05T14:07:09",
// and valueOf cuts its text to that length.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// xmlTextOf chooses the written form by this name, and valueOf must be able to read it back. A new
// name therefore needs care in all three. Field types not listed are written as text.
QString dataTypeOf(const TField &field)
{
    switch (field.dataType()) {
    case TFieldType::SmallInt: return QStringLiteral("i2");
    case TFieldType::Word: return QStringLiteral("ui2");
    case TFieldType::Integer: return QStringLiteral("int");
    case TFieldType::LargeInt: return QStringLiteral("i8");
    case TFieldType::Boolean: return QStringLiteral("boolean");
    case TFieldType::Float: return QStringLiteral("float");
    case TFieldType::Currency:
    case TFieldType::BCD: return QStringLiteral("number");
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return QStringLiteral("dateTime");
    case TFieldType::Blob: return QStringLiteral("bin.hex");
    default: return QStringLiteral("string");
    }
}

// Expects the name dataTypeOf gave for the same field. The caller passes over null fields, so no
// form for null is needed here.
QString xmlTextOf(const TField &field, const QString &type)
{
    if (type == u"dateTime")
        return field.asQDateTime().toString(kDateTimeFormat);
    if (type == u"boolean")
        return field.asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // With 17 significant digits a double reads back as the same number: 0.1 is written as
    // "0.10000000000000001". The decimal point does not depend on the user's locale.
    if (type == u"float" || type == u"number")
        return QString::number(field.asFloat(), 'g', 17);
    if (type == u"bin.hex")
        return QString::fromLatin1(field.asBytes().toHex());
    return field.asString();
}

// Whether XML 1.0 holds the character (a surrogate only as half of a pair).
bool xmlHolds(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text without the characters XML cannot hold; whether any went.
bool dropUnheld(QString &text)
{
    // kept is filled from the first dropped character on, so a text with nothing to drop is not
    // copied. For "ab", a control character and "cd", kept starts as "ab" and grows to "abcd".
    bool dropped = false;
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        qsizetype length = 1;
        // A pair is judged as one character. A lone half keeps its own code between 0xD800 and
        // 0xDFFF, which xmlHolds refuses.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            length = 2;
        }
        if (xmlHolds(c)) {
            if (dropped)
                kept += QStringView(text).mid(i, length);
        } else if (!dropped) {
            dropped = true;
            kept = text.left(i);
        }
        // Steps over the second half of a pair; the loop adds the usual 1.
        i += length - 1;
    }
    if (dropped)
        text = kept;
    return dropped;
}

QString cannotWrite(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Soubor \"%1\" nelze zapsat!\r\n%2").arg(fileName, reason);
}

// Knows more type names than dataTypeOf writes, so files of other programs can be read. A type it
// does not know leaves the value as text.
QVariant valueOf(const QString &text, const QString &type)
{
    bool ok = true;
    QVariant v;
    // Text that is empty, not a number or out of range clears ok and raises below. The type ui4 is
    // read in 64 bits because 4294967295 does not fit an int. Decimal numbers need a point: "1,5"
    // is refused. A boolean cannot fail, as anything but "True" or "1" is false.
    if (type == u"int" || type == u"i2" || type == u"ui2" || type == u"i4" || type == u"i1" || type == u"ui1")
        v = text.toInt(&ok);
    else if (type == u"i8" || type == u"ui4" || type == u"ui8")
        v = text.toLongLong(&ok);
    else if (type == u"float" || type == u"number" || type == u"r4" || type == u"r8" || type == u"fixed.14.4")
        v = text.toDouble(&ok);
    else if (type == u"boolean")
        v = text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text == u"1";
    else if (type == u"dateTime" || type == u"date" || type == u"time") {
        // The cut to 19 characters drops fractions of a second, as in "2024-03-05T14:07:09.500". A
        // date alone, "2024-03-05", does not match the format and is read below as midnight of
        // that day.
        QDateTime dt = QDateTime::fromString(text.left(19), kDateTimeFormat);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
        ok = dt.isValid();
        v = dt;
    } else if (type == u"bin.hex" || type == u"bin.base64")
        v = type == u"bin.hex" ? QByteArray::fromHex(text.toLatin1()) : QByteArray::fromBase64(text.toLatin1());
    else
        v = text;
    if (!ok)
        throw TXMLRowsetException(QStringLiteral("Hodnota \"%1\" neodpovídá typu %2.").arg(text, type));
    return v;
}

} // namespace

// Names the first 10 places and counts the rest: 13 places give 10 lines and "a dalších 3". An
// empty list would still give the opening sentence, so the caller has to check for one.
QString xmlLeftOutNotice(const QStringList &leftOut)
{
    constexpr int kNamed = 10;
    QString notice = QStringLiteral("Některé hodnoty obsahovaly řídicí znaky, které soubor XML nemůže obsahovat; "
                                    "v souboru jsou bez nich:");
    for (const QString &place : leftOut.mid(0, kNamed))
        notice += QStringLiteral("\r\n") + place;
    if (leftOut.size() > kNamed)
        notice += QStringLiteral("\r\n… a dalších %1").arg(leftOut.size() - kNamed);
    return notice;
}

bool saveDataSetToXML(TDataSet &dataSet, const QString &fileName, TAbstractProgress *progress, QStringList *leftOut)
{
    QList<TField *> fields;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        if (TBrowserServices::instance().fieldReadRight(*dataSet.field(i)))
            fields << dataSet.field(i);
    // Runs parallel to fields. The types are settled once, so the schema and the values below
    // cannot disagree.
    QStringList types;
    for (TField *f : fields)
        types << dataTypeOf(*f);

    // QSaveFile writes to a temporary file and replaces the named one on commit, so a return or an
    // exception before that keeps an earlier file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw TXMLRowsetException(cannotWrite(fileName, fileErrorInWords(file)));
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Written before the root element, these declarations land on it, and the elements below use
    // their prefixes.
    xml.writeNamespace(kSchemaNS, QStringLiteral("s"));
    xml.writeNamespace(kDataTypeNS, QStringLiteral("dt"));
    xml.writeNamespace(kRowsetNS, QStringLiteral("rs"));
    xml.writeNamespace(kRowNS, QStringLiteral("z"));
    xml.writeStartElement(QStringLiteral("xml"));
    xml.writeStartElement(kSchemaNS, QStringLiteral("Schema"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    xml.writeStartElement(kSchemaNS, QStringLiteral("ElementType"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    xml.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    for (int i = 0; i < fields.size(); ++i) {
        const TField &f = *fields[i];
        xml.writeStartElement(kSchemaNS, QStringLiteral("AttributeType"));
        xml.writeAttribute(QStringLiteral("name"), f.fieldName());
        xml.writeAttribute(kRowsetNS, QStringLiteral("number"), QString::number(i + 1));
        xml.writeAttribute(kRowsetNS, QStringLiteral("writeunknown"), QStringLiteral("true"));
        // An empty element takes attributes until the next element is written, so those that
        // follow belong to the datatype, not to the AttributeType around it.
        xml.writeEmptyElement(kSchemaNS, QStringLiteral("datatype"));
        xml.writeAttribute(kDataTypeNS, QStringLiteral("type"), types[i]);
        if (types[i] == u"string" && f.size() > 0)
            xml.writeAttribute(kDataTypeNS, QStringLiteral("maxLength"), QString::number(f.size()));
        if (f.isBlob())
            xml.writeAttribute(kRowsetNS, QStringLiteral("long"), QStringLiteral("true"));
        xml.writeAttribute(kRowsetNS, QStringLiteral("maybenull"), f.required() ? QStringLiteral("false")
                                                                                : QStringLiteral("true"));
        xml.writeEndElement();
    }
    xml.writeEmptyElement(kSchemaNS, QStringLiteral("extends"));
    // The prefix here is plain text the writer does not check, so it must stay the "rs" declared
    // above.
    xml.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    xml.writeEndElement(); // ElementType
    xml.writeEndElement(); // Schema

    xml.writeStartElement(kRowsetNS, QStringLiteral("data"));
    // Keeps attached controls from following the walk through the rows. The bookmark is taken
    // before the first move, and the guard puts things back on a cancel and an exception too.
    dataSet.disableControls();
    const TBookmark start = dataSet.getBookmark();
    auto restore = qScopeGuard([&] {
        // Goes back to the row before the controls are enabled, so they show the end state. The
        // bookmark may be null or no longer valid, and then the position is left alone.
        if (!start.isNull() && dataSet.bookmarkValid(start))
            dataSet.gotoBookmark(start);
        dataSet.enableControls();
    });
    // A cancel drops the save file, and its temporary file with it.
    TPacedProgress rows(progress, exportRowsToWalk(dataSet));
    int row = 0;
    for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
        ++row;
        xml.writeEmptyElement(kRowNS, QStringLiteral("row"));
        for (int i = 0; i < fields.size(); ++i) {
            // A null writes no attribute, which the loader turns back into null, while an empty
            // text writes an empty attribute.
            if (fields[i]->isNull())
                continue;
            QString text = xmlTextOf(*fields[i], types[i]);
            // dropUnheld has to stand first: it also cleans the text, and with leftOut tested
            // first the characters would stay in whenever no list was given.
            if (dropUnheld(text) && leftOut)
                *leftOut << QStringLiteral("záznam %1, sloupec %2").arg(row).arg(fields[i]->fieldName());
            xml.writeAttribute(fields[i]->fieldName(), text);
        }
        if (xml.hasError())
            break; // the file's error, said when it is committed
        if (!rows.advance())
            return false;
    }
    // A cancel can still be answered here, after the last row and before the file is committed.
    if (!rows.finish())
        return false;
    xml.writeEndElement(); // data
    xml.writeEndElement(); // xml
    xml.writeEndDocument();
    // An empty answer means success. Write errors that ended the loop above early surface here as
    // well.
    const QString failure = commitWhole(file);
    if (!failure.isEmpty())
        throw TXMLRowsetException(cannotWrite(fileName, failure));
    return true;
}

// A single pass forward, so the schema must come before the rows: a row is sized and converted by
// the columns read so far.
std::optional<TXMLRowset> loadXMLRowset(const QString &fileName, TAbstractProgress *progress)
{
    QFile file;
    try {
        openUserFile(file, fileName);
    } catch (const TGException &e) {
        throw TXMLRowsetException(QStringLiteral("Nelze otevřít soubor %1!").arg(fileName) + u'\r' + e.message());
    }
    TXMLRowset rowset;
    QHash<QString, int> columnIndex;
    QXmlStreamReader xml(&file);
    TPacedProgress shown(progress, long(file.size()));
    bool schema = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Asked at each start of an element. The position is how far the reader has fetched the
        // file, which can be ahead of the element in hand.
        if (!shown.advanceTo(long(file.pos())))
            return std::nullopt;
        const auto ns = xml.namespaceUri();
        const auto name = xml.name();
        if (ns == kSchemaNS && name == u"Schema") {
            schema = true;
        } else if (ns == kSchemaNS && name == u"AttributeType") {
            TXMLRowsetColumn c;
            c.name = xml.attributes().value(QStringLiteral("name")).toString();
            // Stays "string" when no datatype element with a type follows.
            c.type = QStringLiteral("string");
            // The size before the column is added is its index: 0 for the first.
            columnIndex.insert(c.name, int(rowset.columns.size()));
            rowset.columns << c;
        } else if (ns == kSchemaNS && name == u"datatype" && !rowset.columns.isEmpty()) {
            // A datatype belongs to the column read last, which is why one before any column is
            // passed over.
            TXMLRowsetColumn &c = rowset.columns.last();
            const QXmlStreamAttributes a = xml.attributes();
            if (a.hasAttribute(kDataTypeNS, QStringLiteral("type")))
                c.type = a.value(kDataTypeNS, QStringLiteral("type")).toString();
            // Without the attribute the length is 0. Likewise a missing "maybenull" is not
            // "false", so the column may be null.
            c.maxLength = a.value(kDataTypeNS, QStringLiteral("maxLength")).toInt();
            c.mayBeNull = a.value(kRowsetNS, QStringLiteral("maybenull")) != u"false";
        } else if (ns == kRowNS && name == u"row") {
            // Starts with a null for each column, and the attributes fill in the rest: with
            // columns A, B, C and an attribute for B alone, the row is null, value, null.
            QVariantList row(rowset.columns.size());
            for (const QXmlStreamAttribute &a : xml.attributes()) {
                // Column names must match the schema exactly here, with regard to case.
                const int at = columnIndex.value(a.name().toString(), -1);
                if (at < 0)
                    throw TXMLRowsetException(QStringLiteral("Řádek %1 souboru má hodnotu sloupce \"%2\", který "
                                                             "schéma nezná.")
                                                  .arg(rowset.rows.size() + 1)
                                                  .arg(a.name()));
                row[at] = valueOf(a.value().toString(), rowset.columns[at].type);
            }
            rowset.rows << row;
        }
    }
    // The loop also ends on a syntax error, so it is checked here. Well-formed XML without a
    // schema is refused too, while a schema without rows is accepted and gives an empty rowset.
    if (xml.hasError() || !schema)
        throw TXMLRowsetException(QStringLiteral("Soubor %1 není seznam záznamů ve formátu XML.\r\n%2")
                                      .arg(fileName, xml.hasError() ? xml.errorString() : QStringLiteral("s:Schema")));
    if (!shown.finish())
        return std::nullopt;
    return rowset;
}

// Reports a cancel by no result and a failing row by an exception, so 0 means a rowset without
// rows.
std::optional<int> importXMLRowset(const TXMLRowset &rowset, TConnection &connection, const QString &tableName,
                                   TBrowserScriptEvents *events, TAbstractProgress *progress)
{
    if (rowset.rows.isEmpty())
        return 0;
    TDataSet target(&connection);
    target.setParamCheck(false);
    // The condition is never true: the data set opens with the table's fields and no rows, ready
    // for appending.
    target.setSQL(QStringLiteral("select * from ") + tableName + QStringLiteral(" where (0=1)"));
    target.open();
    // The table's fields by the file's columns (names compared without regard
    // to case, as the database does); columns the table lacks are left out.
    QList<TField *> fields;
    // A column the table lacks adds a null pointer and is not skipped, because fields[i] must stay
    // in step with value i of a row.
    for (const TXMLRowsetColumn &c : rowset.columns)
        fields << target.findField(c.name);

    TPacedProgress shown(progress, long(rowset.rows.size()));
    // Storno rolls the transaction back; after an update conflict the whole
    // import runs again in a new one.
    struct TCancelled {};
    try {
        inTransaction(connection, [&] {
            for (int r = 0; r < rowset.rows.size(); ++r) {
                // Has to be an exception: a plain return would end the work as a success and
                // commit the rows so far. TCancelled is no TGException, so it is not reported as a
                // failed row.
                if (!shown.advanceTo(r))
                    throw TCancelled();
                try {
                    target.append();
                    // Null values are not set, so the field keeps what append gave it and the edit
                    // right is not asked for it.
                    for (int i = 0; i < fields.size(); ++i)
                        if (fields[i] && !rowset.rows[r][i].isNull())
                            checkedImportField(*fields[i]).setValue(rowset.rows[r][i]);
                    postImportedRow(target, events);
                } catch (const TGException &e) {
                    // Drops the half-filled row before the exception goes on. The data set lives
                    // outside the transaction, and a repeated run appends to it again.
                    if (target.isEditing())
                        target.cancel();
                    // Passed on unchanged, since inTransaction has to recognize the conflict to
                    // repeat the import. Wrapped as below, it would end the import.
                    if (dynamic_cast<const EUpdateConflict *>(&e))
                        throw;
                    // Rows are numbered from 1 for the user: r = 4 is reported as record 5.
                    throw TXMLRowsetException(QStringLiteral("Při importu došlo k chybě na záznamu %1: \r\n%2\r\n"
                                                             "Nebyl načten žádný záznam.")
                                                  .arg(r + 1)
                                                  .arg(e.message()));
                }
            }
            // Still inside the transaction, so a cancel after the last row also rolls everything
            // back.
            if (!shown.finish())
                throw TCancelled();
        });
    } catch (const TCancelled &) {
        return std::nullopt;
    }
    // A failing row raises, so reaching this point means the whole rowset was appended.
    return int(rowset.rows.size());
}
