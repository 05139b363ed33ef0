// The favourites page of the report-manager window: the user's favourite
// lists, the favourites of the current list by category, printing one, a
// category's or a whole list with one print dialog, and adding the current
// report with the current choices to a list.
#include "TAbstractReportManagerDialogForm.h"

#include "DatabaseCollation.h"
#include "FavouriteLists.h"
#include "GSysUtil.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TFavouriteReport.h"
#include "TOrderAndGroupingSettings.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"
#include "ThenAlways.h"

#include <QComboBox>
#include <QTreeWidget>

using SystemTableNames::SYS_RMFR;
namespace Rows = ReportManagerRows;

namespace {

// A favourite node carries this kind mark beside its pointer, while category nodes get none. Both
// sorts of node keep an untyped pointer under Qt::UserRole, a TReportCategory on the roots and a
// TFavouriteReport on their children, so the pointer must be cast back by what the node is.
constexpr int kFavouriteKindRole = Qt::UserRole + 1;
constexpr int kFavouriteItemKind = 2;

QString listComment(const QString &list)
{
    return QStringLiteral("Rodičovský seznam oblíbených sestav") + QStringLiteral(": ") + list;
}

} // namespace

// The combo's text is the one source for the list on show. It is empty when nothing is selected,
// and callers take that as "no list".
QString TAbstractReportManagerDialogForm::currentFavouriteList() const
{
    return DBLookupComboBoxCurrentFavoriteList->currentText();
}

// Refills both combos from the lists that exist now and selects the names kept in the settings,
// dropping whatever was selected before. A caller that wants to keep an unsaved selection must
// read it first, as chooseCurrentList does.
void TAbstractReportManagerDialogForm::fillFavouriteListCombos()
{
    const QStringList names = m_lists->names();
    const QString current = settings().currentGetStringDefault(QStringLiteral("CurrFavouriteList"), QString());
    const QString target = settings().currentGetStringDefault(QStringLiteral("FavouriteListForReportsAdding"), QString());
    for (QComboBox *combo : {DBLookupComboBoxCurrentFavoriteList, DBLookupComboBoxFavoriteReports}) {
        combo->clear();
        combo->addItems(names);
    }
    // A kept name that is no longer among the lists gives index -1, which leaves the combo without
    // a selection instead of pointing at another list.
    DBLookupComboBoxCurrentFavoriteList->setCurrentIndex(names.indexOf(current));
    DBLookupComboBoxFavoriteReports->setCurrentIndex(names.indexOf(target));
}

// Makes a list current after the set of lists has changed: refills the combos, selects the name,
// then runs the click handler so that the choice is stored and the tree reloaded as if the user
// had picked it. A name that isn't found ends as no selection and an empty tree.
void TAbstractReportManagerDialogForm::chooseCurrentList(const QString &name)
{
    // Read before the refill, which would replace the target list on screen with the one from the
    // settings.
    const QString target = DBLookupComboBoxFavoriteReports->currentText();
    fillFavouriteListCombos();
    DBLookupComboBoxCurrentFavoriteList->setCurrentIndex(DBLookupComboBoxCurrentFavoriteList->findText(name));
    DBLookupComboBoxFavoriteReports->setCurrentIndex(DBLookupComboBoxFavoriteReports->findText(target));
    DBLookupComboBoxCurrentFavoriteListClick();
}

void TAbstractReportManagerDialogForm::DBLookupComboBoxCurrentFavoriteListClick()
{
    const QString name = currentFavouriteList();
    // Stored before loading, so the choice is remembered even if loading the list throws.
    settings().currentSetStringDefault(QStringLiteral("CurrFavouriteList"), name, QString());
    loadFavouriteList(name);
}

void TAbstractReportManagerDialogForm::DBLookupComboBoxFavoriteReportsClick()
{
    // Only the setting changes here. The target list decides where new favourites go, not what the
    // tree shows, so nothing is reloaded.
    settings().currentSetStringDefault(QStringLiteral("FavouriteListForReportsAdding"),
                                       DBLookupComboBoxFavoriteReports->currentText(), QString());
}

