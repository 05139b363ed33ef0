/*
 * Turns a stored report and a data set into a prepared report for preview, printer or PDF, or
 * opens an editor to change it. Designed reports go from loadTemplate through addVariables to an
 * engine run over the rows; columnar ones go through fittedDefinition to a builder. Windows and
 * output are reached through the replaceable functions of windows(), which are shared static
 * state, as is the translation container set during a run. In an engine run the guard objects are
 * created before the engine, so they are released after it, also when preparation throws.
 */
#include "TFastReportGenerator.h"

#include "DBPlatform.h"
#include "GMessags.h"
#include "ReportPdfExport.h"
#include "ReportPdfExportWindow.h"
#include "ReportTemplateXml.h"
#include "TColumnarPaperFit.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TFRGFunctionLibraries.h"
#include "TPreparedReport.h"
#include "TReportDesignerForm.h"
#include "TReportEngine.h"
#include "TReportPreviewForm.h"
#include "TReportProgress.h"
#include "TReportRows.h"
#include "TReportSession.h"
#include "TReportTranslation.h"
#include "TTabReport_Editor_Form.h"
#include "TTab_FastReport_Generator.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

// Looks texts up under the class name as context, so the free functions and lambdas here share one
// set of translations.
QString trGenerator(const char *text)
{
    return QCoreApplication::translate("TFastReportGenerator", text);
}

// The translations _ answers from while a report runs.
class TranslationsInUse {
public:
    explicit TranslationsInUse(const TGConfigurationContainer *translations)
    {
        TFRGFunctionLibrary_Translation::setTranslationContainer(translations);
    }
    // Runs on an exception too. It sets nullptr, not the container that was there before, so two
    // of these must not overlap: the end of the inner one would leave the outer run without
    // translations.
    ~TranslationsInUse() { TFRGFunctionLibrary_Translation::setTranslationContainer(nullptr); }
};

// The read-only connection a report's own queries ran on ends its work with
// the report: on Firebird its transaction is rolled back, so nothing a query
// did outlives the report.
// A query is any statement its author wrote: no row restriction or column
// right of the user running the report can be laid over it (a sub-query or an
// expression reads past them). So reports with queries of their own run only
// for a user who reads the whole database, an administrator (the system
// tables are closed to everyone else); and for anyone else the report's
// script can open no connection, query or table of its own, run no SQL
// command or program and read no file.
class ReadOnlyRun {
public:
    // The engine of a report, on this run's connection, for the session's user.
    void prepare(TReportEngine &engine, const TBandReport &report)
    {
        // Comes first because connection() throws when the user may not run this report, before
        // anything else is set on the engine.
        engine.setConnection(connection(report));
        engine.setFieldReadRight(ReportRows::sessionMayRead);
        // With no session installed this is false, so the script gets no outside access by
        // default.
        engine.setScriptOutsideAccess(TReportSession::installed() && TReportSession::current().isAdministrator());
    }

    // Gives the connection for the report's own queries, or nullptr when it has none or no session
    // is installed. With one query and a user who is not an administrator it throws; with no
    // queries the same user passes and the engine gets no connection.
    TConnection *connection(const TBandReport &report)
    {
        if (report.queries.empty() || !TReportSession::installed())
            return nullptr;
        if (!TReportSession::current().isAdministrator())
            throw EReportError(trGenerator("Sestava %1 čte databázi vlastními dotazy, na které nelze použít práva "
                                           "uživatele; spustit ji smí jen správce.")
                                   .arg(report.name));
        // Remembered so that the destructor closes it; a run that never asked for the connection
        // leaves it alone.
        m_connection = &TReportSession::current().readOnlyConnection();
        return m_connection;
    }
    // The run must be declared before the engine that uses it: locals are destroyed in reverse
    // order, so the engine is gone before its connection closes.
    ~ReadOnlyRun()
    {
        if (m_connection)
            m_connection->close();
    }

private:
    TConnection *m_connection = nullptr;
};

