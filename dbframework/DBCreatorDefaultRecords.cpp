// The default records of a definition file and of the system tables.

#include "DBCreator.h"

#include "DBCreatorDetail.h"
#include "FixedFormatValues.h"
#include "RestructuringUI.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSystemTables.h"

using namespace DBCreatorDetail;

namespace {

// Loads default rows into tables, first those the caller's records supply and then those of the
// system tables. For every table container one dataset is opened, with all rows when some record
// carries a true update marker and with none otherwise, and the records are passed to it in turn.
// A record edits the row located by its key, or is appended when no row with its primary key
// exists. A row refused at post is noted in m_refusedRecords and loading goes on, while other
// TGExceptions gain the table's name and end the run.
const QString kUpdateMarker = QStringLiteral("__UpdateExistingRecord__");
const QString kNotInsertIfUpgrade = QStringLiteral("__NotInsertIfUpgrade__");
const QString kInsertSinceDate = QStringLiteral("__InsertSinceDate__");

// The record's column values, for the refused-records list.
QString recordValues(const TGConfigurationContainer &record)
{
    QStringList pairs;
    // Elements that are not strings are left out, so a record with the text Code = A and a
    // container beside it gives just "Code:A".
    for (int i = 0; i < record.currentGetCountOfElements(); ++i)
        if (record.currentGetElement(i)->isString())
            pairs << record.currentGetNameOfElement(i) + u':' + record.currentGetElement(i)->readAsString();
    return pairs.join(QStringLiteral(", "));
}

// Whether the table holds a row with the record's values in the columns of
// its primary key (false when the record does not give them all).
bool keyExists(TDataSet &query, const QString &table, const TGConfigurationContainer &record)
{
    // The key is asked of the connection, not of the definition. A table without a reported key
    // counts as holding no such row, so the caller goes on to insert.
    TConnection *connection = query.connection();
    const QStringList key = connection->primaryKey(table);
    if (key.isEmpty())
        return false;
    QStringList conditions;
    QVariantList values;
    for (const QString &column : key) {
        // A key with one part missing or empty cannot identify a row, so the answer is false and
        // the database decides when the row is posted.
        const TGConfigurationContainer *value = record.currentFindElement(column);
        const TField *field = query.findField(column);
        if (!value || !value->isString() || value->readAsString().isEmpty() || !field)
            return false;
        // The size is read before the value is added, so names and indexes agree: columns A and B
        // give "A = :k0 and B = :k1", and the loop below binds k0 and k1 by the same numbers.
        conditions << column + QStringLiteral(" = :k%1").arg(values.size());
        values << fixedFormatValue(*field, value->readAsString());
    }
    // A dataset of its own, because the caller's query stays open for the records that follow.
    TDataSet probe(connection);
    probe.setSQL(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ")
                 + conditions.join(QStringLiteral(" and ")));
    for (int i = 0; i < values.size(); ++i)
        probe.parameters().paramByName(QStringLiteral("k%1").arg(i)).setValue(values[i]);
    probe.open();
    return probe.field(0)->asInteger() > 0;
}

} // namespace

// Joins the names of the fields marked Primary, in the order the Fields container holds them: ID
// and Lang with ';' give "ID;Lang". A table absent from the structure yields an empty string,
// while one without Fields raises.
QString TDatabaseCreator::getPrimaryKeyFieldList(const QString &table, const TGConfigurationContainer &structure,
                                                 QChar separator)
{
    const TGConfigurationContainer *definition = child(&structure, table);
    if (!definition)
        return QString();
    const TGConfigurationContainer *fields = child(definition, QStringLiteral("Fields"));
    if (!fields)
        throw EDatabseCreator(QStringLiteral("Element \"Fields\" not found") + CR
                              + QStringLiteral("Tabulka: \"%1\" nemá definovaná žádná pole!").arg(table));
    QStringList key;
    for (int i = 0; i < fields->currentGetCountOfElements(); ++i)
        if (fields->currentGetElement(i)->isContainer()
            && fields->currentGetElement(i)->currentGetBooleanDefault(QStringLiteral("Primary"), false))
            key << fields->currentGetNameOfElement(i);
    return key.join(separator);
}

// One record with a true marker is enough, since the answer decides how the whole table's dataset
// is opened.
bool TDatabaseCreator::hasUpdateExistingRecordMarker(const TGConfigurationContainer &records)
{
    for (int i = 0; i < records.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *record = records.currentGetElement(i);
        if (record->isContainer() && record->currentGetBooleanDefault(kUpdateMarker, false))
            return true;
    }
    return false;
}

