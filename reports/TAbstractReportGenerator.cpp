/*
 * Supplies the do-nothing generator and the helpers that real generators can share. The print and
 * preview operations return at once, and the two design operations answer true without touching
 * the body or calling the saved callback. The static helpers keep no state: one turns a grid's
 * visible columns into a columnar definition, another hands configuration values to a band report
 * as expression text, with stringLiteral quoting the strings among them.
 */
#include "TAbstractReportGenerator.h"

#include "TBandReport.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TDataSetModel.h"

#include <QHash>
#include <QHeaderView>
#include <QTableView>

bool TAbstractReportGenerator::designReport(TDataSet &, const QString &, TGConfigurationContainer &, QTableView *,
                                            bool, const TGConfigurationContainer *, bool, TSavedCallback)
{
    return true;
}

void TAbstractReportGenerator::printReport(TDataSet &, const QString &, TGConfigurationContainer &, QTableView *, bool,
                                           const TGConfigurationContainer *, bool, int, int)
{
}

void TAbstractReportGenerator::previewReport(TDataSet &, const QString &, TGConfigurationContainer &, QTableView *,
                                             bool, const TGConfigurationContainer *)
{
}

bool TAbstractReportGenerator::designColumnarReport(TDataSet &, const QString &, TGConfigurationContainer &,
                                                    QTableView *, bool, bool, const TGConfigurationContainer *, bool,
                                                    TSavedCallback)
{
    return true;
}

void TAbstractReportGenerator::printColumnarReport(TDataSet &, const QString &, TGConfigurationContainer &,
                                                   QTableView *, bool, bool, const TGConfigurationContainer *,
                                                   const QString &, bool, bool, int, int)
{
}

void TAbstractReportGenerator::previewColumnarReport(TDataSet &, const QString &, TGConfigurationContainer &,
                                                     QTableView *, bool, bool, const TGConfigurationContainer *,
                                                     const QString &, bool)
{
}

TGConfigurationContainer::Ptr TAbstractReportGenerator::createReportCCFFromGrid(const QString &reportTitle,
                                                                               QTableView *grid)
{
    if (!grid)
        return nullptr;
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    const auto *model = qobject_cast<const TDataSetModel *>(grid->model());
    const QHeaderView *header = grid->horizontalHeader();
    // A grid without a model counts as zero columns, so the loop is skipped and a definition
    // without items comes back; only a null grid gives nullptr.
    const int columns = grid->model() ? grid->model()->columnCount() : 0;
    for (int visual = 0; visual < columns; ++visual) {
        // Going by visual position keeps the order the user sees: if logical column 2 was dragged
        // to the front, visual 0 gives 2 and its item is made first. Hidden columns are left out.
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || header->isSectionHidden(logical))
            continue;
        // A list window's grid names the field of each of its columns.
        QString name;
        if (const auto *listGrid = qobject_cast<const TDBGrid *>(grid)) {
            const TExtendedColumn *column = listGrid->columnAt(logical);
            name = column ? column->fieldName : QString();
        } else if (const TField *field = model ? model->fieldOfColumn(logical) : nullptr) {
            name = field->fieldName();
        }
        if (name.isEmpty())
            name = QStringLiteral("TColumn");
        TGConfigurationContainer *item = definition->setContext(name, true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), header->sectionSize(logical), true);
        definition->currentSetString(QStringLiteral("ReportTitle"), reportTitle, true);
    }
    return definition;
}

QString TAbstractReportGenerator::stringLiteral(const QString &text)
{
    // Quotes inside the text are doubled so that they don't end the literal: O'Neil becomes
    // 'O''Neil', and an empty text becomes ''. The replacement works on a copy because
    // QString::replace changes its object.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

namespace {

// Sets the heading as a variable with an empty value, even when values is null, then one variable
// for each simple element. The prefix tells the type and the value is expression text, so an
// integer Count of 5 becomes I_Count with 5, while a string Firm of abc becomes S_Firm with 'abc'
// in quotes.
void addCategory(TBandReport &report, const QString &heading, const TGConfigurationContainer *values,
                 QHash<QString, QByteArray> *pictures)
{
    report.setVariable(heading, QString());
    if (!values)
        return;
    for (int i = 0; i < values->currentGetCountOfElements(); ++i) {
        const QString name = values->currentGetNameOfElement(i);
        const TGConfigurationContainer &e = *values->currentGetElement(i);
        switch (e.type()) {
        case etBoolean:
            report.setVariable(QStringLiteral("B_") + name, e.readAsBoolean() ? QStringLiteral("True")
                                                                               : QStringLiteral("False"));
            break;
        case etInteger: report.setVariable(QStringLiteral("I_") + name, QString::number(e.readAsInteger())); break;
        // Seventeen significant digits are enough for a double to be read back as exactly the same
        // value.
        case etFloat: report.setVariable(QStringLiteral("F_") + name, QString::number(e.readAsFloat(), 'g', 17)); break;
        case etDateTime:
            // Dates go out as plain numbers under the same prefix as floats, so a template has to
            // format them itself.
            report.setVariable(QStringLiteral("F_") + name, QString::number(e.readAsDateTime(), 'g', 17));
            break;
        case etString:
            report.setVariable(QStringLiteral("S_") + name, TAbstractReportGenerator::stringLiteral(e.readAsString()));
            break;
        case etBinaryObject:
            // Pictures never become variables; a caller that passes no map simply doesn't get
            // them.
            if (pictures)
                pictures->insert(name, e.binaryValue());
            break;
        // Nested containers are skipped, not descended into.
        case etContainer: break;
        }
    }
}

} // namespace

void TAbstractReportGenerator::setReportVariables(TBandReport &report, const TGConfigurationContainer *general,
                                                  const TGConfigurationContainer *variables,
                                                  const QString &reportName, int databaseType,
                                                  QHash<QString, QByteArray> *pictures)
{
    // The general values go first. Both calls fill the same picture map, where a later insert
    // replaces an earlier one, so the caller's picture wins over a general one of the same name.
    addCategory(report, QStringLiteral(" APP General"), general, pictures);
    addCategory(report, QStringLiteral(" APP"), variables, pictures);
    report.setVariable(QStringLiteral("S_ReportName"), stringLiteral(reportName));
    report.setVariable(QStringLiteral("I_DatabaseType"), QString::number(databaseType));
}

TReportGeneratorClass abstractReportGeneratorClass()
{
    // Each call of the returned function makes a new generator, owned by whoever called it.
    return [] { return std::make_unique<TAbstractReportGenerator>(); };
}