// The platform number handed to the report variables. The session's connection wins over the data
// set's own, which is used only when no session is installed.
int databaseTypeOf(TDataSet &dataSet)
{
    try {
        if (TReportSession::installed())
            return int(getDBPlatform(TDBConnectionInfo(TReportSession::current().connection())));
        if (dataSet.connection())
            return int(getDBPlatform(TDBConnectionInfo(*dataSet.connection())));
    } catch (const TGException &) {
    }
    // Reached when there is no connection to ask or when asking raised a TGException; an unknown
    // platform does not stop the report.
    return 0;
}

} // namespace

TFastReportGenerator::TFastReportGenerator()
{
    registerReportFunctionLibraries();
}

TFastReportGenerator::Windows &TFastReportGenerator::windows()
{
    // Built on the first call and returned by reference, so a function replaced by a caller stays
    // replaced for the rest of the program. Preview, print, designer and columnarEditor are called
    // without a check and must not be left empty; columnsTooWide and exportPdf may be.
    static Windows w{
        [](std::shared_ptr<TPreparedReport> report) {
            TReportPreviewForm::showReport(std::move(report), QApplication::activeWindow());
        },
        [](const TPreparedReport &report, const ReportPrinting::Options &options) {
            return ReportPrinting::print(report, options);
        },
        [](TReportDesignerForm &form) {
            form.setWindowState(Qt::WindowMaximized);
            return form.exec();
        },
        [](TTabReport_Editor_Form &form) { return form.exec(); },
        [](const TColumnarPaperFit &fit) {
            // Landscape is offered only where it helps. The answers change meaning between the two
            // questions: here No narrows the columns, while below Yes narrows them and No prints
            // them as they are. Any other result cancels.
            if (fit.landscapeHelps()) {
                switch (CancelQuestMsg(fit.warning() + QStringLiteral("\r\n\r\n")
                                       + trGenerator("Tisknout na šířku papíru (Ano), nebo zúžit sloupce (Ne)?"))) {
                case mrYes: return TColumnsTooWide::Landscape;
                case mrNo: return TColumnsTooWide::Narrow;
                default: return TColumnsTooWide::Cancel;
                }
            }
            switch (CancelQuestMsg(fit.warning() + QStringLiteral("\r\n\r\n")
                                   + trGenerator("Zúžit sloupce, aby se vešly na papír (Ano), nebo tisknout, jak jsou (Ne)?"))) {
            case mrYes: return TColumnsTooWide::Narrow;
            case mrNo: return TColumnsTooWide::AsIs;
            default: return TColumnsTooWide::Cancel;
            }
        },
        [](const TPreparedReport &report, const QString &fileName) {
            return ReportPdfExport::exportShowingProgress(report, fileName);
        },
    };
    return w;
}

// The result points either to the given definition or into copy, so the caller must keep copy
// alive as long as it uses the result. A null result means the user cancelled and nothing may be
// built.
TGConfigurationContainer *TFastReportGenerator::fittedDefinition(TGConfigurationContainer &definition,
                                                                 std::unique_ptr<TGConfigurationContainer> &copy)
{
    const TColumnarPaperFit fit = TColumnarPaperFit::of(definition);
    if (fit.fits())
        return &definition;
    // With no function to ask, the columns are left as they are, so the report goes on without a
    // question.
    const TColumnsTooWide answer = windows().columnsTooWide ? windows().columnsTooWide(fit) : TColumnsTooWide::AsIs;
    if (answer == TColumnsTooWide::Cancel)
        return nullptr;
    if (answer == TColumnsTooWide::AsIs)
        return &definition;
    // Changes are made on a copy, so that the paper and widths chosen for this one output do not
    // get into the caller's definition.
    copy = TGConfigurationContainer::Create();
    copy->setIsUnSortedContainer(true);
    definition.currentCopyTo(*copy, true);
    if (answer == TColumnsTooWide::Landscape)
        TColumnarPaperFit::turnToLandscape(*copy);
    // Runs for both remaining answers: Landscape turns the paper above and then comes here, Narrow
    // comes here directly.
    TColumnarPaperFit::narrowColumns(*copy); // also where landscape paper is not wide enough
    return copy.get();
}

