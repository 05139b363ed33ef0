/*
 * Picks the application host: the installed one if there is one, else a shared default that needs
 * the data module; the base class adds plain defaults for menu rights and the script list.
 */
#include "TDBAppHost.h"

#include "GMessags.h"
#include "TDataModuleAppHost.h"
#include "TGConfigurationContainer.h"
#include "TAbstractDataModule.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace {

TDBAppHost *installedHost = nullptr;

void showAll(const QList<QAction *> &actions)
{
    for (QAction *a : actions) {
        a->setVisible(true);
        if (QMenu *m = a->menu())
            showAll(m->actions());
    }
}

} // namespace

TDBAppHost::~TDBAppHost()
{
    // A host that has been replaced must not clear its successor.
    if (installedHost == this)
        installedHost = nullptr;
}

TDBAppHost *TDBAppHost::instance()
{
    if (installedHost)
        return installedHost;
    // The result is null while there is neither an installed host nor a data module, so callers
    // must check it.
    if (!AbstractDataModule)
        return nullptr;
    static TDataModuleAppHost dataModuleHost;
    return &dataModuleHost;
}

void TDBAppHost::install(TDBAppHost *host) { installedHost = host; }

void TDBAppHost::applyMenuRights(QWidget *menuRoot)
{
    // Without security every item is allowed.
    if (menuRoot)
        showAll(menuRoot->actions());
}

std::unique_ptr<TGConfigurationContainer> TDBAppHost::userScriptList()
{
    return TGConfigurationContainer::Create();
}

TDBAppDialogs &dbAppDialogs()
{
    static TDBAppDialogs dialogs;
    return dialogs;
}

void showFunctionNotAvailable() { ErrorMsg(QStringLiteral("Tato funkce není v této instalaci programu k dispozici.")); }
