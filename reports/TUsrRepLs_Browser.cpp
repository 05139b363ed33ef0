/*
 * Finds saved reports in the SYS_RPT table by browser class and name, restores their definitions
 * into a container and hands them to a report generator for preview, print or PDF export. Rows are
 * read through one query builder, which adds what the session's user may see to the conditions. A
 * loaded report goes through a fixed order: load, decide by type code, bring an old columnar
 * container to the present layout, then take its ReportSetting element for the generator. The same
 * definitions can be written to a file and read back, and three script procedures run the same
 * path for a data set given by the script.
 */
#include "TUsrRepLs_Browser.h"

#include "DBSQLUtils.h"
#include "GSysUtil.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TFastReportGenerator.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"
#include "TScriptCall.h"
#include "TScriptUnit.h"
#include "TTab_FastReport_Generator.h"
#include "ReportPdfExport.h"
#include "TReportPreviewForm.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <mutex>

namespace {

// The context is fixed here because free functions and lambdas have no class of their own to
// supply it; the texts are looked up under the browser's name.
QString trUserReports(const char *text)
{
    return QCoreApplication::translate("TUsrRepLs_Browser", text);
}

// Ties the wait cursor to a scope, so it is also ended when opening or reading a query raises.
struct WaitCursor {
    WaitCursor() { beginWaitCursor(); }
    ~WaitCursor() { endWaitCursor(); }
};

// The one-character owner name, U+00A4, under which reports are looked up when the session's
// security type is not 2. It has to equal the UserName stored in the rows.
QString implicitUser()
{
    return QString(QChar(0x00A4));
}

// A query over SYS_RPT with its values bound.
std::unique_ptr<TDataSet> rptQuery(const QString &columns, const QString &browserClassName, const QString &extra,
                                   QVariantList values)
{
    // The query comes back unopened and runs on the session's connection. The columns and extra go
    // into the SQL as they stand; only the values are bound, so a caller passes a value as :e0,
    // :e1 and so on.
    TReportSession &session = TReportSession::current();
    QVariantList all{session.applicationID(), browserClassName};
    QVariantList visibility;
    QStringList conditions{QStringLiteral("applicationID = :p0"), QStringLiteral("BrowserClassName = :p1")};
    const QString visible = TUsrRepLs_Browser::visibilityCondition(visibility);
    // p0 and p1 are taken, so numbering goes on from 2. For an ordinary user under security type
    // 2, :v0 becomes :p2, n grows to 3 and the :e0 of extra becomes :p3. An administrator has no
    // visibility values, so there :e0 becomes :p2.
    int n = 2;
    QString renumbered = visible;
    for (int i = 0; i < visibility.size(); ++i)
        renumbered.replace(QStringLiteral(":v%1").arg(i), QStringLiteral(":p%1").arg(n + i));
    // Values must be appended in the order the names are numbered, because the loop at the end
    // binds all[i] to the parameter p followed by i.
    all += visibility;
    n += int(visibility.size());
    conditions << renumbered;
    QString more = extra;
    for (int i = 0; i < values.size(); ++i)
        more.replace(QStringLiteral(":e%1").arg(i), QStringLiteral(":p%1").arg(n + i));
    all += values;
    // Entries of this list can be empty strings: the visibility of an administrator, and extra
    // when the caller has no further condition.
    conditions << more;
    auto query = std::make_unique<TDataSet>(&session.connection());
    query->setReadOnly(true);
    query->setSQLLines({QStringLiteral("SELECT ") + columns, QStringLiteral("FROM ") + SystemTableNames::SYS_RPT,
                        QStringLiteral("WHERE ") + joinSQLConditions(conditions)});
    for (int i = 0; i < all.size(); ++i)
        query->parameters().paramByName(QStringLiteral("p%1").arg(i)).setValue(all.at(i));
    return query;
}

} // namespace

// Gives the condition on the owner and fills the values for its :v placeholders; the caller
// renames them to fit its own query. Whatever values held before is dropped. There are three
// outcomes: the shared owner name when the security type is not 2, own or public reports for an
// ordinary user, and an empty text, meaning no restriction, for an administrator.
QString TUsrRepLs_Browser::visibilityCondition(QVariantList &values)
{
    const TReportSession &session = TReportSession::current();
    values.clear();
    if (session.securityType() != 2) {
        values << implicitUser();
        return QStringLiteral("UserName = :v0");
    }
    if (!session.isAdministrator()) {
        values << session.userName();
        return QStringLiteral("(UserName = :v0) OR (GPublic = 1)");
    }
    return QString();
}