// The tree owns its favourites through raw pointers that Qt doesn't free, so they are deleted here
// before the nodes go. Categories are only referred to and must not be deleted.
void TAbstractReportManagerDialogForm::clearFavouriteTree()
{
    TWaitCursor wait;
    TreeViewFavouriteList->setUpdatesEnabled(false);
    // Deselecting first keeps the current item from being a node whose favourite has already been
    // freed.
    TreeViewFavouriteList->setCurrentItem(nullptr);
    for (QTreeWidgetItem *node : favouriteNodes())
        delete favouriteOf(node);
    TreeViewFavouriteList->clear();
    TreeViewFavouriteList->setUpdatesEnabled(true);
}

// Collects the favourites in display order, category by category. The result is a list of plain
// node pointers, valid only until the tree is next changed.
QList<QTreeWidgetItem *> TAbstractReportManagerDialogForm::favouriteNodes() const
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < TreeViewFavouriteList->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = TreeViewFavouriteList->topLevelItem(i);
        for (int k = 0; k < root->childCount(); ++k)
            if (favouriteOf(root->child(k)))
                nodes << root->child(k);
    }
    return nodes;
}

// Finds the root by the category's pointer, not its caption, so each category gets a single root.
// Without create the answer is null when there is no such root; with it a new root is added at the
// end of the tree.
QTreeWidgetItem *TAbstractReportManagerDialogForm::favouriteCategoryNode(TReportCategory *category, bool create)
{
    for (int i = 0; i < TreeViewFavouriteList->topLevelItemCount(); ++i)
        if (categoryOf(TreeViewFavouriteList->topLevelItem(i)) == category)
            return TreeViewFavouriteList->topLevelItem(i);
    if (!create)
        return nullptr;
    auto *node = new QTreeWidgetItem(TreeViewFavouriteList, {category->getDisplayCaption(extendedInfo())});
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(category)));
    return node;
}

// Rebuilds the tree from the stored favourites of one list. Rows whose category or report can't be
// found in the manager are skipped but stay in the database. If a row throws, the nodes built so
// far remain, painting and the actions are restored, and the exception goes on to the caller.
void TAbstractReportManagerDialogForm::loadFavouriteList(const QString &listName)
{
    TWaitCursor wait;
    // Without a list (the last one deleted) the tree shows nothing.
    clearFavouriteTree();
    // Must follow clearFavouriteTree, which turns updates back on when it ends.
    TreeViewFavouriteList->setUpdatesEnabled(false);
    try {
        if (!listName.isEmpty()) {
            TReportSession &s = TReportSession::current();
            // A list name alone doesn't identify a list: the rows are also limited to this
            // application, user and manager number. Ordering by category keeps the rows of one
            // category together, which the loop below uses to look each category up once per run
            // of rows.
            auto ds = Rows::open(s.connection(),
                                 QStringLiteral("select * from ") + SYS_RMFR
                                     + QStringLiteral(" where (applicationID = :a) and (UserName = :u) and "
                                                      "(ManagerNumber = :m) and (ListName = :l) order by ")
                                     + nameOrderItem(s.connection(), QStringLiteral("CategoryName")),
                                 {s.applicationID(), s.userName(), m_number, listName},
                                 QStringLiteral("TAbstractReportManagerDialogForm.loadFavouriteList"), SYS_RMFR);
            QTreeWidgetItem *categoryNode = nullptr;
            for (ds->first(); !ds->eof(); ds->next()) {
                const QString categoryName = Rows::text(*ds, QStringLiteral("CategoryName"));
                // For rows of categories A, A, B the first row finds A, the second reuses its
                // node, and the third drops it and looks up B. After a category that isn't found
                // the node stays null, so the next row searches again.
                if (categoryNode && !sameReportManagerName(categoryOf(categoryNode)->categoryName(), categoryName))
                    categoryNode = nullptr;
                if (!categoryNode) {
                    TReportCategory *category = m_manager->findCategoryByName(categoryName);
                    if (!category)
                        continue; // not visible to the user, or gone
                    categoryNode = favouriteCategoryNode(category, true);
                }
                TReport *report = categoryOf(categoryNode)->findReportByName(Rows::text(*ds, QStringLiteral("ReportName")));
                if (!report)
                    continue;
                std::unique_ptr<TFavouriteReport> favourite = TFavouriteReport::LoadFromDataSetRecord(report, *ds);
                auto *node = new QTreeWidgetItem(categoryNode, {favourite->getDisplayCaption()});
                // Ownership passes from the unique_ptr to the tree only once the node exists; from
                // here clearFavouriteTree or the delete action must free the favourite.
                node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(favourite.release())));
                node->setData(0, kFavouriteKindRole, kFavouriteItemKind);
            }
            // Categories whose favourites were all skipped are not shown.
            for (int i = TreeViewFavouriteList->topLevelItemCount() - 1; i >= 0; --i)
                if (TreeViewFavouriteList->topLevelItem(i)->childCount() == 0)
                    delete TreeViewFavouriteList->topLevelItem(i);
            TreeViewFavouriteList->expandAll();
        }
    } catch (...) {
        TreeViewFavouriteList->setUpdatesEnabled(true);
        updateFavouriteActions();
        throw;
    }
    updateTreeIcons(TreeViewFavouriteList);
    TreeViewFavouriteList->setUpdatesEnabled(true);
    updateFavouriteActions();
}

