/*
 * Gives the report manager its link to the running program, with a base object whose dialogs and
 * questions answer no, nothing or cancelled. Code asks instance() whenever it needs something, so
 * an installed object takes over from the next call on. The base still does some real work: it
 * passes on the browser services' restrictions and field titles, reads a command-line switch and
 * writes log records through the current session. askFreeTitle and showFailure are not virtual;
 * they hold a fixed flow and reach the user through the virtual calls, so an installed object
 * changes the windows but not the rules.
 */
#include "ReportManagerServices.h"

#include "EventLog.h"
#include "ReportManagerNames.h"
#include "ProgramSwitches.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TGException.h"
#include "TReportSession.h"

namespace {
// Not owned: the installer must keep the object alive until another one, or null, is installed.
TReportManagerServices *g_installed = nullptr;
}

TReportManagerServices &TReportManagerServices::instance()
{
    static TReportManagerServices base;
    return g_installed ? *g_installed : base;
}

TReportManagerServices *TReportManagerServices::install(TReportManagerServices *services)
{
    // Null when the base was in use, so handing the answer back to install() restores exactly the
    // earlier state.
    TReportManagerServices *previous = g_installed;
    g_installed = services;
    return previous;
}

bool TReportManagerServices::categoryVisible(int, const QString &) const
{
    return false;
}

bool TReportManagerServices::reportVisible(int, const QString &, const QString &) const
{
    return false;
}

std::shared_ptr<const TRestrictedTables> TReportManagerServices::restrictedTables() const
{
    return TBrowserServices::instance().restrictedTables();
}

void TReportManagerServices::labelFields(TDataSet &dataSet) const
{
    const TDBStructure *structure = TBrowserServices::instance().structure();
    // Without a structure definition the fields keep the labels they have, as does a field whose
    // title is empty.
    if (!structure)
        return;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *field = dataSet.field(i);
        const QString title = structure->getFieldTitleOfField(field);
        if (!title.isEmpty())
            field->setDisplayLabel(title);
    }
}

bool TReportManagerServices::fastRM() const
{
    return ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("FastRM"));
}

bool TReportManagerServices::confirm(const QString &)
{
    return false;
}

bool TReportManagerServices::inputText(const QString &, const QString &, int, QString &)
{
    return false;
}

void TReportManagerServices::errorBox(const QString &) {}

bool TReportManagerServices::askFreeTitle(const QString &caption, const QString &prompt, QString &title,
                                          QString &name, const QString &emptyMessage,
                                          const std::function<QString(const QString &name)> &taken,
                                          const QString &keptName)
{
    // Ends only by cancelling, by meeting keptName or by a free name. The title is passed by
    // reference, so after a refusal the next round starts from the text last entered.
    for (;;) {
        if (!inputText(caption, prompt, 40, title))
            return false;
        name = reportManagerTitleToName(title);
        // Tested before taken(), which could otherwise report a renamed item's own present name as
        // a conflict.
        if (!keptName.isEmpty() && name == keptName)
            return false;
        if (name.isEmpty()) {
            errorBox(emptyMessage);
            continue;
        }
        const QString takenMessage = taken(name);
        if (takenMessage.isEmpty())
            return true;
        errorBox(takenMessage + u'\r' + QStringLiteral("Zadejte jiný název."));
    }
}

void TReportManagerServices::showException(const QString &) {}

void TReportManagerServices::showCancelled(const QString &) {}

void TReportManagerServices::showFailure(const TGException &e)
{
    if (cancelledByUser(e))
        showCancelled(e.message());
    else
        showException(e.message());
}

bool TReportManagerServices::editProperties(TReportCategory *, TReport *, TGConfigurationContainer *)
{
    return false;
}

bool TReportManagerServices::editCategorySQL(TReportCategory &, const TGConfigurationContainer *)
{
    return false;
}

bool TReportManagerServices::editFavouriteProperties(TFavouriteReport &)
{
    return false;
}

void TReportManagerServices::addRecordToLog(const QString &description, const QString &comment)
{
    TReportSession &s = TReportSession::current();
    DB_AddRecordToLog(&s.connection(), s.applicationID(), s.userName(), description, kReportManagerLogCategory,
                      comment);
}

QStringList TReportManagerServices::chooseImportFiles(const QString &)
{
    return {};
}

QString TReportManagerServices::chooseFolder(const QString &)
{
    return {};
}

bool TReportManagerServices::choosePrinter(int &)
{
    return false;
}

void TReportManagerServices::runExport(TDataSet &, const TGConfigurationContainer &) {}

bool TReportManagerServices::editExportDefinition(TDataSet &, const QString &, TGConfigurationContainer &, bool)
{
    return false;
}
