// The definition each application keeps in its SYS_DDEF row, the merging of
// the definitions of all applications of a database, and the reports stamp.

#include "DBCreator.h"

#include "ContainerBlob.h"
#include "DBCreatorDetail.h"
#include "DBMaintenance.h"
#include "RestructuringUI.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TimeTexts.h"

#include <functional>

using namespace DBCreatorDetail;
using SystemTableNames::SYS_DDEF;

namespace {

// Turns a failed opening into an error naming the method and the table. Since it does not return,
// callers need no exit of their own after it.
[[noreturn]] void failOpening(const char *method, const TGException &e)
{
    throw EDatabseCreator(methodErrorPrefix(QLatin1String(method)) + u' '
                          + QStringLiteral("Nelze otevřít tabulku: \"%1\" !").arg(SYS_DDEF) + CR + e.message());
}

// Run before a column is stored or loaded, so that a table with the wrong column type gives a
// clear message instead of a failure inside the transfer.
void checkBlobColumn(const char *method, const TField &field)
{
    if (!field.isBlob())
        throw EDatabseCreator(methodErrorPrefix(QLatin1String(method)) + u' '
                              + QStringLiteral("Pole: \"%1\", v tabulce: \"%2\", není typu BLOB!")
                                    .arg(field.fieldName(), SYS_DDEF));
}

// The application's row query, opened; whether it stands on the application's
// row (the identifier compared without its blanks, letter case included).
bool openApplicationRow(TDataSet &q, const QString &applicationID, const char *method)
{
    // The identifier is bound, never pasted into the text.
    q.setSQLLines({QStringLiteral("select *"), QStringLiteral("from ") + SYS_DDEF,
                   QStringLiteral("where (applicationID = :applicationID)")});
    q.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID);
    try {
        q.open();
    } catch (const TGException &e) {
        failOpening(method, e);
    }
    // The database may compare text more loosely than this code, for example ignoring letter case,
    // so the exact row is picked here. Only the stored value is trimmed; the identifier passed in
    // must already be free of outer blanks. On success the cursor stays on the row for the caller
    // to read or edit.
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("applicationID")).asString().trimmed() == applicationID)
            return true;
    return false;
}

// Edits the application's row, or inserts it with the identifier, has the
// columns written and posts; an error cancels the row and passes on.
void writeApplicationRow(TConnection *connection, const QString &applicationID, const char *method,
                         const std::function<void(TDataSet &)> &write)
{
    TDataSet q(connection);
    // Stands outside the try block because no row is being edited yet and the opening error
    // already has its final form.
    const bool found = openApplicationRow(q, applicationID, method);
    try {
        if (found) {
            q.edit();
        } else {
            q.append();
            // A new row gets only its identifier here; columns the callback does not set are left
            // as the insert made them.
            q.fieldByName(QStringLiteral("applicationID")).setAsString(applicationID);
        }
        write(q);
        q.post();
    } catch (...) {
        // Catches everything, including errors raised by the callback, so that a partly filled row
        // is not posted. The exception goes on unchanged.
        if (q.isEditing())
            q.cancel();
        throw;
    }
    // Reached only after a successful post.
    refreshJetCache(*connection);
}

} // namespace

// Either container may be null, and its column then keeps what it held. Both time stamps are
// written in any case: the caller's version stamp and the current time of the restructuring.
void TDatabaseCreator::storeDBStructureAndRefIntegrityToDatabase(const TGConfigurationContainer *structure,
                                                                 const TGConfigurationContainer *objects,
                                                                 TDateTime versionTimeStamp)
{
    static const char *method = "TDatabaseCreator.storeDBStructureAndRefIntegrityToDatabase";
    TRestructuringWait wait(*m_ui);
    writeApplicationRow(m_connection, m_applicationID, method, [&](TDataSet &q) {
        q.fieldByName(QStringLiteral("VersionTimeStamp")).setAsDateTime(versionTimeStamp);
        if (structure) {
            TField &field = q.fieldByName(QStringLiteral("DatabaseStructureCCF"));
            // The check throws inside the callback, so writeApplicationRow cancels the row and the
            // version stamp set just above is not saved either.
            checkBlobColumn(method, field);
            storeToBlobField(*structure, field);
        }
        if (objects)
            storeToBlobField(*objects, q.fieldByName(QStringLiteral("DatabaseObjectsCCF")));
        q.fieldByName(QStringLiteral("RestructTimeStamp")).setAsDateTime(Now());
    });
}

