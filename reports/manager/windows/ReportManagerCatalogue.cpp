// The catalogue actions of the report-manager window: new, copy, edit, rename,
// properties, delete, import from and writing to files, with the tree kept in
// step and every change written to the event log. The rules and rows are the
// model's (TReportCategory, TReport, TReportManager).
#include "TAbstractReportManagerDialogForm.h"
#include "TCreatingCategoryOrReportDialogForm.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Bounds the name field of the dialog below: passed to setMaxLength, it makes Qt accept no 41st
// character.
constexpr int kNameLength = 40;

// Names the parent category in the second text of a log record. With a null category the label
// stays and nothing follows the colon, so callers need no check of their own.
QString categoryComment(const TReportCategory *category)
{
    return QStringLiteral("Rodičovská kategorie") + QStringLiteral(": ") + (category ? category->categoryName() : QString());
}

// Ends the running action by exception. Callers use it as a guard: since control does not come
// back, the lines after a check can count on its having passed, without an else branch.
[[noreturn]] void fail(const QString &message)
{
    throw TReportManagerException(message);
}

// Serves getCurrentCategoryTreeNode alone. The method name in the prefix is fixed, so a message
// raised from another method would point to the wrong place.
QString methodError(const QString &reason)
{
    return methodErrorPrefix(QStringLiteral("TAbstractReportManagerDialogForm.getCurrentCategoryTreeNode")) + u' '
           + reason;
}

} // namespace

// --- the dialog of a new category or report ---

TCreatingCategoryOrReportDialogForm::TCreatingCategoryOrReportDialogForm(QWidget *owner, TReportManager &manager)
    : TAbstractForm(owner), m_manager(manager)
{
    setObjectName(QStringLiteral("TCreatingCategoryOrReportDialogForm"));
    setWindowTitle(QStringLiteral("Vytvoření nové sestavy / kategorie"));
    Label1 = new QLabel(QStringLiteral("Název"));
    EditName = new QLineEdit;
    EditName->setObjectName(QStringLiteral("EditName"));
    EditName->setMaxLength(kNameLength);
    RadioButtonNewCategory = new QRadioButton(QStringLiteral("Vytvořit novou kategorii"));
    RadioButtonNewCategory->setObjectName(QStringLiteral("RadioButtonNewCategory"));
    RadioButtonNewReport = new QRadioButton(QStringLiteral("Vložit do kategorie:"));
    RadioButtonNewReport->setObjectName(QStringLiteral("RadioButtonNewReport"));
    // A new report is the preset choice even when no category is current; A_OKExecute then refuses
    // it with a message.
    RadioButtonNewReport->setChecked(true);
    LabelNameOfCategory = new QLabel(manager.currentCategory() ? manager.currentCategory()->categoryTitle() : QString());
    LabelNameOfCategory->setObjectName(QStringLiteral("LabelNameOfCategory"));
    QFont bold = LabelNameOfCategory->font();
    bold.setBold(true);
    LabelNameOfCategory->setFont(bold);
    auto *typeBox = new QGroupBox(QStringLiteral("Typ sestavy"));
    typeBox->setObjectName(QStringLiteral("RadioGroupNewReportType"));
    RadioGroupNewReportType = typeBox;
    // The ids of the group are the type indexes, so checkedId can go straight to
    // TReport::getTypeCode: with three types they are 0, 1 and 2. Qt makes radio buttons exclusive
    // among siblings, and these sit inside the group box, so picking a type does not clear the
    // category/report choice outside it.
    m_types = new QButtonGroup(this);
    auto *types = new QVBoxLayout(typeBox);
    for (int i = 0; i < TReport::getTypeCount(); ++i) {
        auto *b = new QRadioButton(TReport::getTypeTitle(i));
        b->setObjectName(QStringLiteral("RB_") + TReport::getTypeCode(i));
        m_types->addButton(b, i);
        types->addWidget(b);
    }
    // Needs at least one report type, because button(0) is null for an empty group. The preset
    // also gives OK a valid type when the user touches nothing here.
    m_types->button(0)->setChecked(true);
    ButtonOK = new QPushButton(QStringLiteral("&OK"));
    ButtonOK->setObjectName(QStringLiteral("A_OK"));
    ButtonOK->setToolTip(QStringLiteral("Vytvořit novou kategorii/sestavu"));
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"));
    ButtonCancel->setObjectName(QStringLiteral("A_Cancel"));
    ButtonCancel->setToolTip(QStringLiteral("Zavřít formulář bez vytvoření nové kategorie/sestavy"));
    // Has to come after the caption: Qt derives Alt+S from the ampersand, and this call replaces
    // that key with Escape.
    ButtonCancel->setShortcut(Qt::Key_Escape);

    // The widgets were created without a parent. Placing them in the layout of the dialog makes
    // them its children, so they are deleted with it.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(EditName);
    layout->addWidget(RadioButtonNewCategory);
    auto *reportRow = new QHBoxLayout;
    reportRow->addWidget(RadioButtonNewReport);
    reportRow->addWidget(LabelNameOfCategory, 1);
    layout->addLayout(reportRow);
    layout->addWidget(RadioGroupNewReportType);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonCancel);
    layout->addLayout(buttons);

    // One connection is enough: the two buttons exclude each other, so a switch in either
    // direction toggles this one. Nothing has toggled yet at this point, hence the direct
    // updateChoice call that sets the first state.
    connect(RadioButtonNewCategory, &QRadioButton::toggled, this, [this] { updateChoice(); });
    connect(ButtonOK, &QPushButton::clicked, this, [this] { A_OKExecute(); });
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    updateChoice();
}

