/*
 * Builds the application's structure and reports containers from JSON sources and stops with
 * EDefinitionSourceError at the first fault. For the structure, buildStructureFile writes the
 * header, lets putTable add one table per source file and then has check examine the whole, since
 * keys may refer to tables from later files. Nested parts without a fixed form go through
 * putJsonValue, which calls itself for each level. checkFingerprint is a separate step on a
 * finished structure: it compares the content's hash with the one recorded in the application
 * source. buildReportsFile shares the header and the nested form but makes no such check.
 */
#include "DefinitionSources.h"

#include "CzechOrderKey.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace DefinitionSources {

namespace {

// Never returns, so the code after a call can rely on the tested condition.
[[noreturn]] void fault(const QString &text)
{
    throw EDefinitionSourceError(text);
}

// "Kod, Rok" gives "Kod" and "Rok". Empty parts are dropped before trimming, so a part of blanks
// alone stays as an empty name and is then reported as an unknown column.
QStringList splitColumns(const QString &list)
{
    QStringList columns;
    for (const QString &part : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
        columns << part.trimmed();
    return columns;
}

// Typed reading of the sources: a value of another JSON type is a fault, never
// an empty text, a false or a zero.
QString text(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    // A missing key reads as an empty text. Callers that must tell the two apart ask contains()
    // first; a JSON null is not missing and is a fault.
    if (value.isUndefined())
        return QString();
    if (!value.isString())
        fault(QStringLiteral("%1: %2 must be a text").arg(where, key));
    return value.toString();
}

// Only the key has to be there; its text may still be empty, which is why names are tested for
// that separately.
QString requiredText(const QJsonObject &object, const QString &key, const QString &where)
{
    if (!object.contains(key))
        fault(QStringLiteral("%1: %2 is missing").arg(where, key));
    return text(object, key, where);
}

bool flag(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return false;
    if (!value.isBool())
        fault(QStringLiteral("%1: %2 must be true or false").arg(where, key));
    return value.toBool();
}

// The key is required here: a missing value is no number and ends in the fault. 2.5 is cut to 2,
// differs from it and is refused, while 2.0 passes as 2.
int wholeNumber(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble() || value.toDouble() != double(qint32(value.toDouble())))
        fault(QStringLiteral("%1: %2 must be a whole number").arg(where, key));
    return qint32(value.toDouble());
}

QJsonArray array(const QJsonObject &object, const QString &key, const QString &where)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        return {};
    if (!value.isArray())
        fault(QStringLiteral("%1: %2 must be a list").arg(where, key));
    return value.toArray();
}

QJsonObject object(const QJsonValue &value, const QString &where)
{
    if (!value.isObject())
        fault(QStringLiteral("%1 must be an object").arg(where));
    return value.toObject();
}

bool containsColumn(const QStringList &columns, const QString &name)
{
    return columns.contains(name, Qt::CaseInsensitive);
}