// Fills whichever containers are given and returns the version stamp. With both pointers null it
// only reads the stamp. A missing row is an error here, unlike in getReportsTimestampFromDatabase.
TDateTime TDatabaseCreator::loadDBStructureAndRefIntegrityFromDatabase(TGConfigurationContainer *structure,
                                                                       TGConfigurationContainer *objects)
{
    static const char *method = "TDatabaseCreator.loadDBStructureAndRefIntegrityFromDatabase";
    TRestructuringWait wait(*m_ui);
    TDataSet q(m_connection);
    q.setReadOnly(true);
    if (!openApplicationRow(q, m_applicationID, method))
        throw EDatabseCreator(QStringLiteral("Definice databáze pro danou aplikaci není v tabulce: \"%1\" uložena. "
                                             "Strukturu databáze nelze načíst!")
                                  .arg(SYS_DDEF));
    try {
        const TField &stamp = q.fieldByName(QStringLiteral("VersionTimeStamp"));
        // An empty stamp becomes 0, which ranks as older than any positive stamp.
        const TDateTime result = stamp.isNull() ? 0 : stamp.asDateTime();
        if (structure) {
            const TField &field = q.fieldByName(QStringLiteral("DatabaseStructureCCF"));
            checkBlobColumn(method, field);
            loadFromBlobField(*structure, field);
        }
        // Looked up with findField because the column is optional: in a table without it the
        // container is left as it came.
        if (objects)
            if (const TField *field = q.findField(QStringLiteral("DatabaseObjectsCCF")))
                loadFromBlobField(*objects, *field);
        return result;
    } catch (const TGException &e) {
        throw EDatabseCreator(QStringLiteral("Chyba při načítání struktury databáze!") + CR + e.message());
    }
}

// Merges by the names of the top-level containers. A name the target lacks is added whatever the
// stamps say; a name it has is copied over only when the source is strictly newer than what was
// merged before it. With both stamps equal, the earlier merged definition stays.
void TDatabaseCreator::mergeDefinitions(TGConfigurationContainer &target, const TGConfigurationContainer &source,
                                        TDateTime sourceTimeStamp, TDateTime previousTimeStamp)
{
    for (int i = 0; i < source.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *element = source.currentGetElement(i);
        if (!element->isContainer())
            continue;
        const QString name = source.currentGetNameOfElement(i);
        TGConfigurationContainer *existing = target.currentFindElement(name);
        if (!existing || !existing->isContainer()) {
            TGConfigurationContainer *made = target.setContext(name, true);
            // Puts the target's context back after the new element was made, because the next pass
            // searches for its name from the current context.
            target.setContext(QString(), false);
            element->currentCopyTo(*made, true);
        } else if (sourceTimeStamp > previousTimeStamp) {
            element->currentCopyTo(*existing, true);
        }
    }
}