// The category title and the type box matter for a new report alone, so they are greyed out in the
// other mode. Disabling keeps the checked type, which is there again after switching back.
void TCreatingCategoryOrReportDialogForm::updateChoice()
{
    const bool report = RadioButtonNewReport->isChecked();
    LabelNameOfCategory->setEnabled(report);
    RadioGroupNewReportType->setEnabled(report);
}

bool TCreatingCategoryOrReportDialogForm::newCategory() const
{
    return RadioButtonNewCategory->isChecked();
}

// checkedId gives -1 when no button is checked; the maximum turns that into 0, the first type, so
// the result is not negative and can index the type list.
int TCreatingCategoryOrReportDialogForm::reportTypeIndex() const
{
    return std::max(0, m_types->checkedId());
}

// Both the check in A_OKExecute and the later creation read the name here, so they work with the
// same text: "  Faktury " counts as "Faktury", and blanks alone count as empty.
QString TCreatingCategoryOrReportDialogForm::typedName() const
{
    return EditName->text().trimmed();
}

// Closes the dialog with Accepted once the name has passed. The test for a duplicate looks at the
// loaded objects first and asks the database only when they hold no such name, which covers rows
// that are not loaded. The first failing test decides the message.
void TCreatingCategoryOrReportDialogForm::A_OKExecute()
{
    const QString title = typedName();
    const QString name = TReport::titleToName(title);
    QString error;
    if (newCategory()) {
        if (name.isEmpty())
            error = QStringLiteral("Název kategorie musí být zadán!");
        else if (m_manager.findCategoryByName(name) || m_manager.categoryExistsInDB(name))
            error = QStringLiteral("Kategorie s názvem: \"%1\" již existuje!").arg(title) + u'\r'
                    + QStringLiteral("Zadejte jiný název.");
    } else {
        // A report needs a category to go into, so this is tested before the name; the later
        // branches dereference the pointer and depend on that order.
        TReportCategory *category = m_manager.currentCategory();
        if (!category)
            error = QStringLiteral("Není zvolena aktuální kategorie.\rPro vytvoření nové sestavy je nutno zvolit "
                                   "kategorii.\r\nBez zvolené akt. kategorie je možné vytvořit pouze novou kategorii");
        else if (name.isEmpty())
            error = QStringLiteral("Název sestavy musí být zadán!");
        else if (category->findReportByName(name) || category->reportExistsInDB(name))
            error = QStringLiteral("Sestava s názvem: \"%1\" již v kategorii: \"%2\" existuje!")
                        .arg(title, category->categoryName())
                    + u'\r' + QStringLiteral("Zadejte jiný název.");
    }
    // Returning without accept keeps the dialog open with the typed text, ready to be corrected.
    if (!error.isEmpty()) {
        ErrorMsg(error);
        EditName->setFocus();
        return;
    }
    accept();
}

// --- tree bookkeeping ---

