// Writing the shipped report categories, reports, list reports and scripts as
// system rows of the implicit user, keeping what users changed.

#include "DBCreator.h"

#include "ContainerBlob.h"
#include "DBCreatorDetail.h"
#include "RestructuringUI.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSystemTables.h"

#include <functional>

using namespace DBCreatorDetail;
using namespace SystemTableNames;

namespace {

// Serves both as the UserName key value of list reports and as the OwnerName written into manager
// categories and reports.
const QString kRestoredImplicitUser = QStringLiteral("¤");

// The application's rows of a table (of the implicit user for the list reports).
void openApplicationRows(TDataSet &query, const QString &table, const QString &applicationID)
{
    QStringList lines{QStringLiteral("select * from ") + table, QStringLiteral("where (applicationID = :applicationID)")};
    // Only this table is narrowed by user, because UserName is part of the key restoreFormReports
    // builds for it. The parameter is bound further down under the same condition, so the two
    // tests must stay in step.
    if (table == SYS_RPT)
        lines << QStringLiteral("  and (UserName = :userName)");
    query.setSQLLines(lines);
    query.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID);
    if (table == SYS_RPT)
        query.parameters().paramByName(QStringLiteral("userName")).setValue(kRestoredImplicitUser);
    query.open();
}

// Gives locate its search value: a bare value for a single key column, otherwise a list in the
// order of the column names.
QVariant keyVariant(const QVariantList &values)
{
    return values.size() == 1 ? values.first() : QVariant(values);
}

} // namespace

// One shipped row: its key, the column that names it (and the title column
// renamed with it), how the other columns are written, and the sentence put
// before a failure.
struct TDatabaseCreator::ShippedRow {
    // Borrowed, not owned. It must already be open on the rows of this table, since
    // writeShippedRow searches it and edits it in place.
    TDataSet *query = nullptr;
    QString table;
    // Runs parallel to keyValues: the value at index i belongs to the column at index i, so both
    // lists must have the same length and order.
    QStringList keyColumns;
    QVariantList keyValues;
    // Must be one of keyColumns, because its index there selects the key value that is varied
    // while a free name is sought.
    QString nameColumn;
    // Left empty for tables where a rename touches the name alone.
    QString titleColumn;
    // Called while the row is in edit or insert state and before the post. It fills the columns
    // outside the key and may hold references, so what it refers to must live until
    // writeShippedRow returns.
    std::function<void(TDataSet &)> writeColumns;
    QString failure;
    QString description;
};