// Appends to names without clearing it. There is one entry per visible row, so a name used by two
// owners appears twice.
void TUsrRepLs_Browser::getReportNames(const QString &browserClassName, QStringList &names, bool designedOnly)
{
    WaitCursor wait;
    auto query = rptQuery(QStringLiteral("ReportName"), browserClassName,
                          designedOnly ? QStringLiteral("TypeCode = :e0") : QString(),
                          designedOnly ? QVariantList{QStringLiteral("DESIGNED")} : QVariantList{});
    query->open();
    for (query->first(); !query->eof(); query->next())
        names << query->fieldByName(QStringLiteral("ReportName")).asString().trimmed();
}

// Fills the container and the type code from the best matching row, and raises when no visible row
// has the name. The container is left in its stored layout; an old columnar one still has to go
// through convertOldColumnarReport.
void TUsrRepLs_Browser::loadReport(const QString &browserClassName, const QString &reportName,
                                   TGConfigurationContainer &container, QString &typeCode)
{
    auto query = rptQuery(QStringLiteral("UserName, ReportCCF, TypeCode"), browserClassName,
                          QStringLiteral("ReportName = :e0"), {reportName});
    query->open();
    // The user's own report comes before another user's public one.
    const QString user = TReportSession::current().userName();
    bool found = false;
    // The first row is taken provisionally, later rows of other users are skipped, and an own row
    // replaces it and ends the search. With rows public A, public B, own: A is loaded, B is
    // skipped, own is loaded over A.
    for (query->first(); !query->eof(); query->next()) {
        const bool own = query->fieldByName(QStringLiteral("UserName")).asString().trimmed() == user;
        if (found && !own)
            continue;
        // An empty definition must clear the container, otherwise the content of a row loaded
        // earlier in this loop would remain under the new type code.
        const TField &blob = query->fieldByName(QStringLiteral("ReportCCF"));
        if (blob.isNull() || blob.asBytes().isEmpty())
            container.currentClear();
        else
            container.loadFromBytes(blob.asBytes());
        typeCode = query->fieldByName(QStringLiteral("TypeCode")).asString().trimmed();
        found = true;
        if (own)
            break;
    }
    if (!found)
        throw TGException(trUserReports("Sestava: '%1' nebyla nalezena!").arg(reportName));
}

// The old layout is an unsorted container with the settings directly at its root. Afterwards the
// root is sorted and holds ReportTypeCode and ReportSetting, so an old root item X is found as
// ReportSetting/X. The unsorted flag is what marks the old layout, and it is cleared here, so a
// second call returns at once.
void TUsrRepLs_Browser::convertOldColumnarReport(TGConfigurationContainer &container)
{
    if (!container.IsUnSortedContainer())
        return;
    // The settings are parked in a copy first, because the container itself is emptied and its
    // flag changed before it can take them back one level lower.
    auto saved = TGConfigurationContainer::Create();
    saved->setIsUnSortedContainer(true);
    container.currentCopyTo(*saved, true);
    container.currentClear();
    container.setIsUnSortedContainer(false);
    // The settings stay unsorted one level down; only the root changes its kind.
    auto setting = TGConfigurationContainer::Create();
    setting->setIsUnSortedContainer(true);
    saved->currentCopyTo(*setting, true);
    container.currentAddItem(QStringLiteral("ReportSetting"), std::move(setting));
    container.currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("COLUMNAL"), true);
}

// An empty type code counts as columnar; any code other than the two known ones raises.
bool TUsrRepLs_Browser::isColumnar(const QString &typeCode)
{
    if (typeCode.isEmpty() || typeCode == QLatin1String("COLUMNAL"))
        return true;
    if (typeCode == QLatin1String("DESIGNED"))
        return false;
    throw TGException(trUserReports("Nelze rozeznat typ sestavy !"));
}