TReportGeneratorClass TFastReportGenerator::generatorClass()
{
    // Each call of the returned function makes a new generator owned by the caller.
    return [] { return std::unique_ptr<TAbstractReportGenerator>(new TFastReportGenerator); };
}

// With translated set, the template comes with its texts translated, for running; without it, as
// stored, for the designer, whose result is written back to the body and would otherwise replace
// the stored texts with translated ones.
std::unique_ptr<TBandReport> TFastReportGenerator::loadTemplate(const TGConfigurationContainer &body,
                                                                const QString &reportName, bool translated) const
{
    QByteArray xml;
    bool has = false;
    if (translated) {
        has = ReportTranslation::loadTranslatedTemplate(body, xml);
    } else {
        xml = body.currentGetBinaryObjectDefault(QStringLiteral("ReportContents_FR3"));
        // Empty stored contents count as no template, so a report not designed yet opens as a new
        // one.
        has = !xml.isEmpty();
    }
    std::unique_ptr<TBandReport> report;
    if (has) {
        report = ReportTemplateXml::read(xml);
    } else {
        // A new report: one A4 page, portrait, 10 mm margins all round.
        report = std::make_unique<TBandReport>();
        report->addPage();
        report->createDate = Now();
    }
    // The given name replaces whatever name the template carried; error and progress texts use it.
    report->name = reportName;
    return report;
}

// Puts the session's general variables and the caller's own into the report. Pictures are not
// complete after this: they come back in the map, and the caller must hand them to the engine with
// setPicture before preparing.
void TFastReportGenerator::addVariables(TBandReport &report, const TGConfigurationContainer *variables,
                                        const QString &reportName, TDataSet &dataSet,
                                        QHash<QString, QByteArray> &pictures) const
{
    // Stays empty when no session is installed; only the caller's variables and the database type
    // then add to the report.
    TGConfigurationContainer general;
    if (TReportSession::installed())
        TReportSession::current().setReportVariables(general);
    setReportVariables(report, &general, variables, reportName, databaseTypeOf(dataSet), &pictures);
}

// Runs the report as given: no variables or pictures are added and no translations are set here,
// so the report must already carry the variables it uses.
std::shared_ptr<TPreparedReport> TFastReportGenerator::prepareTemplate(const TBandReport &report, TDataSet &dataSet,
                                                                       QTableView *grid, bool onlySelected)
{
    ReadOnlyRun readOnly;
    // The engine keeps a pointer to these rows, so they are declared before it and outlive it.
    TWalkerReportSource rows(dataSet, ReportRows::makeWalker(dataSet, grid, onlySelected));
    TReportEngine engine(report);
    engine.addDataSource(&rows);
    readOnly.prepare(engine, report);
    // Needs the finished engine setup and the number of rows, and must exist before prepare()
    // starts to have progress to show.
    TReportProgress progress(engine, report.name, rows.walker().recordCount());
    return std::shared_ptr<TPreparedReport>(engine.prepare());
}

std::shared_ptr<TPreparedReport> TFastReportGenerator::prepareReport(TDataSet &dataSet, const QString &reportName,
                                                                     TGConfigurationContainer &body, QTableView *grid,
                                                                     bool onlySelected,
                                                                     const TGConfigurationContainer *variables)
{
    // Stands first so that the translations stay set until the engine and rows below are gone.
    TranslationsInUse translations(ReportTranslation::getCurrentTranslations(body));
    auto report = loadTemplate(body, reportName, true);
    QHash<QString, QByteArray> pictures;
    addVariables(*report, variables, reportName, dataSet, pictures);
    ReadOnlyRun readOnly;
    TWalkerReportSource rows(dataSet, ReportRows::makeWalker(dataSet, grid, onlySelected));
    TReportEngine engine(*report);
    engine.addDataSource(&rows);
    // The pictures addVariables collected reach the engine here, each under its own key, before
    // the run starts.
    for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
        engine.setPicture(it.key(), it.value());
    readOnly.prepare(engine, *report);
    TReportProgress progress(engine, reportName, rows.walker().recordCount());
    return std::shared_ptr<TPreparedReport>(engine.prepare());
}