// Looks the key up and takes one of three ways: no such row, so insert; a system row, so overwrite
// it unless a user modified it; a user's own row, so rename that one and insert beside it. Returns
// true when the shipped version was written and false when it was left out with a note. A failure
// to write the shipped version is thrown, which stops the caller's loop.
bool TDatabaseCreator::writeShippedRow(const ShippedRow &row, bool *renamed)
{
    // Cleared first so that the early returns also leave a defined answer.
    if (renamed)
        *renamed = false;
    TDataSet &q = *row.query;
    const QString keyFields = row.keyColumns.join(u';');
    const int nameIndex = int(row.keyColumns.indexOf(row.nameColumn));
    // Opens a new row and fills only its key. The remaining columns and the post are left to the
    // common block at the end, which an edited row goes through as well.
    const auto insertShipped = [&] {
        q.append();
        for (int i = 0; i < row.keyColumns.size(); ++i)
            q.fieldByName(row.keyColumns[i]).setValue(row.keyValues[i]);
    };

    // A successful locate also places the cursor on the row found, and the branches below read and
    // edit that current row.
    if (!q.locate(keyFields, keyVariant(row.keyValues))) {
        insertShipped();
    } else if (q.fieldByName(QStringLiteral("GSystem")).asInteger() == 1) {
        // The flag is what protects a user's changes. The shipped columns set it to 0, so a row is
        // overwritten on each restore until something sets it to 1.
        if (q.fieldByName(QStringLiteral("GModified")).asInteger() == 1) {
            m_restoreNotes << QStringLiteral("%1: ponechána verze upravená uživatelem, dodaná verze nebyla zapsána.")
                                  .arg(row.description);
            return false;
        }
        q.edit();
    } else {
        // A user's own row bears the shipped name: it is renamed out of the way,
        // to a name no other row holds.
        const QString oldName = q.fieldByName(row.nameColumn).asString();
        // A width of zero or less is treated as no limit, and the name is then not shortened.
        const int width = TSystemTables::textColumnWidth(row.table, row.nameColumn);
        QString newName;
        QVariantList probe = row.keyValues;
        // Tries the suffixes "_", "_2", "_3" and so on, cutting the old name so that the result
        // fits the column. With width 5, "ABCDE" first becomes "ABCD_" and, if that is taken,
        // "ABC_2". A name that is already "ABCD_" yields itself on the first try, which is why the
        // result is also compared with the old name.
        for (int n = 1;; ++n) {
            const QString suffix = n == 1 ? QStringLiteral("_") : QStringLiteral("_%1").arg(n);
            newName = (width > 0 ? oldName.left(width - int(suffix.size())) : oldName) + suffix;
            // Only the name part of the key varies, so a candidate counts as taken only within the
            // same application and group.
            probe[nameIndex] = newName;
            if (newName != oldName && !q.locate(keyFields, keyVariant(probe)))
                break;
        }
        try {
            // The edit works on the current row, so after the search for a free name the cursor
            // has to be brought back to the user's row.
            q.locate(keyFields, keyVariant(row.keyValues));
            q.edit();
            q.fieldByName(row.nameColumn).setValue(newName);
            // The title gets a plain "_" whatever suffix the name received, and is not checked for
            // uniqueness. A title filling a width of 50 is cut to 49 characters first.
            if (!row.titleColumn.isEmpty()) {
                const QString title = q.fieldByName(row.titleColumn).asString();
                const int titleWidth = TSystemTables::textColumnWidth(row.table, row.titleColumn);
                q.fieldByName(row.titleColumn).setValue((titleWidth > 0 ? title.left(titleWidth - 1) : title) + u'_');
            }
            // The rename has to be posted before the shipped row is inserted, as until then the
            // user's row still occupies the key.
            q.post();
        } catch (const TGException &e) {
            // Leaves the edit state, so that the dataset can be used for the rows that follow.
            if (q.isEditing())
                q.cancel();
            m_restoreNotes << QStringLiteral("%1: záznam uživatele se stejným názvem nelze přejmenovat, dodaná verze "
                                             "nebyla zapsána.")
                                      .arg(row.description)
                                  + CR + e.message();
            // A rename that fails costs only this one item: the user's row keeps its name, the
            // reason goes to the notes and the restore goes on.
            return false;
        }
        m_restoreNotes << QStringLiteral("%1: záznam uživatele se stejným názvem byl přejmenován na \"%2\".")
                              .arg(row.description, newName);
        // Set only after the post succeeded, so a caller can rely on the key in the table having
        // really changed.
        if (renamed)
            *renamed = true;
        insertShipped();
    }
    try {
        row.writeColumns(q);
        q.post();
    } catch (TGException &e) {
        // Drops the half-written row before the error leaves. The exception is caught by
        // reference, so the bare throw passes on the same object with the row's failure sentence
        // in front of its message.
        if (q.isEditing())
            q.cancel();
        e.setMessage(row.failure + CR + e.message());
        throw;
    }
    return true;
}