namespace {

// Returns the element inside the container, so the reference is valid only while the container
// lives. A missing element is created empty, and the generator then gets an empty definition
// instead of an error.
TGConfigurationContainer &reportSetting(TGConfigurationContainer &container, bool columnar)
{
    TGConfigurationContainer *setting = container.currentFindElement(QStringLiteral("ReportSetting"));
    if (!setting) {
        auto created = TGConfigurationContainer::Create();
        created->setIsUnSortedContainer(columnar);
        container.currentAddItem(QStringLiteral("ReportSetting"), std::move(created));
        // Looked up again because ownership of the new element has moved to the container.
        setting = container.currentFindElement(QStringLiteral("ReportSetting"));
    }
    return *setting;
}

} // namespace

// Raises before a generator is made when the report is not found or its type is unknown.
void TUsrRepLs_Browser::previewReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                                      QTableView *grid, bool onlySelected, const TReportGeneratorClass &generatorClass,
                                      const TGConfigurationContainer *variables)
{
    TGConfigurationContainer container;
    QString typeCode;
    loadReport(browserClassName, reportName, container, typeCode);
    const bool columnar = isColumnar(typeCode);
    auto generator = generatorClass();
    if (columnar) {
        // Must come before reportSetting: in an old container that would find no ReportSetting,
        // add an empty one beside the settings and pass that on.
        convertOldColumnarReport(container);
        generator->previewColumnarReport(dataSet, reportName, reportSetting(container, true), grid, onlySelected, true,
                                         variables, QString(), false);
    } else {
        generator->previewReport(dataSet, reportName, reportSetting(container, false), grid, onlySelected, variables);
    }
}

// Takes the same steps as previewReport, with the dialog, printer and copies passed through to the
// generator.
void TUsrRepLs_Browser::printReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                                    QTableView *grid, bool onlySelected, const TReportGeneratorClass &generatorClass,
                                    const TGConfigurationContainer *variables, bool showPrintDialog,
                                    int printerIndex, int copies)
{
    TGConfigurationContainer container;
    QString typeCode;
    loadReport(browserClassName, reportName, container, typeCode);
    const bool columnar = isColumnar(typeCode);
    auto generator = generatorClass();
    if (columnar) {
        convertOldColumnarReport(container);
        generator->printColumnarReport(dataSet, reportName, reportSetting(container, true), grid, onlySelected, true,
                                       variables, QString(), false, showPrintDialog, printerIndex, copies);
    } else {
        generator->printReport(dataSet, reportName, reportSetting(container, false), grid, onlySelected, variables,
                               showPrintDialog, printerIndex, copies);
    }
}

// The caller's container may be converted to the present layout in place, but the browser class
// and the public flag go only into the copy that is written.
void TUsrRepLs_Browser::saveReportToFile(const QString &fileName, TGConfigurationContainer &container,
                                         const QString &browserClassName, int publicFlag)
{
    if (!container.IsUnSortedContainer()) {
        const QString type = container.currentGetStringDefault(QStringLiteral("ReportTypeCode"), QString());
        if (type.isEmpty() || type == QLatin1String("COLUMNAL"))
            convertOldColumnarReport(container);
    } else {
        convertOldColumnarReport(container);
    }
    TGConfigurationContainer copy;
    container.currentCopyTo(copy, true);
    copy.currentSetString(QStringLiteral("BrowserClassName"), browserClassName, true);
    copy.currentSetIntegerDefault(QStringLiteral("GPublic"), publicFlag, 0);
    copy.saveToFile(fileName);
}

// Reads what saveReportToFile writes. Unlike isColumnar, it does not accept an empty type code.
// The container and the type code are already filled when a check raises, so a caller must not use
// them after an exception; publicFlag is set only once both checks have passed.
void TUsrRepLs_Browser::loadReportFromFile(const QString &fileName, const QString &browserClassName,
                                           TGConfigurationContainer &container, QString &typeCode, int &publicFlag)
{
    container.loadFromFile(fileName);
    typeCode = container.currentGetStringDefault(QStringLiteral("ReportTypeCode"), QString());
    if (typeCode != QLatin1String("DESIGNED") && typeCode != QLatin1String("COLUMNAL"))
        throw TGException(trUserReports("Nelze rozeznat typ sestavy !"));
    if (container.currentGetStringDefault(QStringLiteral("BrowserClassName"), QString()) != browserClassName)
        throw TGException(trUserReports("Sestava nepatří k této kategorii dat !"));
    publicFlag = container.currentGetIntegerDefault(QStringLiteral("GPublic"), 0);
    // These two items describe the file, not the report, and are removed so that the container
    // holds the definition as it was before saving.
    container.currentDeleteItem(QStringLiteral("BrowserClassName"));
    container.currentDeleteItem(QStringLiteral("GPublic"));
}