QTreeWidgetItem *TAbstractReportManagerDialogForm::getCurrentCategoryTreeNode() const
{
    // The result is the top-level node the current item belongs to: the item itself for a
    // category, its parent for a report, null when nothing is selected. It throws when tree and
    // manager disagree about the current category, so a new node cannot be hung under the wrong
    // one.
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (!item)
        return nullptr;
    if (TReportCategory *c = categoryOf(item)) {
        if (c != manager().currentCategory())
            fail(methodError(QStringLiteral("Chybně nastavena aktuální kategorie!")));
        return item;
    }
    // The parent is tested for being a category before it is compared. Otherwise a parent without
    // a category and a manager without a current one would both give null and pass as a match.
    if (!reportOf(item) || !categoryOf(item->parent()))
        fail(methodError(QStringLiteral("Nelze určit uzel akt. kategorie!")));
    if (categoryOf(item->parent()) != manager().currentCategory())
        fail(methodError(QStringLiteral("Chybně nastavena aktuální kategorie!")));
    return item->parent();
}

// Looks a node up by the address of its model object. Categories are on the top level and reports
// one level below, so two loops reach them. The pointer is compared and not dereferenced; null
// comes back when no node holds it.
QTreeWidgetItem *TAbstractReportManagerDialogForm::findReportTreeNode(const void *object) const
{
    for (int i = 0; i < TreeViewReports->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = TreeViewReports->topLevelItem(i);
        if (root->data(0, Qt::UserRole).value<void *>() == object)
            return root;
        for (int k = 0; k < root->childCount(); ++k)
            if (root->child(k)->data(0, Qt::UserRole).value<void *>() == object)
                return root->child(k);
    }
    return nullptr;
}

// A category wins when both objects are given; it becomes a top-level node, while a report goes
// under its category. With neither object nothing is created and null is returned. The node keeps
// a bare pointer and does not own the object.
QTreeWidgetItem *TAbstractReportManagerDialogForm::addCategoryOrReportNode(TReportCategory *category, TReport *report,
                                                                            bool select, QTreeWidgetItem *categoryNode)
{
    QTreeWidgetItem *node = nullptr;
    if (category) {
        node = new QTreeWidgetItem(TreeViewReports);
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(category)));
    } else if (report) {
        // A node handed in by the caller saves the search. Without it the category of the report
        // is looked up by address, and if the tree does not show that category, no node is made.
        QTreeWidgetItem *parent = categoryNode ? categoryNode : findReportTreeNode(report->category());
        if (!parent)
            return nullptr;
        node = new QTreeWidgetItem(parent);
        node->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(report)));
    } else {
        return nullptr;
    }
    // Up to here the node holds just the pointer; its caption is filled in from the object behind
    // it.
    recaption(node);
    updateTreeIcons(TreeViewReports);
    if (select)
        TreeViewReports->setCurrentItem(node);
    return node;
}

// --- the actions ---

void TAbstractReportManagerDialogForm::A_NewReportExecute()
{
    // The dialog object outlives its window, so the choices of the user can still be read from it
    // after exec. Anything but Accepted ends the action before an object is created.
    TCreatingCategoryOrReportDialogForm dialog(this, manager());
    if (dialog.exec() != QDialog::Accepted)
        return;
    TReportSession &session = TReportSession::current();
    TGConfigurationContainer variables;
    fillVariables(variables);
    const QString title = dialog.typedName();
    const QString name = TReport::titleToName(title);
    if (dialog.newCategory()) {
        if (!session.customRight(TReportCategory::kEditRight))
            fail(QStringLiteral("Nemáte právo vytvářet nové kategorie!"));
        // The object is created before its statement is edited and is kept only if editSQL returns
        // true. Until then it has neither a tree node nor a log record, so both failure paths can
        // simply delete it.
        TReportCategory *category = TReportCategory::Create(&manager(), false, false, name, title, session.userName(),
                                                            false, nullptr, QString());
        bool stored = false;
        try {
            stored = category->editSQL(&variables, true);
        } catch (...) {
            delete category;
            throw;
        }
        if (!stored) {
            delete category;
            return;
        }
        addCategoryOrReportNode(category, nullptr, true, nullptr);
        logRecord(QStringLiteral("Vytvořena nová kategorie") + QStringLiteral(": ") + category->categoryName());
        return;
    }
    if (!session.customRight(TReport::kEditRight))
        fail(QStringLiteral("Nemáte právo vytvářet nové sestavy!"));
    // The dialog lets no new report through without a current category; the test guards the uses
    // of the pointer below.
    TReportCategory *category = manager().currentCategory();
    if (!category)
        return;
    TReport *report = TReport::Create(manager().reportClass(), category, false, false,
                                      TReport::getTypeCode(dialog.reportTypeIndex()), name, title, session.userName(),
                                      false, true, QString());
    // Unlike a category, a report is stored before its editor opens. A false result from edit
    // further down therefore does not remove it; it just skips the new caption.
    try {
        report->storeToDatabase();
    } catch (...) {
        delete report;
        throw;
    }
    // The current item is still the one selected before the dialog, so its category node becomes
    // the parent. Should that be null, addCategoryOrReportNode searches for the category itself.
    addCategoryOrReportNode(nullptr, report, true, getCurrentCategoryTreeNode());
    logRecord(QStringLiteral("Vytvořena nová sestava") + QStringLiteral(": ") + report->reportName(),
              categoryComment(category));
    // The node was added with select set, so the current item is now the new report and no longer
    // the item the action began with.
    if (report->edit(&variables, true))
        recaption(TreeViewReports->currentItem());
}