// Has to run after each change of the list, the tree or its current item, since the states are
// computed from all three. Nothing selected counts as neither a favourite nor a category; a
// current item without a parent is a category.
void TAbstractReportManagerDialogForm::updateFavouriteActions()
{
    QTreeWidgetItem *item = TreeViewFavouriteList->currentItem();
    const TFavouriteReport *favourite = favouriteOf(item);
    const TFavouriteActionStates s = favouriteActionStates(
        currentFavouriteList(), TreeViewFavouriteList->topLevelItemCount() > 0, favourite != nullptr,
        favourite && favourite->report() ? favourite->report()->typeCode() : QString(),
        item && !item->parent());
    A_FavouriteList_New->setEnabled(s.listNew);
    A_FavouriteList_Rename->setEnabled(s.listRename);
    A_FavouriteList_Delete->setEnabled(s.listDelete);
    A_FavouriteList_OpenQueries->setEnabled(s.listOpenQueries);
    A_FavouriteList_Print->setEnabled(s.listPrint);
    A_FavouriteReport_Rename->setEnabled(s.rename);
    A_FavouriteReport_Properties->setEnabled(s.properties);
    A_FavouriteReport_Delete->setEnabled(s.remove);
    A_FavouriteReport_OpenQuery->setEnabled(s.openQuery);
    A_FavouriteReport_Preview->setEnabled(s.preview);
    A_FavouriteReport_Print->setEnabled(s.print);
    A_FavouriteReport_PrintCategory->setEnabled(s.printCategory);
    // For some report types the same action exports instead of printing, so its wording follows
    // the selected favourite's type.
    setPrintAction(A_FavouriteReport_Print, s.exportMode, QStringLiteral("Tisk akt. oblíbené sestavy"),
                   QStringLiteral("Export akt. oblíbené sestavy"));
}

// --- lists ---

void TAbstractReportManagerDialogForm::A_FavouriteList_NewExecute()
{
    // An empty name means that no list was created, and the current list stays as it is.
    const QString name = m_lists->createList();
    if (!name.isEmpty())
        chooseCurrentList(name);
}