// Returns whether the body was saved at least once, not how the designer was closed: saving and
// then leaving without further changes, or with changes dropped, still gives true.
bool TFastReportGenerator::designReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                                        QTableView *grid, bool onlySelected,
                                        const TGConfigurationContainer *variables, bool canSave, TSavedCallback saved)
{
    auto report = loadTemplate(body, reportName, false);
    QHash<QString, QByteArray> pictures;
    addVariables(*report, variables, reportName, dataSet, pictures);
    TReportDesignerForm designer(std::move(report), QApplication::activeWindow());
    // The designer gets only the field names; the rows are read anew at each preview.
    TReportDesignerForm::DataSet main{QStringLiteral("MainDataSet"), {}};
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        main.fields << dataSet.field(i)->fieldName();
    designer.setDataSets({main});
    bool savedOnce = false;
    // Captures locals by reference, which holds because the designer is itself a local of this
    // method. Each save writes straight into the body; false tells the designer that nothing was
    // stored.
    designer.onSave = [&](const TBandReport &r) {
        if (!canSave) {
            WarnInfoMsg(trGenerator("Nemáte právo ukládat modifikovanou sestavu!"));
            return false;
        }
        body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(r), true);
        body.currentSetDateTime(QStringLiteral("CreateDateTime"), r.createDate, true);
        body.currentSetDateTime(QStringLiteral("LastChangeDateTime"), r.lastChangeDate, true);
        if (saved)
            saved();
        savedOnce = true;
        return true;
    };
    // Runs the template as it stands in the designer, saved or not, with a new connection guard,
    // rows and engine each time. The variables were added to the report before the designer
    // opened; the pictures are kept as a copy in this function.
    designer.onPreview = [&, pictures](const TBandReport &r) {
        ReadOnlyRun readOnly;
        TWalkerReportSource rows(dataSet, ReportRows::makeWalker(dataSet, grid, onlySelected));
        TReportEngine engine(r);
        engine.addDataSource(&rows);
        for (auto it = pictures.cbegin(); it != pictures.cend(); ++it)
            engine.setPicture(it.key(), it.value());
        readOnly.prepare(engine, r);
        TReportProgress progress(engine, r.name, rows.walker().recordCount());
        return std::shared_ptr<TPreparedReport>(engine.prepare());
    };
    windows().designer(designer);
    return savedOnce;
}

void TFastReportGenerator::printReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                                       QTableView *grid, bool onlySelected, const TGConfigurationContainer *variables,
                                       bool showPrintDialog, int printerIndex, int copies)
{
    const auto prepared = prepareReport(dataSet, reportName, body, grid, onlySelected, variables);
    ReportPrinting::Options options;
    options.showPrintDialog = showPrintDialog;
    options.printerIndex = printerIndex;
    options.copies = copies;
    options.parent = QApplication::activeWindow();
    windows().print(*prepared, options);
}

void TFastReportGenerator::previewReport(TDataSet &dataSet, const QString &reportName, TGConfigurationContainer &body,
                                         QTableView *grid, bool onlySelected,
                                         const TGConfigurationContainer *variables)
{
    windows().preview(prepareReport(dataSet, reportName, body, grid, onlySelected, variables));
}

bool TFastReportGenerator::exportReportToPDF(const QString &fileName, TDataSet &dataSet, const QString &reportName,
                                             TGConfigurationContainer &body, QTableView *grid, bool onlySelected,
                                             const TGConfigurationContainer *variables)
{
    const auto prepared = prepareReport(dataSet, reportName, body, grid, onlySelected, variables);
    // Asked only after preparation succeeded, so a report that fails never bothers the user about
    // replacing a file.
    if (!ReportExportQuestions::mayWrite(fileName))
        return false;
    // Without a function set, the file is written directly.
    return windows().exportPdf ? windows().exportPdf(*prepared, fileName)
                               : ReportPdfExport::exportToFile(*prepared, fileName);
}