void TAbstractReportManagerDialogForm::A_NewReportFromCopyExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (!item)
        return;
    TReportSession &session = TReportSession::current();
    TReportManagerServices &services = TReportManagerServices::instance();
    TGConfigurationContainer variables;
    fillVariables(variables);
    if (TReportCategory *source = categoryOf(item)) {
        if (!session.customRight(TReportCategory::kEditRight))
            fail(QStringLiteral("Nemáte právo vytvářet nové kategorie!"));
        QString title = source->categoryTitle(), name;
        // Nothing is created when this returns false. The function passed in judges a candidate
        // name: empty text means the name is free, other text is the reason for refusing it.
        if (!services.askFreeTitle(
                QStringLiteral("Vytvoření nové kategorie z kopie kategorie: \"%1\"").arg(source->categoryTitle()),
                QStringLiteral("Název kategorie") + u':', title, name,
                QStringLiteral("Název kategorie musí být zadán!"),
                [&](const QString &n) {
                    return manager().findCategoryByName(n) || manager().categoryExistsInDB(n)
                        ? QStringLiteral("Kategorie s názvem: \"%1\" již existuje!").arg(title)
                        : QString();
                }))
            return;
        TReportCategory *copy = TReportCategory::CreateAsCopy(&manager(), *source, name, title, session.userName());
        bool stored = false;
        try {
            stored = copy->editSQL(&variables, true);
        } catch (...) {
            delete copy;
            throw;
        }
        // An editor left without storing drops the copy, just as it drops a new category.
        if (!stored) {
            delete copy;
            return;
        }
        logRecord(QStringLiteral("Vytvořena nová kategorie") + QStringLiteral(": ") + copy->categoryTitle(),
                  QStringLiteral("Jako kopie kategorie") + QStringLiteral(": ") + source->categoryTitle());
        addCategoryOrReportNode(copy, nullptr, true, nullptr);
        return;
    }
    TReport *source = reportOf(item);
    if (!source)
        return;
    // Tested ahead of the edit right, so holding that right does not help with a fixed report.
    if (source->fixed())
        fail(QStringLiteral("Pevnou (systémem definovanou) sestavu nelze kopírovat!"));
    if (!session.customRight(TReport::kEditRight))
        fail(QStringLiteral("Nemáte právo vytvářet nové sestavy!"));
    // The copy goes into the category of its source, so the duplicate check below is limited to
    // that category; the same name elsewhere is no obstacle.
    TReportCategory *category = source->category();
    QString title = source->reportTitle(), name;
    if (!services.askFreeTitle(
            QStringLiteral("Vytvoření nové sestavy z kopie sestavy: \"%1\"").arg(source->reportTitle()),
            QStringLiteral("Název sestavy") + u':', title, name, QStringLiteral("Název sestavy musí být zadán!"),
            [&](const QString &n) {
                return category->findReportByName(n) || category->reportExistsInDB(n)
                    ? QStringLiteral("Sestava s názvem: \"%1\" již v kategorii: \"%2\" existuje!")
                          .arg(title, category->categoryTitle())
                    : QString();
            }))
        return;
    TReport *copy = TReport::CreateAsCopy(manager().reportClass(), category, *source, name, title, session.userName());
    try {
        copy->storeToDatabase();
    } catch (...) {
        delete copy;
        throw;
    }
    logRecord(QStringLiteral("Vytvořena nová sestava") + QStringLiteral(": ") + copy->reportTitle(),
              QStringLiteral("Jako kopie sestavy") + QStringLiteral(": ") + source->reportTitle() + u'\r'
                  + QStringLiteral("Rodičovská kategorie") + QStringLiteral(": ") + category->categoryTitle());
    // The selection has not moved from the source report, so its parent receives the copy as a
    // sibling. The copy is then selected, which makes it the item the recaption below applies to.
    addCategoryOrReportNode(nullptr, copy, true, getCurrentCategoryTreeNode());
    if (copy->edit(&variables, true))
        recaption(TreeViewReports->currentItem());
}