void TAbstractReportManagerDialogForm::A_FavouriteList_RenameExecute()
{
    const QString old = currentFavouriteList();
    // Must be read before the renaming. With "A" both current and target and renamed to "B",
    // chooseCurrentList looks for the old target "A", finds nothing and deselects it; the flag
    // then lets the target follow to "B".
    const bool wasTarget = DBLookupComboBoxFavoriteReports->currentText() == old;
    const QString name = m_lists->renameList(old);
    if (name.isEmpty())
        return;
    chooseCurrentList(name);
    if (wasTarget)
        DBLookupComboBoxFavoriteReports->setCurrentIndex(DBLookupComboBoxFavoriteReports->findText(name));
}

void TAbstractReportManagerDialogForm::A_FavouriteList_DeleteExecute()
{
    const QString name = currentFavouriteList();
    const bool wasTarget = DBLookupComboBoxFavoriteReports->currentText() == name;
    if (!m_lists->deleteList(name))
        return;
    const QStringList names = m_lists->names();
    // The first remaining list takes over. Deleting "B" from "A", "B", "C" shows "A"; deleting the
    // last list leaves no selection and an empty tree.
    chooseCurrentList(names.isEmpty() ? QString() : names.first());
    if (wasTarget)
        DBLookupComboBoxFavoriteReports->setCurrentIndex(-1);
}

// --- favourites ---