// Spreads one table source over three containers: columns, indexes and keys into the structure,
// rows into the default records, texts for the user into the descriptions. References to columns
// and other tables are not tested here, as the other tables may not be read yet; check does that
// at the end.
void putTable(const QJsonObject &table, TGConfigurationContainer &structure, TGConfigurationContainer &defaultRecords,
              TGConfigurationContainer &descriptions)
{
    const QString name = requiredText(table, QStringLiteral("Name"), QStringLiteral("table"));
    if (name.isEmpty())
        fault(QStringLiteral("a table without a name"));
    if (structure.currentIndexOf(name) >= 0)
        fault(QStringLiteral("table %1 is defined twice").arg(name));
    const QString where = QStringLiteral("table ") + name;

    TGConfigurationContainer *ccf = structure.setContext(name, true);
    ccf->currentSetInteger(QStringLiteral("Number"), wholeNumber(table, QStringLiteral("Number"), where), true);
    ccf->currentSetString(QStringLiteral("Title"), requiredText(table, QStringLiteral("Title"), where), true);
    // Written only when true, so a table that says false and one that says nothing give the same
    // content and the same fingerprint.
    if (flag(table, QStringLiteral("System"), where))
        ccf->currentSetBoolean(QStringLiteral("System"), true, true);
    if (table.contains(QStringLiteral("TableSpace")))
        ccf->currentSetString(QStringLiteral("TableSpace"), text(table, QStringLiteral("TableSpace"), where), true);

    // Unsorted, so the columns keep the order of the source list.
    TGConfigurationContainer *fields = ccf->setUnSortedContext(QStringLiteral("Fields"), true);
    // Made at the first description found, the table's own or a field's, so a table with none gets
    // no entry.
    TGConfigurationContainer *tableDescription = nullptr;
    if (table.contains(QStringLiteral("UserDescription"))) {
        tableDescription = descriptions.setContext(name, true);
        tableDescription->currentSetString(QStringLiteral("UserDescription"),
                                           text(table, QStringLiteral("UserDescription"), where), true);
    }
    for (const QJsonValue &value : array(table, QStringLiteral("Fields"), where)) {
        const QJsonObject field = object(value, where + QStringLiteral(": a field"));
        const QString fieldName = requiredText(field, QStringLiteral("Name"), where + QStringLiteral(": a field"));
        if (fieldName.isEmpty() || fields->currentIndexOf(fieldName) >= 0)
            fault(QStringLiteral("table %1: a field without a name or defined twice (%2)").arg(name, fieldName));
        const QString fieldWhere = where + QStringLiteral(", field ") + fieldName;
        TGConfigurationContainer *fieldCcf = fields->setContext(fieldName, true);
        // Copied only when present: an empty DefaultValue in the source stays an empty text and is
        // not mixed up with having none.
        for (const char *key : {"Title", "Type", "DefaultValue", "Collation", "CharacterSet", "OrderKeyOf"}) {
            const QString k = QString::fromLatin1(key);
            if (field.contains(k))
                fieldCcf->currentSetString(k, text(field, k, fieldWhere), true);
        }
        for (const char *key : {"Required", "Primary"}) {
            const QString k = QString::fromLatin1(key);
            if (flag(field, k, fieldWhere))
                fieldCcf->currentSetBoolean(k, true, true);
        }
        if (field.contains(QStringLiteral("UserDescription"))) {
            if (!tableDescription)
                tableDescription = descriptions.setContext(name, true);
            tableDescription->setContext(fieldName, true)
                ->currentSetString(QStringLiteral("UserDescription"),
                                   text(field, QStringLiteral("UserDescription"), fieldWhere), true);
        }
    }
    // Taken over as nested objects in whatever form they have; their columns, tables and rules are
    // examined in check.
    for (const char *key : {"Indexes", "ForeignKeys"}) {
        const QString k = QString::fromLatin1(key);
        if (table.contains(k))
            putJsonValue(*ccf, k, object(table.value(k), where + QStringLiteral(": ") + k));
    }

    const QJsonArray rows = array(table, QStringLiteral("DefaultRecords"), where);
    if (!rows.isEmpty()) {
        TGConfigurationContainer *records = defaultRecords.setContext(name, true);
        int number = 0;
        for (const QJsonValue &value : rows) {
            const QString rowWhere = where + QStringLiteral(": default record %1").arg(number);
            const QJsonObject row = object(value, rowWhere);
            // Rows are named by their zero-based position, the thirteenth being "000012". The
            // leading zeros make the order of the names equal the order of the rows, and the same
            // number appears in the fault texts.
            TGConfigurationContainer *rowCcf =
                records->setContext(QStringLiteral("%1").arg(number++, 6, 10, QLatin1Char('0')), true);
            // Names that begin with "__" are settings of the row, the others are columns. The date
            // setting has to be tested first, since it begins with "__" too and would otherwise be
            // read as a flag. Column values must be JSON texts: "5" is accepted, 5 is a fault.
            for (auto it = row.begin(); it != row.end(); ++it) {
                if (it.key() == QLatin1String("__InsertSinceDate__"))
                    rowCcf->currentSetDateTime(it.key(), parseTimeStamp(text(row, it.key(), rowWhere)), true);
                else if (it.key().startsWith(QLatin1String("__")))
                    rowCcf->currentSetBoolean(it.key(), flag(row, it.key(), rowWhere), true);
                else
                    rowCcf->currentSetString(it.key(), text(row, it.key(), rowWhere), true);
            }
        }
    }
}