void TAbstractReportManagerDialogForm::A_EditReportExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (!item)
        return;
    TGConfigurationContainer variables;
    fillVariables(variables);
    if (TReportCategory *category = categoryOf(item)) {
        // False means that nothing was changed, so the log, the data set and the caption are left
        // alone. The report branch follows the same rule.
        if (!category->editSQL(&variables, false))
            return;
        logRecord(QStringLiteral("Modifikována kategorie") + QStringLiteral(": ") + category->categoryName());
        // Runs after the editing, with the same variables the editor was given, so that the data
        // set is opened for the statement as it now stands.
        category->openStructureDataSet(&variables);
        recaption(item);
    } else if (TReport *report = reportOf(item)) {
        if (!report->edit(&variables, false))
            return;
        logRecord(QStringLiteral("Modifikována sestava") + QStringLiteral(": ") + report->reportName(),
                  categoryComment(report->category()));
        recaption(item);
    }
}

void TAbstractReportManagerDialogForm::A_RenameReportExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (!item)
        return;
    // Has to be read before the rename, since the log shows the old caption beside the new name,
    // as in "Sklad --> Sklad 2".
    const QString before = item->text(0);
    if (TReportCategory *category = categoryOf(item)) {
        if (!category->rename())
            return;
        logRecord(QStringLiteral("Změněn název kategorie") + QStringLiteral(": ") + before + QStringLiteral(" --> ")
                  + category->categoryName());
    } else if (TReport *report = reportOf(item)) {
        if (!report->rename())
            return;
        logRecord(QStringLiteral("Změněn název sestavy") + QStringLiteral(": ") + before + QStringLiteral(" --> ")
                      + report->reportName(),
                  categoryComment(report->category()));
    }
    recaption(item);
    // Called by hand, because the same item stays current after a rename and Qt reports no change
    // of selection.
    TreeViewReportsChange();
}

void TAbstractReportManagerDialogForm::A_PropertiesExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (TReportCategory *category = categoryOf(item)) {
        if (category->editProperties())
            logRecord(QStringLiteral("Změněny vlastnosti kategorie") + QStringLiteral(": ") + category->categoryName());
    } else if (TReport *report = reportOf(item)) {
        // The dialog gets its own subcontext of the window settings. The next line switches the
        // shared settings away from it again, so that entries such as OpenInitialDir are not
        // looked up inside PropertiesDialog.
        TGConfigurationContainer *dialogSettings = settings().setContext(QStringLiteral("PropertiesDialog"), true);
        settings().setContext(QString(), false);
        if (report->editProperties(dialogSettings))
            logRecord(QStringLiteral("Změněny vlastnosti sestavy") + QStringLiteral(": ") + report->reportName(),
                      categoryComment(report->category()));
    }
}