// A null records argument is allowed and leaves just the system tables to load. The structure
// supplies the key columns and field defaults. An addingType of 2 differs from 1 in skipping the
// records marked with kNotInsertIfUpgrade.
void TDatabaseCreator::addDefaultRecordsFromCCFFile(const TGConfigurationContainer *records,
                                                    const TGConfigurationContainer &structure, QStringList &log,
                                                    int addingType)
{
    if (addingType != 1 && addingType != 2)
        throw EDatabseCreator(methodErrorPrefix(QStringLiteral("TDatabaseCreator.addDefaultRecordsFromCCFFile"))
                              + QStringLiteral(" Chybný parametr: addingType !"));
    TRestructuringWait wait(*m_ui);
    TGConfigurationContainer systemRecords;
    TSystemTables::addSystemDefaultRecords(systemRecords, m_applicationID);
    // Bar 0 counts tables and bar 1 the records of the current table, which is why bar 1 is given
    // a new maximum for each table.
    auto progress = m_ui->createProgress(QStringLiteral("Načítání předdefinovaných implicitních záznamů"), 2);
    progress->SetOneDetailLabelCaption(0, QStringLiteral("Databáze: ") + getDataSource());
    progress->SetOneMaxValue(0, systemRecords.currentGetCountOfElements()
                                    + (records ? records->currentGetCountOfElements() : 0));
    progress->SetOneBarPosition(0, 0);
    progress->Show();

    // The application's records, then those of the system tables (insert only).
    const auto addTables = [&](const TGConfigurationContainer &source, bool system) {
        for (int t = 0; t < source.currentGetCountOfElements(); ++t) {
            const TGConfigurationContainer *rows = source.currentGetElement(t);
            if (!rows->isContainer())
                continue;
            const QString table = source.currentGetNameOfElement(t);
            // An empty key list is what makes system records insert only: addDefaultRecord updates
            // nothing without key columns.
            const QString key = system ? QString() : getPrimaryKeyFieldList(table, structure, u';');
            TDataSet query(m_connection);
            // Locating a row needs the existing rows in the dataset, sorted by key, with "ID;Lang"
            // turned into "ID,Lang" for SQL. Otherwise the false condition fetches the columns
            // without any rows, which is enough for appending.
            if (!system && hasUpdateExistingRecordMarker(*rows))
                query.setSQLLines({QStringLiteral("select * from ") + table,
                                   QStringLiteral("order by ") + QString(key).replace(u';', u',')});
            else
                query.setSQLLines({QStringLiteral("select * from ") + table, QStringLiteral("where (0=1)")});
            try {
                query.open();
            } catch (TGException &e) {
                // The message is changed on the caught object itself, so the bare throw passes on
                // the same exception with its type kept.
                e.setMessage(QStringLiteral("Chyba při vkládádní implicitních záznamů!") + CR
                             + QStringLiteral("Nelze otevřít tabulku: \"%1\" !").arg(table) + CR + e.message());
                throw;
            }
            // New rows take the definition's defaults where a record gives no value.
            if (const TGConfigurationContainer *definition = child(&structure, table))
                if (child(definition, QStringLiteral("Fields")))
                    setFieldsRequiredAndDefaultExpressionProperties(query, *definition);
            progress->SetOneMaxValue(1, rows->currentGetCountOfElements());
            progress->SetOneBarPosition(1, 0);
            progress->SetOneDetailLabelCaption(1, QStringLiteral("Tabulka: ") + table);
            for (int r = 0; r < rows->currentGetCountOfElements(); ++r) {
                const TGConfigurationContainer *record = rows->currentGetElement(r);
                if (!record->isContainer())
                    continue;
                try {
                    addDefaultRecord(table, query, log, *record, key, addingType);
                } catch (TGException &e) {
                    e.setMessage(QStringLiteral("Chyba při vkládání implicitního záznamu do tabulky: \"%1\" !").arg(table)
                                 + CR + e.message());
                    throw;
                }
                progress->StepOneBar(1, 1);
            }
            query.close();
            progress->StepOneBar(0, 1);
        }
    };
    if (records)
        addTables(*records, false);
    addTables(systemRecords, true);
    progress->Hide();
}