void TReportingUtilsRTTIModule::registerProcedures()
{
    // Repeated calls register nothing more. If the registration raises, the flag stays unset and
    // the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] {
        TScriptUnit &u = TScriptUnit::global();
        const QString category = QStringLiteral("G Reporting utils");
        // The named report on the current record of the data set, by its type.
        const auto run = [](TScriptCall &c, auto designed, auto columnar) {
            // Arguments count from 0, and 1 to 3 mean the same in all three procedures: browser
            // class, report name, data set. A missing data set raises before the report is
            // queried.
            TDataSet *dataSet = c.object<TDataSet>(3);
            if (!dataSet)
                throw TGException(trUserReports("Sestavě nebyla předána data."));
            const QString reportName = c.asString(2);
            TGConfigurationContainer container;
            QString typeCode;
            TUsrRepLs_Browser::loadReport(c.asString(1), reportName, container, typeCode);
            TFastReportGenerator generator;
            // Exactly one of the two callbacks runs, with a generator and a container that live
            // only until this call returns.
            if (TUsrRepLs_Browser::isColumnar(typeCode)) {
                TUsrRepLs_Browser::convertOldColumnarReport(container);
                columnar(generator, *dataSet, reportName, reportSetting(container, true));
            } else {
                designed(generator, *dataSet, reportName, reportSetting(container, false));
            }
            return TScriptValue();
        };
        u.addFunction(
            QStringLiteral("procedure PrintFormReport(connection: TADOConnection; browserClassName: string; "
                           "reportName: string; mainDataSet: TDataSet; showPrintDialog: Boolean = True; "
                           "printerIndex: Integer = 0; copies: Integer = 1)"),
            [run](TScriptCall &c) {
                // The callbacks below may capture these by reference because run calls them before
                // it returns. The registered function outlives this block, so it holds run itself
                // by value.
                const bool dialog = c.asBoolean(4);
                const int printer = c.asInteger(5), copies = c.asInteger(6);
                return run(
                    c,
                    [&](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.printReport(ds, n, body, nullptr, true, nullptr, dialog, printer, copies);
                    },
                    [&](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.printColumnarReport(ds, n, body, nullptr, true, true, nullptr, QString(), false, dialog,
                                              printer, copies);
                    });
            },
            category, QStringLiteral("Prints form report."));
        u.addFunction(
            QStringLiteral("procedure PreviewFormReport(connection: TADOConnection; browserClassName: string; "
                           "reportName: string; mainDataSet: TDataSet)"),
            [run](TScriptCall &c) {
                return run(
                    c,
                    [](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.previewReport(ds, n, body, nullptr, true, nullptr);
                    },
                    [](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.previewColumnarReport(ds, n, body, nullptr, true, true, nullptr, QString(), false);
                    });
            },
            category, QStringLiteral("Shows report preview."));
        u.addFunction(
            QStringLiteral("procedure ExportFormReportToPDF(connection: TADOConnection; browserClassName: string; "
                           "reportName: string; mainDataSet: TDataSet; destinationFileName: string)"),
            [run](TScriptCall &c) {
                // Argument 4 is the destination here, whereas in PrintFormReport the same position
                // is the print dialog switch.
                const QString file = c.asString(4);
                return run(
                    c,
                    [&](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.exportReportToPDF(file, ds, n, body, nullptr, true, nullptr);
                    },
                    [&](TFastReportGenerator &g, TDataSet &ds, const QString &n, TGConfigurationContainer &body) {
                        g.exportColumnarReportToPDF(file, ds, n, body, nullptr, true, nullptr);
                    });
            },
            category, QStringLiteral("Exports form report to PDF."));
    });
}