// Faults that would only show when the database is created or used.
void check(const TGConfigurationContainer &structure, const TGConfigurationContainer &defaultRecords)
{
    // The finished container is read through TDBStructure, so the kinds and sizes tested below are
    // the ones it derives from the sources.
    TDBStructure definition(nullptr, QString());
    definition.setDefinition(structure);
    QSet<int> numbers;
    for (int t = 0; t < definition.getCountOfTables(); ++t) {
        QString name, title;
        int number = 0;
        bool system = false;
        definition.getTableByIndex(t, name, title, number, system);
        if (number >= 1000 && number <= 1020)
            fault(QStringLiteral("table %1: the numbers 1000 to 1020 belong to the system tables").arg(name));
        if (numbers.contains(number))
            fault(QStringLiteral("table %1: number %2 is used twice").arg(name).arg(number));
        numbers.insert(number);
        if (TSystemTables::allNames().contains(name, Qt::CaseInsensitive))
            fault(QStringLiteral("table %1 has the name of a system table").arg(name));

        QStringList columns, key;
        // Filled for all fields before the order keys are tested, because a key column may stand
        // before the column it serves. The names are in upper case so that OrderKeyOf finds its
        // column whatever the case.
        QHash<QString, std::pair<TDBFieldKind, int>> types;
        for (int f = 0; f < definition.getCountOfFields(name); ++f) {
            QString field, fieldTitle;
            TDBFieldKind kind;
            int size = 0;
            bool required = false, primary = false;
            definition.getFieldByIndex(name, f, field, fieldTitle, kind, size, required, primary);
            // A primary key column can hold no NULL.
            if (primary && !required)
                fault(QStringLiteral("table %1: key field %2 must be required").arg(name, field));
            columns << field;
            types.insert(field.toUpper(), {kind, size});
        }
        // A column that keeps the Czech key of another holds the longest key
        // of a text of its column.
        const TGConfigurationContainer *fieldList =
            structure.currentFindElement(name)->currentFindElement(QStringLiteral("Fields"));
        for (int f = 0; fieldList && f < fieldList->currentGetCountOfElements(); ++f) {
            const QString keyField = fieldList->currentGetNameOfElement(f);
            const QString of = fieldList->currentGetElement(f)->currentGetStringDefault(QStringLiteral("OrderKeyOf"), QString());
            if (of.isEmpty())
                continue;
            // An unknown column gets the kind Unknown and so ends in the same fault as a column
            // that is no text.
            const auto text = types.value(of.toUpper(), {TDBFieldKind::Unknown, 0});
            const auto keyType = types.value(keyField.toUpper());
            if (text.first != TDBFieldKind::String || text.second <= 0)
                fault(QStringLiteral("table %1: %2 keeps the order key of %3, which is no text of a length")
                          .arg(name, keyField, of));
            if (keyType.first != TDBFieldKind::String || keyType.second < czechOrderKeyLength(text.second))
                fault(QStringLiteral("table %1: %2 must be a text of at least %3 characters to keep the key of %4")
                          .arg(name, keyField)
                          .arg(czechOrderKeyLength(text.second))
                          .arg(of));
        }
        definition.getPrimaryKeyFields(key, name);
        if (key.isEmpty())
            fault(QStringLiteral("table %1 has no primary key").arg(name));

        const TGConfigurationContainer *table = structure.currentFindElement(name);
        if (const TGConfigurationContainer *indexes = table->currentFindElement(QStringLiteral("Indexes"))) {
            for (int i = 0; i < indexes->currentGetCountOfElements(); ++i) {
                const QStringList indexColumns =
                    splitColumns(indexes->currentGetElement(i)->currentGetString(QStringLiteral("indexFields")));
                for (const QString &column : indexColumns)
                    if (!containsColumn(columns, column))
                        fault(QStringLiteral("table %1: index %2 names the unknown column %3")
                                  .arg(name, indexes->currentGetNameOfElement(i), column));
            }
        }
        if (const TGConfigurationContainer *keys = table->currentFindElement(QStringLiteral("ForeignKeys"))) {
            for (int i = 0; i < keys->currentGetCountOfElements(); ++i) {
                const TGConfigurationContainer *fk = keys->currentGetElement(i);
                const QString fkName = keys->currentGetNameOfElement(i);
                const QString master = fk->currentGetString(QStringLiteral("MasterTableName"));
                // Tested before the master's key is read, so the comparison below works with a
                // table that exists.
                if (!definition.tableExists(master))
                    fault(QStringLiteral("table %1: key %2 refers to the unknown table %3").arg(name, fkName, master));
                QStringList masterKey;
                definition.getPrimaryKeyFields(masterKey, master);
                const QStringList masterFields = splitColumns(fk->currentGetString(QStringLiteral("MasterTableFields")));
                const QStringList detailFields = splitColumns(fk->currentGetString(QStringLiteral("DetailTableFields")));
                // The columns must be the master's whole primary key in its own order. For a key
                // Kod, Rok the text "kod,rok" passes, because case is ignored, while "Rok,Kod" and
                // "Kod" alone are faults.
                if (masterFields.join(u',').compare(masterKey.join(u','), Qt::CaseInsensitive) != 0)
                    fault(QStringLiteral("table %1: key %2 must refer to the primary key of %3").arg(name, fkName, master));
                // Detail and master columns are paired by position, so both lists need the same
                // length.
                if (detailFields.size() != masterFields.size())
                    fault(QStringLiteral("table %1: key %2 pairs columns unevenly").arg(name, fkName));
                for (const QString &column : detailFields)
                    if (!containsColumn(columns, column))
                        fault(QStringLiteral("table %1: key %2 names the unknown column %3").arg(name, fkName, column));
                for (const char *rule : {"UpdateRule", "DeleteRule"}) {
                    const int value = fk->currentGetInteger(QString::fromLatin1(rule));
                    if (value < 0 || value > 2)
                        fault(QStringLiteral("table %1: key %2 has a wrong %3").arg(name, fkName, QLatin1String(rule)));
                }
            }
        }
        if (const TGConfigurationContainer *rows = defaultRecords.currentFindElement(name)) {
            for (int r = 0; r < rows->currentGetCountOfElements(); ++r) {
                const TGConfigurationContainer *row = rows->currentGetElement(r);
                for (int c = 0; c < row->currentGetCountOfElements(); ++c) {
                    const QString column = row->currentGetNameOfElement(c);
                    // Settings of the row, marked by "__", are no columns and are passed over.
                    if (!column.startsWith(QLatin1String("__")) && !containsColumn(columns, column))
                        fault(QStringLiteral("table %1: a default record names the unknown column %2").arg(name, column));
                }
            }
        }
    }
    // The loop above starts from the tables of the structure and would not notice records kept
    // under any other name, so they are looked for from this side.
    for (int r = 0; r < defaultRecords.currentGetCountOfElements(); ++r)
        if (!definition.tableExists(defaultRecords.currentGetNameOfElement(r)))
            fault(QStringLiteral("default records of the unknown table %1").arg(defaultRecords.currentGetNameOfElement(r)));
}