// Walks managers, their "Categories", and under each category its "Reports". Names of the
// container elements serve as key values, while titles and contents come from inside the elements.
// Each category is handled before its reports, which are keyed by the category name.
void TDatabaseCreator::restoreReportManagerStructure(const TGConfigurationContainer &structure)
{
    if (structure.currentGetCountOfElements() == 0)
        return;
    TRestructuringWait wait(*m_ui);
    // Two datasets are open side by side, so work on a category's reports does not move the cursor
    // among the categories.
    TDataSet categories(m_connection), reports(m_connection);
    openApplicationRows(categories, SYS_RMRC, m_applicationID);
    openApplicationRows(reports, SYS_RMRE, m_applicationID);
    // Bar 0 counts the categories of the current manager, bar 1 the reports of the current
    // category.
    auto progress = m_ui->createProgress(QStringLiteral("Načítání kategorií a sestav do manažeru sestav"), 2);
    progress->Show();
    for (int m = 0; m < structure.currentGetCountOfElements(); ++m) {
        const TGConfigurationContainer *manager = structure.currentGetElement(m);
        if (!manager->isContainer())
            continue;
        // A manager without the number is filed under 0.
        const int number = manager->currentGetIntegerDefault(QStringLiteral("ManagerNumber"), 0);
        const TGConfigurationContainer *list = child(manager, QStringLiteral("Categories"));
        if (!list)
            continue;
        progress->SetOneMaxValue(0, list->currentGetCountOfElements());
        progress->SetOneBarPosition(0, 0);
        for (int c = 0; c < list->currentGetCountOfElements(); ++c) {
            const TGConfigurationContainer *category = list->currentGetElement(c);
            if (!category->isContainer())
                continue;
            const QString name = list->currentGetNameOfElement(c);
            progress->SetOneDetailLabelCaption(0, QStringLiteral("Kategorie: ") + name);
            const bool fixed = category->currentGetBooleanDefault(QStringLiteral("Fixed"), false);
            const TGConfigurationContainer *contents = child(category, QStringLiteral("Contents"));
            // Only a fixed category may come without contents, since its blob is cleared instead.
            // Checking here, before the row is touched, also guarantees that the column writer
            // below has contents to dereference for a category that is not fixed.
            if (!fixed && !contents)
                throw EDatabseCreator(QStringLiteral("Chyba při načítání obsahu kategrie sestav: \"%1\"\r\nČíslo "
                                                     "manažeru: %2\r\nDefinice kategorie neobsahuje konfigurační "
                                                     "kontejner s obsahem!")
                                          .arg(name)
                                          .arg(number));
            ShippedRow row;
            row.query = &categories;
            row.table = SYS_RMRC;
            row.keyColumns = {QStringLiteral("applicationID"), QStringLiteral("ManagerNumber"),
                              QStringLiteral("CategoryName")};
            row.keyValues = {m_applicationID, number, name};
            row.nameColumn = QStringLiteral("CategoryName");
            row.titleColumn = QStringLiteral("CategoryTitle");
            row.failure = QStringLiteral("Chyba při vkládání záznamu kategorie: \"%1\" do databáze!\r\nČíslo manažeru: "
                                         "%2 !")
                              .arg(name)
                              .arg(number);
            row.description = QStringLiteral("Kategorie sestav \"%1\" (manažer %2)").arg(name).arg(number);
            // Captures locals of this loop pass by reference, which works because the writer is
            // run by writeShippedRow within the same pass.
            row.writeColumns = [&](TDataSet &q) {
                q.fieldByName(QStringLiteral("CategoryTitle"))
                    .setValue(category->currentGetString(QStringLiteral("CategoryTitle")));
                q.fieldByName(QStringLiteral("OwnerName")).setValue(kRestoredImplicitUser);
                q.fieldByName(QStringLiteral("GSystem")).setValue(1);
                q.fieldByName(QStringLiteral("GPublic")).setValue(0);
                q.fieldByName(QStringLiteral("GModified")).setValue(0);
                q.fieldByName(QStringLiteral("GFixed")).setValue(fixed ? 1 : 0);
                // Clearing matters when an existing row is updated: a blob stored while the
                // category was not fixed would otherwise stay.
                if (fixed)
                    q.fieldByName(QStringLiteral("CategoryCCF")).clear();
                else
                    storeToBlobField(*contents, q.fieldByName(QStringLiteral("CategoryCCF")));
            };
            bool renamed = false;
            writeShippedRow(row, &renamed);
            // A renamed category took its reports along (the keys cascade).
            if (renamed)
                reports.refresh();

            // The reports go in even when the category row was kept as a user left it.
            const TGConfigurationContainer *categoryReports = child(category, QStringLiteral("Reports"));
            // A category without a "Reports" element counts as having none, and the loop is
            // skipped.
            const int reportCount = categoryReports ? categoryReports->currentGetCountOfElements() : 0;
            progress->SetOneMaxValue(1, reportCount);
            progress->SetOneBarPosition(1, 0);
            for (int r = 0; r < reportCount; ++r) {
                const TGConfigurationContainer *report = categoryReports->currentGetElement(r);
                if (!report->isContainer())
                    continue;
                const QString reportName = categoryReports->currentGetNameOfElement(r);
                progress->SetOneDetailLabelCaption(1, QStringLiteral("Sestava: ") + reportName);
                const TGConfigurationContainer *reportContents = child(report, QStringLiteral("Contents"));
                // Reports have no exception like that of fixed categories: missing contents stop
                // the whole restore. The category row has been dealt with by this time.
                if (!reportContents)
                    throw EDatabseCreator(QStringLiteral("Chyba při načítání obsahu sestavy: \"%1\". Definice sestavy "
                                                         "neobsahuje konfigurační kontejner s obsahem!")
                                              .arg(reportName));
                ShippedRow reportRow;
                reportRow.query = &reports;
                reportRow.table = SYS_RMRE;
                reportRow.keyColumns = {QStringLiteral("applicationID"), QStringLiteral("ManagerNumber"),
                                        QStringLiteral("CategoryName"), QStringLiteral("ReportName")};
                // The reports are filed under the shipped category name. If a user's category of
                // that name could not be renamed, they therefore go into the user's category.
                reportRow.keyValues = {m_applicationID, number, name, reportName};
                reportRow.nameColumn = QStringLiteral("ReportName");
                reportRow.titleColumn = QStringLiteral("ReportTitle");
                reportRow.failure = QStringLiteral("Chyba při vkládání záznamu sestavy: \"%1\" v kategorii \"%2\" do "
                                                   "databáze!\r\nČíslo manažeru: %3 !")
                                        .arg(reportName, name)
                                        .arg(number);
                reportRow.description =
                    QStringLiteral("Sestava \"%1\" v kategorii \"%2\" (manažer %3)").arg(reportName, name).arg(number);
                reportRow.writeColumns = [&](TDataSet &q) {
                    q.fieldByName(QStringLiteral("ReportTitle"))
                        .setValue(report->currentGetString(QStringLiteral("ReportTitle")));
                    storeToBlobField(*reportContents, q.fieldByName(QStringLiteral("ReportCCF")));
                    q.fieldByName(QStringLiteral("OwnerName")).setValue(kRestoredImplicitUser);
                    q.fieldByName(QStringLiteral("GSystem")).setValue(1);
                    q.fieldByName(QStringLiteral("GPublic")).setValue(0);
                    q.fieldByName(QStringLiteral("GFixed")).setValue(0);
                    q.fieldByName(QStringLiteral("GModified")).setValue(0);
                };
                writeShippedRow(reportRow);
                progress->StepOneBar(1, 1);
            }
            progress->StepOneBar(0, 1);
        }
    }
    progress->Hide();
}