void TAbstractReportManagerDialogForm::A_DeleteReportExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (TReportCategory *category = categoryOf(item)) {
        // A false result leaves node, object and log untouched. After true the object still exists
        // in memory, which is why its name can be logged before the delete.
        if (!category->deleteCategory())
            return;
        logRecord(QStringLiteral("Zrušena kategorie") + QStringLiteral(": ") + category->categoryName());
        // The order matters: the manager drops its current category first, then the node goes,
        // then the object. Deleting the node can make Qt move the selection, and during that no
        // pointer to a freed category may remain in the manager or the tree.
        manager().clearCurrentCategory();
        delete item;
        delete category;
    } else if (TReport *report = reportOf(item)) {
        if (!report->deleteReport())
            return;
        logRecord(QStringLiteral("Zrušena sestava") + QStringLiteral(": ") + report->reportName(),
                  categoryComment(report->category()));
        // The node holds a bare pointer to the report, so it goes before the object it points to.
        delete item;
        delete report;
    } else {
        return;
    }
    // Favourites of what was deleted went with it.
    loadFavouriteList(currentFavouriteList());
    TreeViewReportsChange();
}

void TAbstractReportManagerDialogForm::A_LoadReportExecute()
{
    TGConfigurationContainer &s = settings();
    const QStringList files = TReportManagerServices::instance().chooseImportFiles(
        s.currentGetStringDefault(QStringLiteral("OpenInitialDir"), QString()));
    if (files.isEmpty())
        return;
    // The folder of the first chosen file becomes the starting folder next time:
    // "/data/export/a.RMR" is remembered as "/data/export".
    s.currentSetStringDefault(QStringLiteral("OpenInitialDir"), QFileInfo(files.first()).absolutePath(), QString());
    for (const QString &file : files) {
        // The try block is inside the loop, so a file that fails with a TGException is shown to
        // the user and the remaining files are still loaded.
        try {
            TReportManager::TImport imported = manager().loadFromFile(file);
            if (!imported.category && !imported.report)
                continue;
            // An import may take the place of an existing object, which is freed here. Its node is
            // found by address and must go first; for a category the child nodes are deleted with
            // it.
            if (imported.replaced) {
                delete findReportTreeNode(imported.replaced);
                delete imported.replaced;
            }
            const QString from = QStringLiteral("Ze souboru: \"%1\" .").arg(file);
            if (imported.category) {
                // The category node is selected and the reports are then added without selection,
                // so the category stays current. Passing the node along spares a search for each
                // report.
                QTreeWidgetItem *node = addCategoryOrReportNode(imported.category, nullptr, true, nullptr);
                logRecord(QStringLiteral("Načtena kategorie") + QStringLiteral(": ") + imported.category->categoryName(),
                          from);
                for (TReport *r : imported.category->reports())
                    addCategoryOrReportNode(nullptr, r, false, node);
            } else {
                // No parent is passed, because the current item may lie in another category; the
                // node is found through the category of the imported report.
                addCategoryOrReportNode(nullptr, imported.report, true, nullptr);
                logRecord(QStringLiteral("Načtena sestava") + QStringLiteral(": ") + imported.report->reportName(),
                          from + u'\r' + categoryComment(imported.report->category()));
            }
        } catch (const TGException &e) {
            TReportManagerServices::instance().showFailure(e);
        }
    }
    // Favourites and the display are refreshed once after the loop, also when some of the files
    // failed.
    loadFavouriteList(currentFavouriteList());
    TreeViewReportsChange();
}

void TAbstractReportManagerDialogForm::A_SaveReportExecute()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    if (!item)
        return;
    TGConfigurationContainer &s = settings();
    // Without a remembered folder, or when it is gone, the user's home folder is offered.
    QString folder = s.currentGetStringDefault(QStringLiteral("SavingDestDir"), QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    folder = TReportManagerServices::instance().chooseFolder(folder);
    if (folder.isEmpty())
        return;
    // Stored as soon as a folder is chosen, so it is offered next time even if the saving below
    // does not succeed.
    s.currentSetStringDefault(QStringLiteral("SavingDestDir"), folder, QString());
    const QString comment = QStringLiteral("Cílový adresář: \"%1\" .").arg(folder);
    if (TReportCategory *category = categoryOf(item)) {
        // The log is written only when saveToFile returns true.
        if (category->saveToFile(folder))
            logRecord(QStringLiteral("Uložena kategorie") + QStringLiteral(": ") + category->categoryName(), comment);
    } else if (TReport *report = reportOf(item)) {
        if (report->saveToFile(folder))
            logRecord(QStringLiteral("Uložena sestava") + QStringLiteral(": ") + report->reportName(), comment);
    } else {
        fail(QStringLiteral("Aktuální uzel TTreeNode není ani kategorie, ani sestava!"));
    }
}
