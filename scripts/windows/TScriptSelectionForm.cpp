/*
 * Fills a two-level tree, categories with their scripts, once from the store's rows while the form
 * is constructed. Each node carries its category, and a script node its name too, under data
 * roles; the two getters read these from the current item. The item type tells the two kinds apart
 * and decides whether OK is enabled.
 */
#include "TScriptSelectionForm.h"

#include "ScriptPictures.h"
#include "ShowError.h"
#include "TScriptStore.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Qt keeps the item types below UserType for itself, so the form's own kinds start above it.
enum { SelectionCategoryKind = QTreeWidgetItem::UserType + 1, SelectionScriptKind };
constexpr int kCategoryRole = Qt::UserRole;
constexpr int kScriptRole = Qt::UserRole + 1;
} // namespace

TScriptSelectionForm::TScriptSelectionForm(QWidget *owner, const TScriptStore &store) : TAbstractForm(owner)
{
    setObjectName(QStringLiteral("ScriptSelectionForm"));
    setWindowTitle(QStringLiteral("Výběr sktiptu"));
    resize(360, 420);
    Tree = new QTreeWidget(this);
    Tree->setHeaderHidden(true);
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setToolTip(QStringLiteral("Vybrat akt. položku menu a uzavřít formulář"));
    ButtonOK->setShortcut(Qt::Key_F12);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("&Storno"), this);
    ButtonCancel->setToolTip(QStringLiteral("Uzavřít formulář bez výběru"));
    ButtonCancel->setShortcut(Qt::Key_Escape);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(ButtonOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Tree, 1);
    layout->addWidget(buttons);

    runHandler([&] {
        QTreeWidgetItem *category = nullptr;
        for (const TScriptRow &row : store.allRows()) {
            // Compares with the last category node alone, so the rows of one category must come
            // one after another: A, A, B gives two nodes, while A, B, A would give three.
            if (!category || category->data(0, kCategoryRole).toString() != row.category) {
                category = new QTreeWidgetItem(Tree, SelectionCategoryKind);
                category->setText(0, row.category);
                category->setData(0, kCategoryRole, row.category);
                category->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon));
            }
            auto *script = new QTreeWidgetItem(category, SelectionScriptKind);
            script->setText(0, row.name);
            script->setData(0, kCategoryRole, row.category);
            script->setData(0, kScriptRole, row.name);
            script->setIcon(0, scriptIcon());
        }
    });
    connect(Tree, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirOpenIcon)); });
    connect(Tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *item) { item->setIcon(0, style()->standardIcon(QStyle::SP_DirClosedIcon)); });
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        ButtonOK->setEnabled(current && current->type() == SelectionScriptKind);
    });
    // The handler above runs on a change of the current item, so the state before the first
    // selection is set by hand.
    ButtonOK->setEnabled(false);
}

// Both kinds of node carry kCategoryRole, so the item type need not be tested here.
QString TScriptSelectionForm::selectedCategory() const
{
    const QTreeWidgetItem *item = Tree->currentItem();
    return item ? item->data(0, kCategoryRole).toString() : QString();
}

QString TScriptSelectionForm::selectedScript() const
{
    const QTreeWidgetItem *item = Tree->currentItem();
    return item && item->type() == SelectionScriptKind ? item->data(0, kScriptRole).toString() : QString();
}