// Shared by the structure and the reports file. The keys written here are those of headerKeys; one
// added only here would count as content and change the fingerprint.
void putHeader(const QJsonObject &application, TGConfigurationContainer &file)
{
    const QString where = QStringLiteral("the application");
    file.currentSetString(QStringLiteral("ApplicationID"), requiredText(application, QStringLiteral("ApplicationID"), where),
                          true);
    if (application.contains(QStringLiteral("ApplicationTitle")))
        file.currentSetString(QStringLiteral("ApplicationTitle"),
                              text(application, QStringLiteral("ApplicationTitle"), where), true);
    file.currentSetDateTime(QStringLiteral("VersionTimeStamp"),
                            parseTimeStamp(requiredText(application, QStringLiteral("VersionTimeStamp"), where)), true);
}

// The entries that definitionFingerprint leaves out, so that a new title or version alone does not
// look like a new structure.
const QStringList &headerKeys()
{
    static const QStringList keys{QStringLiteral("ApplicationID"), QStringLiteral("ApplicationTitle"),
                                  QStringLiteral("VersionTimeStamp")};
    return keys;
}

} // namespace

// Gives the days since 30 December 1899 with the time as a fraction of a day: "1900-01-01
// 12:00:00" is 2 days plus 43200000 / 86400000, that is 2.5. Any other form, an empty text
// included, is a fault.
TDateTime parseTimeStamp(const QString &text)
{
    const QDateTime dt = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        fault(QStringLiteral("the time stamp \"%1\" is not of the form yyyy-MM-dd hh:mm:ss").arg(text));
    const qint64 days = QDate(1899, 12, 30).daysTo(dt.date());
    return double(days) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

QJsonObject readJsonFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        fault(QStringLiteral("cannot read %1").arg(fileName));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        fault(QStringLiteral("%1: %2 at offset %3").arg(fileName, error.errorString()).arg(error.offset));
    return document.object();
}

