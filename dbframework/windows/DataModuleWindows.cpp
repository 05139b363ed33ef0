// A program that links the framework's windows has the data module ask in
// them: the database file chosen in a file dialog, text files shown in the
// string-list viewer, the processed firm edited in its dialog, the
// restructuring's questions and progress in windows and the login in its
// dialogs. Installed before main() runs; nothing calls this unit, so the
// library's link option (kvorix_installs_windows) makes every program and
// library that links the windows link it too.

#include "DBSecurityWidgets.h"
#include "GSysUtil.h"
#include "QorProcessedFirmForm.h"
#include "TAbstractDataModule.h"
#include "TRestructuringDialogs.h"
#include "TStringListViewerForm.h"

#include <QFileDialog>

namespace {

std::optional<QString> chooseDatabaseFile(const QString &proposed, bool forCreating)
{
    const QString filter = QStringLiteral("Soubory databáze (*.db)");
    const QString chosen = forCreating
        ? QFileDialog::getSaveFileName(referenceFormFor(nullptr), QString(), proposed, filter)
        : QFileDialog::getOpenFileName(referenceFormFor(nullptr), QString(), proposed, filter, nullptr,
                                       QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

bool installDataModuleWindows()
{
    TDataModuleDialogs &d = dataModuleDialogs();
    d.databaseFile = chooseDatabaseFile;
    d.stringListViewer = [](const QString &caption, const QStringList &lines) {
        ShowStringListViewer(caption, lines, true, false);
    };
    d.processedFirmDialog = [](TProcessedFirm &firm) { return editProcessedFirm(firm, referenceFormFor(nullptr)); };
    static TRestructuringDialogs restructuringWindows;
    d.restructuringUI = &restructuringWindows;
    setDefaultLoginPrompts(windowLoginPrompts());
    return true;
}

} // namespace

extern "C" const bool kvorixDataModuleWindowsInstalled = installDataModuleWindows();