bool TFastReportGenerator::exportColumnarReportToPDF(const QString &fileName, TDataSet &dataSet,
                                                    const QString &reportName, TGConfigurationContainer &definition,
                                                    QTableView *grid, bool onlySelected,
                                                    const TGConfigurationContainer *variables)
{
    std::unique_ptr<TGConfigurationContainer> copy;
    TGConfigurationContainer *fitted = fittedDefinition(definition, copy);
    if (!fitted)
        return false;
    // Declared outside the block so that the result outlives the builder, which is finished before
    // the question about the file is asked.
    std::shared_ptr<TPreparedReport> prepared;
    {
            TTab_FastReport_Generator builder(dataSet, reportName, *fitted, grid, onlySelected, variables, QString(),
                                          false);
        prepared = builder.prepare();
    }
    if (!ReportExportQuestions::mayWrite(fileName))
        return false;
    return windows().exportPdf ? windows().exportPdf(*prepared, fileName)
                               : ReportPdfExport::exportToFile(*prepared, fileName);
}

bool TFastReportGenerator::designColumnarReport(TDataSet &dataSet, const QString &reportName,
                                                TGConfigurationContainer &definition, QTableView *grid,
                                                bool onlySelected, bool fieldRights, const TGConfigurationContainer *,
                                                bool canSave, TSavedCallback)
{
    TTabReport_Editor_Form editor(QApplication::activeWindow(), this, &dataSet, grid, reportName, definition,
                                  onlySelected, canSave, fieldRights);
    if (windows().columnarEditor(editor) != QDialog::Accepted)
        return false;
    // One time for both values, so a definition accepted for the first time has equal creation and
    // change times. The creation time is set only when missing; later edits move just the change
    // time.
    const TDateTime now = Now();
    if (definition.currentIndexOf(QStringLiteral("CreateDateTime")) < 0)
        definition.currentSetDateTime(QStringLiteral("CreateDateTime"), now, true);
    definition.currentSetDateTime(QStringLiteral("LastChangeDateTime"), now, true);
    return true;
}

void TFastReportGenerator::printColumnarReport(TDataSet &dataSet, const QString &reportName,
                                               TGConfigurationContainer &definition, QTableView *grid,
                                               bool onlySelected, bool, const TGConfigurationContainer *variables,
                                               const QString &groupingFields, bool printOnlySums,
                                               bool showPrintDialog, int printerIndex, int copies)
{
    // Declared before the builder, which works on it, so that it is destroyed after the builder.
    std::unique_ptr<TGConfigurationContainer> copy;
    TGConfigurationContainer *fitted = fittedDefinition(definition, copy);
    if (!fitted)
        return;
    TTab_FastReport_Generator builder(dataSet, reportName, *fitted, grid, onlySelected, variables, groupingFields,
                                      printOnlySums);
    const auto prepared = builder.prepare();
    ReportPrinting::Options options;
    options.showPrintDialog = showPrintDialog;
    options.printerIndex = printerIndex;
    options.copies = copies;
    options.parent = QApplication::activeWindow();
    windows().print(*prepared, options);
}

void TFastReportGenerator::previewColumnarReport(TDataSet &dataSet, const QString &reportName,
                                                 TGConfigurationContainer &definition, QTableView *grid,
                                                 bool onlySelected, bool, const TGConfigurationContainer *variables,
                                                 const QString &groupingFields, bool printOnlySums)
{
    // Holds the adjusted definition, if one is needed, until the builder is done; a cancelled
    // question opens no preview.
    std::unique_ptr<TGConfigurationContainer> copy;
    TGConfigurationContainer *fitted = fittedDefinition(definition, copy);
    if (!fitted)
        return;
    TTab_FastReport_Generator builder(dataSet, reportName, *fitted, grid, onlySelected, variables, groupingFields,
                                      printOnlySums);
    windows().preview(builder.prepare());
}