// Writes one JSON value under the name and calls itself for the entries of an object. Lists are
// accepted only as "__items__"; an array anywhere else and a null are faults, as a container has
// no form for them.
void putJsonValue(TGConfigurationContainer &parent, const QString &name, const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        TGConfigurationContainer *child = parent.setContext(name, true);
        const QJsonObject map = value.toObject();
        // "__items__": the child containers in the order of the list, each named
        // by its "__name__"; the container keeps that order (an unsorted one).
        // "__unsorted__": true marks a container unsorted without items.
        if (map.contains(QStringLiteral("__items__")) || map.value(QStringLiteral("__unsorted__")).toBool())
            child->setIsUnSortedContainer(true);
        // The container was marked unsorted before this loop, so the items stay in the order in
        // which they are added.
        for (const QJsonValue &item : array(map, QStringLiteral("__items__"), name)) {
            const QJsonObject itemObject = object(item, name + QStringLiteral(": an item"));
            const QString itemName = requiredText(itemObject, QStringLiteral("__name__"), name + QStringLiteral(": an item"));
            if (itemName.isEmpty() || child->currentIndexOf(itemName) >= 0)
                fault(QStringLiteral("%1: an item without a name or named twice (%2)").arg(name, itemName));
            // Added empty and filled in place afterwards, through the pointer found under its
            // name.
            child->currentAddItem(itemName, TGConfigurationContainer::Create());
            TGConfigurationContainer *itemContainer = child->currentFindElement(itemName);
            // "__name__" has become the container's own name and is not stored again as a value.
            for (auto it = itemObject.begin(); it != itemObject.end(); ++it)
                if (it.key() != QLatin1String("__name__"))
                    putJsonValue(*itemContainer, it.key(), it.value());
        }
        // Ordinary entries follow the items. QJsonObject hands them out sorted by key, not in the
        // order of the source, which is why an order that matters needs "__items__".
        for (auto it = map.begin(); it != map.end(); ++it)
            if (it.key() != QLatin1String("__items__") && it.key() != QLatin1String("__unsorted__"))
                putJsonValue(*child, it.key(), it.value());
        parent.setContext(QString(), false);
        break;
    }
    case QJsonValue::String: parent.currentSetString(name, value.toString(), true); break;
    case QJsonValue::Bool: parent.currentSetBoolean(name, value.toBool(), true); break;
    case QJsonValue::Double: {
        // JSON has a single number type, so the value decides: 5 and 5.0 are stored as an integer,
        // 5.5 as a float.
        const double number = value.toDouble();
        if (number == double(qint32(number)))
            parent.currentSetInteger(name, qint32(number), true);
        else
            parent.currentSetFloat(name, number, true);
        break;
    }
    default: fault(QStringLiteral("%1: arrays and nulls have no container form").arg(name));
    }
}

// The application source is read before sdf is cleared, so an unreadable one leaves sdf as it was.
// A fault found later leaves it partly filled, and the caller must not use it.
void buildStructureFile(const QString &applicationFile, const QString &tablesDir, TGConfigurationContainer &sdf)
{
    const QJsonObject application = readJsonFile(applicationFile);
    sdf.currentClear();
    putHeader(application, sdf);
    // The sections are made even if nothing goes into them, and the pointers are used until the
    // end of the method.
    TGConfigurationContainer *structure = sdf.setContext(QStringLiteral("DatabaseStructure"), true);
    TGConfigurationContainer *objects = sdf.setContext(QStringLiteral("DBObjectList"), true);
    TGConfigurationContainer *defaultRecords = sdf.setContext(QStringLiteral("DefaultRecords"), true);
    TGConfigurationContainer *descriptions = sdf.setContext(QStringLiteral("DBObjectsDescriptions"), true);
    sdf.setContext(QString(), false);

    const QJsonObject objectList =
        application.contains(QStringLiteral("DBObjectList"))
            ? object(application.value(QStringLiteral("DBObjectList")), QStringLiteral("DBObjectList"))
            : QJsonObject();
    for (auto it = objectList.begin(); it != objectList.end(); ++it)
        putJsonValue(*objects, it.key(), it.value());

    const QDir dir(tablesDir);
    // Sorted by name, so the tables are added in the same order whatever order the file system
    // has.
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    // A wrong directory would otherwise give a definition without tables and no word about it.
    if (files.isEmpty())
        fault(QStringLiteral("no table sources in %1").arg(tablesDir));
    for (const QString &file : files) {
        try {
            putTable(readJsonFile(dir.filePath(file)), *structure, *defaultRecords, *descriptions);
        } catch (const TGException &e) {
            // putTable knows only the table's name; the file name is put in front here so that the
            // faulty source can be found.
            fault(file + QStringLiteral(": ") + e.message());
        }
    }
    // Only now are all tables in, so a foreign key may name a table whose file comes later.
    check(*structure, *defaultRecords);
}