// Common loop for two-level definitions, groups holding items. The caller supplies rowOf, which
// turns one item into its key, texts and column writer; the dataset and the table name are added
// here.
void TDatabaseCreator::restoreShippedGroups(const TGConfigurationContainer &groups, const QString &table,
                                            const QString &caption, const ShippedItemRow &rowOf)
{
    if (groups.currentGetCountOfElements() == 0)
        return;
    TRestructuringWait wait(*m_ui);
    TDataSet query(m_connection);
    openApplicationRows(query, table, m_applicationID);
    auto progress = m_ui->createProgress(caption, 1);
    progress->SetMaxValue(groups.currentGetCountOfElements());
    progress->Show();
    for (int g = 0; g < groups.currentGetCountOfElements(); ++g) {
        const TGConfigurationContainer *group = groups.currentGetElement(g);
        const QString groupName = groups.currentGetNameOfElement(g);
        // The container test sits in the loop condition, so a group that is no container yields no
        // items but still moves the progress bar.
        for (int i = 0; group->isContainer() && i < group->currentGetCountOfElements(); ++i) {
            const TGConfigurationContainer *item = group->currentGetElement(i);
            if (!item->isContainer())
                continue;
            const QString name = group->currentGetNameOfElement(i);
            progress->SetDetailLabelCaption(name);
            ShippedRow row = rowOf(groupName, name, *item);
            // rowOf leaves these two members unset, and writeShippedRow needs both.
            row.query = &query;
            row.table = table;
            writeShippedRow(row);
        }
        progress->Step(1);
    }
    progress->Hide();
}