void TAbstractReportManagerDialogForm::A_AddReportToFavoritesExecute()
{
    // Both a current report and a target list are needed before the user is asked for anything; a
    // missing one raises an exception.
    TReport *report = m_manager->currentReport();
    if (!report)
        throw TReportManagerException(QStringLiteral("Není zvolena aktuální sestava!"));
    const QString list = DBLookupComboBoxFavoriteReports->currentText();
    if (list.isEmpty())
        throw TReportManagerException(QStringLiteral("Není zvolen seznam oblíbených sestav!"));
    TReportManagerServices &services = TReportManagerServices::instance();
    // The report's title is the first suggestion. The same variable goes back into each new
    // prompt, so after a refused name the user corrects the trimmed text instead of starting
    // again.
    QString name = report->reportTitle();
    for (;;) {
        if (!services.inputText(QStringLiteral("Vytvoření nové oblíbené sestavy"),
                                QStringLiteral("Název oblíbené sestavy") + u':', TFavouriteReport::kNameLength, name))
            return;
        name = name.trimmed();
        if (name.isEmpty()) {
            services.errorBox(QStringLiteral("Název oblíbené sestavy musí být zadán!"));
            continue;
        }
        // Names need to be unique only within one list of this manager, so the same name may be
        // used in another list.
        if (TFavouriteReport::existsInDatabase(m_number, list, name)) {
            services.errorBox(QStringLiteral("Oblíbená sestava s takovým názvem již v daném seznamu existuje.") + u'\r'
                              + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        break;
    }
    TWaitCursor wait;
    // Gathers the ordering, filter and grouping now selected, so that the favourite holds their
    // contents and not just their names. The manager may lack any of the three, and that part then
    // keeps its defaults.
    TFavouriteChoice choice;
    if (TOrderAndGroupingSettings *order = m_manager->orderSettings()) {
        choice.orderName = order->getCurrentSettingName();
        // The contents are read only for a setting that exists; otherwise the name is kept with an
        // empty ordering. Grouping below follows the same rule.
        if (!choice.orderName.isEmpty() && order->settingExists(choice.orderName))
            order->getOrder(choice.orderName, choice.order);
    }
    if (TBrowserFilter *filter = m_manager->recordFilter()) {
        choice.filterName = filter->GetActualFilterName();
        // Kept with its parameters: the values are put in, and the whole checked
        // again, each time the favourite runs.
        TBrowserFilter::OwnConditionSource source;
        choice.filter = filter->GetFilterCondition(choice.filterName, nullptr, &source);
        choice.filterHoldsOwnCondition = source.holdsOwnCondition;
        choice.filterOwner = source.owner;
    }
    if (TOrderAndGroupingSettings *grouping = m_manager->groupingSettings()) {
        choice.groupingName = grouping->getCurrentSettingName();
        if (!choice.groupingName.isEmpty() && grouping->settingExists(choice.groupingName))
            grouping->getOrder(choice.groupingName, choice.grouping);
    }
    // Print-only-sums is taken over from the category's present state, and the number of copies
    // starts at 1.
    auto favourite = std::make_unique<TFavouriteReport>(name, list, report, choice,
                                                        report->category()->printOnlySums(), 1);
    // Stored before any node is made: if this throws, the tree is unchanged and the unique_ptr
    // frees the favourite.
    favourite->storeToDatabase();
    if (list != currentFavouriteList())
        return;
    // A category without favourites so far has no root yet and gets one at the end; the next load
    // puts it in name order.
    QTreeWidgetItem *categoryNode = favouriteCategoryNode(report->category(), true);
    auto *node = new QTreeWidgetItem(categoryNode, {favourite->getDisplayCaption()});
    node->setData(0, kFavouriteKindRole, kFavouriteItemKind);
    TFavouriteReport *added = favourite.release();
    node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(added)));
    categoryNode->setExpanded(true);
    updateTreeIcons(TreeViewFavouriteList);
    logRecord(QStringLiteral("Přidána sestava: \"%1\" do seznamu oblíbených sestav").arg(added->favouriteReportName()),
              listComment(list));
    updateFavouriteActions();
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_RenameExecute()
{
    QTreeWidgetItem *node = TreeViewFavouriteList->currentItem();
    TFavouriteReport *favourite = favouriteOf(node);
    if (!favourite)
        return;
    // The old label is needed for the log and is gone once the node gets its new caption.
    const QString before = node->text(0);
    if (!favourite->rename())
        return;
    node->setText(0, favourite->getDisplayCaption());
    logRecord(QStringLiteral("Změněn název oblíbené sestavy"),
              listComment(favourite->listName()) + u'\r' + QStringLiteral("Původní název") + QStringLiteral(": ")
                  + before + u'\r' + QStringLiteral("Nový název") + QStringLiteral(": ") + node->text(0));
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_PropertiesExecute()
{
    QTreeWidgetItem *node = TreeViewFavouriteList->currentItem();
    TFavouriteReport *favourite = favouriteOf(node);
    if (!favourite)
        return;
    const QString before = node->text(0);
    if (!favourite->editProperties())
        return;
    // The caption is built anew because the edited properties may show in it; the log records the
    // label before and after as the old and new description.
    node->setText(0, favourite->getDisplayCaption());
    logRecord(QStringLiteral("Změněny vlastnosti oblíbené sestavy") + QStringLiteral(": ")
                  + favourite->favouriteReportName(),
              listComment(favourite->listName()) + u'\r' + QStringLiteral("Původní popis") + QStringLiteral(": ")
                  + before + u'\r' + QStringLiteral("Nový popis") + QStringLiteral(": ") + node->text(0));
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_DeleteExecute()
{
    QTreeWidgetItem *node = TreeViewFavouriteList->currentItem();
    TFavouriteReport *favourite = favouriteOf(node);
    // The database row goes first. If that doesn't happen, the node and the favourite both stay.
    if (!favourite || !favourite->deleteFromDatabase())
        return;
    // Logged while the favourite still exists, since its name and list are read from it.
    logRecord(QStringLiteral("Zrušena oblíbená sestava") + QStringLiteral(": ") + favourite->favouriteReportName(),
              listComment(favourite->listName()));
    // The parent is taken before the node is deleted. The node goes before its favourite, so no
    // item in the tree ever points at a freed object, and a category left empty is removed just as
    // loading would leave it out.
    QTreeWidgetItem *parent = node->parent();
    delete node;
    delete favourite;
    if (parent && parent->childCount() == 0)
        delete parent;
    updateFavouriteActions();
}

void TAbstractReportManagerDialogForm::runFavourite(TFavouriteReport &favourite, const TFavouriteAction &action)
{
    // The dialog's report variables, then the favourite's own over them.
    TGConfigurationContainer variables;
    // The order decides which value wins. The container is new for each favourite, so variables of
    // one never reach the next in a batch.
    setReportVariables(variables);
    favourite.setReportVariables(variables);
    action(favourite, variables);
}

void TAbstractReportManagerDialogForm::onCurrentFavourite(const TFavouriteAction &action)
{
    TFavouriteReport *favourite = favouriteOf(TreeViewFavouriteList->currentItem());
    if (!favourite)
        return;
    runFavourite(*favourite, action);
    updateTreeIcons(TreeViewFavouriteList);
}

// Runs the action on the favourites one after another and skips nodes that hold none. An exception
// from one ends the loop, so those after it aren't run. The action must not delete nodes, because
// the list holds plain pointers to them.
void TAbstractReportManagerDialogForm::onFavourites(const QList<QTreeWidgetItem *> &nodes,
                                                    const TFavouriteAction &action)
{
    TWaitCursor wait;
    thenAlways(
        [&] {
            for (QTreeWidgetItem *node : nodes) {
                TFavouriteReport *favourite = favouriteOf(node);
                if (favourite)
                    runFavourite(*favourite, action);
            }
        },
        [this] { updateTreeIcons(TreeViewFavouriteList); });
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_OpenQueryExecute()
{
    onCurrentFavourite([](TFavouriteReport &favourite, const TGConfigurationContainer &variables) {
        favourite.prepareQuery(variables);
    });
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_PreviewExecute()
{
    onCurrentFavourite([](TFavouriteReport &favourite, const TGConfigurationContainer &variables) {
        favourite.preview(variables);
    });
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_PrintExecute()
{
    onCurrentFavourite([](TFavouriteReport &favourite, const TGConfigurationContainer &variables) {
        // A single print passes true with printer index 0 and one copy, whereas printFavourites
        // passes false with the chosen printer and the copies kept in the favourite.
        favourite.print(variables, true, 0, 1);
    });
}

void TAbstractReportManagerDialogForm::printFavourites(const QList<QTreeWidgetItem *> &nodes)
{
    // The printer is asked for once, before the loop, and cancelling prints nothing. Favourites
    // with 1 and 3 copies then both go to that printer with their own numbers.
    int printerIndex = -1;
    if (!TReportManagerServices::instance().choosePrinter(printerIndex))
        return;
    onFavourites(nodes, [printerIndex](TFavouriteReport &favourite, const TGConfigurationContainer &variables) {
        favourite.print(variables, false, printerIndex, favourite.numberOfCopies());
    });
}

void TAbstractReportManagerDialogForm::A_FavouriteReport_PrintCategoryExecute()
{
    QTreeWidgetItem *node = TreeViewFavouriteList->currentItem();
    // Works only on a category root, the same test that updateFavouriteActions uses; a selected
    // favourite has a parent and is ignored.
    if (!node || node->parent())
        return;
    QList<QTreeWidgetItem *> nodes;
    for (int k = 0; k < node->childCount(); ++k)
        nodes << node->child(k);
    printFavourites(nodes);
}

void TAbstractReportManagerDialogForm::A_FavouriteList_PrintExecute()
{
    // With an empty tree the user isn't asked for a printer.
    if (TreeViewFavouriteList->topLevelItemCount() > 0)
        printFavourites(favouriteNodes());
}

void TAbstractReportManagerDialogForm::A_FavouriteList_OpenQueriesExecute()
{
    // Prepares the query of each favourite in the list, whatever is selected, with variables built
    // separately for each.
    onFavourites(favouriteNodes(), [](TFavouriteReport &favourite, const TGConfigurationContainer &variables) {
        favourite.prepareQuery(variables);
    });
}