// SHA-256, in hexadecimal, of the saved content without its header entries. It works on a copy, so
// sdf keeps its header. Since the saved bytes are hashed, a change in how containers are saved
// alters the result even for an unchanged structure.
QString definitionFingerprint(const TGConfigurationContainer &sdf)
{
    TGConfigurationContainer content;
    sdf.currentCopyTo(content, true);
    for (const QString &key : headerKeys())
        if (content.currentIndexOf(key) >= 0)
            content.currentDeleteItem(key);
    return QString::fromLatin1(
        QCryptographicHash::hash(content.saveToByteArray(), QCryptographicHash::Sha256).toHex());
}

// Passes only when the recorded time stamp and hash both equal the current ones; every other
// combination is a fault that says what to do. The sdf has to be built from the same application
// source, or the hash is compared with a foreign record.
void checkFingerprint(const QString &applicationFile, const TGConfigurationContainer &sdf)
{
    const QJsonObject application = readJsonFile(applicationFile);
    const QString stamp = requiredText(application, QStringLiteral("VersionTimeStamp"), QStringLiteral("the application"));
    const QString recorded = requiredText(application, QStringLiteral("DefinitionFingerprint"), QStringLiteral("the application"));
    const QString fingerprint = definitionFingerprint(sdf);
    // "<time stamp> <SHA-256>": the fingerprint names the version it was taken at.
    const QString recordedStamp = recorded.left(19);
    // The stamp takes 19 characters, 10 for the date, a blank and 8 for the time. The blank after
    // it has index 19, so the hash begins at 20.
    const QString recordedHash = recorded.mid(20);
    // The whole entry as it has to stand in the application source, ready to be copied from the
    // fault text.
    const QString line = QStringLiteral("\"DefinitionFingerprint\": \"%1 %2\"").arg(stamp, fingerprint);
    // Called for its test alone: a damaged record is reported as such before its stamp is
    // compared.
    parseTimeStamp(recordedStamp);
    if (recordedStamp == stamp) {
        if (recordedHash != fingerprint)
            fault(QStringLiteral("%1: the structure definition changed since its VersionTimeStamp %2: give it a newer "
                                 "VersionTimeStamp, so that databases made from the earlier definition are offered "
                                 "the upgrade")
                      .arg(applicationFile, stamp));
        return;
    }
    // The stamps differ here, so this catches a version set back to an earlier time.
    if (parseTimeStamp(stamp) <= parseTimeStamp(recordedStamp))
        fault(QStringLiteral("%1: the VersionTimeStamp %2 must be newer than the version %3 of the fingerprint")
                  .arg(applicationFile, stamp, recordedStamp));
    if (recordedHash == fingerprint)
        fault(QStringLiteral("%1: the VersionTimeStamp changed from %2 to %3 but the structure definition did not")
                  .arg(applicationFile, recordedStamp, stamp));
    // A proper new version ends in a fault as well, because nothing here writes to the source: the
    // check passes once the entry has been recorded by hand.
    fault(QStringLiteral("%1: a new version of the structure definition: record its fingerprint as %2")
              .arg(applicationFile, line));
}

// Unlike the structure, the reports come from this one source and their content is not examined
// beyond what putJsonValue refuses.
void buildReportsFile(const QString &applicationFile, TGConfigurationContainer &rdf)
{
    const QJsonObject application = readJsonFile(applicationFile);
    rdf.currentClear();
    putHeader(application, rdf);
    // Made first, so these sections exist even when the source leaves them out.
    for (const char *key : {"ReportManagerStructure", "FormReports", "Scripts"})
        rdf.setContext(QString::fromLatin1(key), true);
    rdf.setContext(QString(), false);
    // Only objects are taken over. The header texts were written by putHeader, and any other entry
    // that is no object is passed over without a fault.
    for (auto it = application.begin(); it != application.end(); ++it)
        if (it->isObject())
            putJsonValue(rdf, it.key(), it.value());
}

} // namespace DefinitionSources