// Decides whether the record applies, then whether to edit or append, then which values to write.
// The dataset is shared by all records of the table, so once edit or append has begun, the returns
// from here come after a post or a cancel.
void TDatabaseCreator::addDefaultRecord(const QString &table, TDataSet &query, QStringList &log,
                                        const TGConfigurationContainer &record, const QString &keyFields,
                                        int addingType)
{
    if (record.currentGetCountOfElements() == 0)
        return;
    if (addingType == 2 && record.currentGetBooleanDefault(kNotInsertIfUpgrade, false))
        return;
    // The comparison is strict: a record whose date still lies ahead is skipped, and one whose
    // date equals the present moment is loaded.
    if (const TGConfigurationContainer *since = record.currentFindElement(kInsertSinceDate))
        if (!since->isContainer() && Now() < since->readAsDateTime())
            return;

    QString entry;
    bool located = false;
    const bool update = record.currentFindElement(kUpdateMarker) && !keyFields.isEmpty();
    if (update) {
        entry = QStringLiteral("Tabulka: ") + table + QStringLiteral(" (");
        // Names and values are gathered in step, and a column without a plain value ends the loop.
        // The same pairs head the log entry.
        const QStringList key = keyFields.split(u';');
        QVariantList values;
        QStringList pairs;
        for (const QString &column : key) {
            const TGConfigurationContainer *value = record.currentFindElement(column);
            const TField *field = query.findField(column);
            if (!value || value->isContainer() || !field)
                break;
            pairs << column + u':' + value->readAsString();
            values << fixedFormatValue(*field, value->readAsString());
        }
        entry += pairs.join(QStringLiteral(", ")) + u')' + CR + QString(60, u'-') + CR;
        // As many names are kept as there are values, so both arguments of locate match. One
        // column passes its bare value, while ID and Lang pass "ID;Lang" with a list of two.
        const QStringList found = key.mid(0, values.size());
        located = !values.isEmpty()
                  && query.locate(found.join(u';'), values.size() == 1 ? values.first() : QVariant(values));
    }
    if (located) {
        query.edit();
    } else {
        // A record that is inserted is inserted when its row is missing; an
        // existing row is what the record asks for.
        if (keyExists(query, table, record))
            return;
        query.append();
        // Defaults go in before the record's own values and just where the record gives no text.
        // Fields with a given value are left to the loop below.
        for (int i = 0; i < query.fieldCount(); ++i) {
            TField *field = query.field(i);
            if (field->defaultExpression().isEmpty())
                continue;
            const TGConfigurationContainer *given = record.currentFindElement(field->fieldName());
            if (!given || !given->isString() || given->readAsString().isEmpty()) {
                // The row is already appended here, so a default that cannot be converted must
                // cancel it before the error leaves.
                try {
                    field->setValue(fixedFormatValue(*field, field->defaultExpression()));
                } catch (...) {
                    query.cancel();
                    throw;
                }
            }
        }
    }

    bool changed = false;
    try {
        for (int i = 0; i < record.currentGetCountOfElements(); ++i) {
            const TGConfigurationContainer *element = record.currentGetElement(i);
            // Empty text means no value given: it leaves an edited column as it was and cannot
            // clear it.
            if (!element->isString() || element->readAsString().isEmpty())
                continue;
            const QString name = record.currentGetNameOfElement(i);
            const QString value = element->readAsString();
            TField *field = query.findField(name);
            // An unknown column name is an error in the definition and ends the run, unlike a row
            // that the database refuses.
            if (!field)
                throw EDatabseCreator(QStringLiteral("V definici defaultního záznamu je definována hodnota pole s názvem: "
                                                     "%1, které v dané tabulce neexistuje!")
                                          .arg(name));
            // Equal values are not written, so a record that matches its row throughout leaves
            // changed false and causes neither a post nor a log entry.
            if (fieldHoldsFixedFormatValue(*field, value))
                continue;
            // The old value has to be put into the entry before setValue replaces it.
            entry += name + QStringLiteral(": ") + value + QStringLiteral(" <original: ") + field->asString()
                     + u'>' + CR;
            field->setValue(fixedFormatValue(*field, value));
            changed = true;
        }
    } catch (...) {
        query.cancel();
        throw;
    }

    // Noted before post, because post takes the dataset out of its edit state and the log decision
    // comes afterwards.
    const bool editing = query.state() == TDataSetState::Edit;
    // Applies to edits alone: an appended row is posted even if it holds nothing but defaults.
    if (editing && !changed) {
        query.cancel();
        return;
    }
    try {
        query.post();
    } catch (const TGException &e) {
        query.cancel();
        // Refused: named in the run's list of errors, never dropped silently.
        m_refusedRecords << QStringLiteral("Tabulka: %1 (%2)").arg(table, recordValues(record)) + CR + e.message();
        return;
    }
    // Inserted rows leave no entry; the log lists changes to existing rows with their original
    // values.
    if (editing)
        log << entry + CR + CR;
}