// Merges the definitions from the oldest to the newest, so that for a shared name the newest wins.
// The application's own definition comes from the caller and is slotted in by its stamp. With
// others at 10, 20 and 40 and its own at 30, the order is 10, 20, own, 40. With its own at 20 it
// follows the other 20 and only adds names still missing.
std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::mergeOtherApplications(QStringList &log,
                                                                                   bool listApplications,
                                                                                   const TGConfigurationContainer &own,
                                                                                   TDateTime ownTimeStamp,
                                                                                   const QString &column)
{
    static const char *method = "TDatabaseCreator.addDBStructuresFromOtherApplications";
    TRestructuringWait wait(*m_ui);
    auto result = std::make_unique<TGConfigurationContainer>();
    TDataSet q(m_connection);
    q.setReadOnly(true);
    // A column name cannot be bound as a parameter, so it is joined into the text; both callers
    // pass a fixed literal.
    q.setSQLLines({QStringLiteral("select applicationID, VersionTimeStamp, ") + column,
                   QStringLiteral("from ") + SYS_DDEF, QStringLiteral("where (applicationID <> :applicationID)"),
                   QStringLiteral("order by VersionTimeStamp")});
    q.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_applicationID);
    bool opened = true;
    try {
        q.open();
    } catch (const TGException &e) {
        // A failed opening is logged rather than thrown, and the result then consists of the own
        // definition alone.
        opened = false;
        log << QStringLiteral("Nelze otevřít tabulku: \"%1\" s definicí databáze pro jednotlivé aplikace "
                                   "využívající akt. databázi!")
                            .arg(SYS_DDEF)
                        + CR + e.message();
    }
    const QString dashes(74, u'-');
    if (listApplications)
        log << QStringLiteral("Seznam aplikací v pořadí sloučení:") << dashes;
    // The starting value does not hold back the first definition: the result is still empty, so
    // its containers are added even with a stamp of 0.
    TDateTime previous = 0;
    bool ownMerged = false;
    if (opened && !q.isEmpty()) {
        auto progress = m_ui->createProgress(QStringLiteral("Slučování definic struktur databází"), 1);
        progress->SetMaxValue(q.recordCount());
        progress->SetBarPosition(0);
        progress->Show();
        for (q.first(); !q.eof(); q.next()) {
            const QString id = q.fieldByName(QStringLiteral("applicationID")).asString().trimmed();
            progress->SetDetailLabelCaption(QStringLiteral("Aplikace: ") + id);
            // Made anew for each row, so nothing of the previous application's definition is
            // carried along.
            TGConfigurationContainer work;
            TDateTime stamp = 0;
            try {
                const TField &stampField = q.fieldByName(QStringLiteral("VersionTimeStamp"));
                stamp = stampField.isNull() ? 0 : stampField.asDateTime();
                const TField &blob = q.fieldByName(column);
                // The flag that turns on the listing also turns on this type check, so it applies
                // to structures and not to objects.
                if (listApplications)
                    checkBlobColumn(method, blob);
                loadFromBlobField(work, blob);
            } catch (const TGException &e) {
                // Unlike a failed opening, a row that cannot be read ends the merge, and no
                // partial result is returned.
                throw EDatabseCreator(QStringLiteral("Chyba při načítání struktury databáze!") + CR + e.message());
            }
            progress->Step(1);
            // The first strictly newer row marks the place of the own definition. The flag keeps
            // it from being merged again before each later row.
            if (stamp > ownTimeStamp && !ownMerged) {
                mergeDefinitions(*result, own, ownTimeStamp, previous);
                previous = ownTimeStamp;
                ownMerged = true;
                if (listApplications)
                    log << m_applicationID + QStringLiteral("   ->   č.r.: ") + dateTimeText(ownTimeStamp)
                                + QStringLiteral(" (akt. aplikace)");
            }
            mergeDefinitions(*result, work, stamp, previous);
            previous = stamp;
            if (listApplications)
                log << id + QStringLiteral("   ->   č.r.: ") + dateTimeText(stamp);
        }
        progress->Hide();
    }
    // Covers the cases in which no newer row turned up: the table could not be opened, it holds no
    // other application, or the own definition is at least as new as the rest.
    if (!ownMerged) {
        mergeDefinitions(*result, own, ownTimeStamp, previous);
        if (listApplications)
            log << m_applicationID + QStringLiteral("   ->   č.r.: ") + dateTimeText(ownTimeStamp)
                        + QStringLiteral(" (Akt. aplikace)");
    }
    if (listApplications)
        log << CR + dashes + CR;
    return result;
}

std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::addDBStructuresFromOtherApplications(
    QStringList &log, const TGConfigurationContainer &ownStructure, TDateTime ownTimeStamp)
{
    // Passing true asks for the list of merged applications in the log, in the order of merging.
    return mergeOtherApplications(log, true, ownStructure, ownTimeStamp, QStringLiteral("DatabaseStructureCCF"));
}

std::unique_ptr<TGConfigurationContainer> TDatabaseCreator::addDBObjectsFromOtherApplications(
    QStringList &log, const TGConfigurationContainer &ownObjects, TDateTime ownTimeStamp)
{
    // Only a failed opening is logged here.
    return mergeOtherApplications(log, false, ownObjects, ownTimeStamp, QStringLiteral("DatabaseObjectsCCF"));
}

TDateTime TDatabaseCreator::getReportsTimestampFromDatabase()
{
    TRestructuringWait wait(*m_ui);
    TDataSet q(m_connection);
    q.setReadOnly(true);
    q.setSQLLines({QStringLiteral("select applicationID,ReportsVersionTimeStamp"), QStringLiteral("from ") + SYS_DDEF,
                   QStringLiteral("where (applicationID = :applicationID)")});
    q.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_applicationID);
    try {
        q.open();
    } catch (const TGException &e) {
        failOpening("TDatabaseCreator.getReportsTimestampFromDatabase", e);
    }
    // Zero stands both for an application without a row and for a row whose stamp is empty, so
    // callers cannot tell the two apart.
    if (q.isEmpty())
        return 0;
    const TField &stamp = q.fieldByName(QStringLiteral("ReportsVersionTimeStamp"));
    return stamp.isNull() ? 0 : stamp.asDateTime();
}

void TDatabaseCreator::setReportsTimestampFromDatabase(TDateTime reportsTimeStamp)
{
    TRestructuringWait wait(*m_ui);
    // If the application has no row yet, one is inserted with just the identifier and this stamp.
    // In an existing row the other columns are left alone.
    writeApplicationRow(m_connection, m_applicationID, "TDatabaseCreator.setReportsTimestampFromDatabase",
                        [&](TDataSet &q) {
                            q.fieldByName(QStringLiteral("ReportsVersionTimeStamp")).setAsDateTime(reportsTimeStamp);
                        });
}