// The group name is the form's class name and the item name the report name. No title column is
// given, so a clash renames only ReportName.
void TDatabaseCreator::restoreFormReports(const TGConfigurationContainer &formReports)
{
    restoreShippedGroups(
        formReports, SYS_RPT, QStringLiteral("Načítání formulářových sestav"),
        [&](const QString &className, const QString &name, const TGConfigurationContainer &report) {
            ShippedRow row;
            row.keyColumns = {QStringLiteral("applicationID"), QStringLiteral("UserName"),
                              QStringLiteral("BrowserClassName"), QStringLiteral("ReportName")};
            // The user name in the key has to be the one openApplicationRows filters by, otherwise
            // existing rows would not be found.
            row.keyValues = {m_applicationID, kRestoredImplicitUser, className, name};
            row.nameColumn = QStringLiteral("ReportName");
            row.failure = QStringLiteral("Chyba při vkládání záznamu formulářové sestavy: \"%1\" pro formulář třídy "
                                         "\"%2\" do databáze!")
                              .arg(name, className);
            row.description = QStringLiteral("Formulářová sestava \"%1\" formuláře \"%2\"").arg(name, className);
            // The row outlives the function that builds it, so only the report is captured, which
            // belongs to the caller's container; a reference to a local would dangle.
            row.writeColumns = [&report](TDataSet &q) {
                q.fieldByName(QStringLiteral("TypeCode"))
                    .setValue(report.currentGetStringDefault(QStringLiteral("ReportTypeCode"), QString()));
                // The whole report element goes into the blob, not a "Contents" child as with the
                // report manager.
                storeToBlobField(report, q.fieldByName(QStringLiteral("ReportCCF")));
                // Publicity is taken from the definition here, with 0 as the default, whereas
                // manager reports are always written with 0.
                q.fieldByName(QStringLiteral("GPublic"))
                    .setValue(report.currentGetIntegerDefault(QStringLiteral("GPublic"), 0));
                q.fieldByName(QStringLiteral("GSystem")).setValue(1);
                q.fieldByName(QStringLiteral("GModified")).setValue(0);
            };
            return row;
        });
}

// The group name is the script category. As with form reports, a clash with a user's script
// renames only the name column.
void TDatabaseCreator::restoreScripts(const TGConfigurationContainer &scripts)
{
    restoreShippedGroups(
        scripts, SYS_SCR, QStringLiteral("Načítání formulářových sestav"),
        [&](const QString &categoryName, const QString &name, const TGConfigurationContainer &script) {
            ShippedRow row;
            row.keyColumns = {QStringLiteral("applicationID"), QStringLiteral("ScriptCategoryName"),
                              QStringLiteral("ScriptName")};
            row.keyValues = {m_applicationID, categoryName, name};
            row.nameColumn = QStringLiteral("ScriptName");
            row.failure = QStringLiteral("Chyba při vkládání záznamu skriptu: \"%1\" v kategorii \"%2\" do databáze!")
                              .arg(name, categoryName);
            row.description = QStringLiteral("Skript \"%1\" v kategorii \"%2\"").arg(name, categoryName);
            row.writeColumns = [&script](TDataSet &q) {
                // The blob receives the whole script element. The comment inside it is also copied
                // to a column of its own, empty when the definition has none.
                storeToBlobField(script, q.fieldByName(QStringLiteral("ScriptCCF")));
                q.fieldByName(QStringLiteral("GComment"))
                    .setValue(script.currentGetStringDefault(QStringLiteral("Comment"), QString()));
                q.fieldByName(QStringLiteral("GSystem")).setValue(1);
                q.fieldByName(QStringLiteral("GModified")).setValue(0);
            };
            return row;
        });
}
