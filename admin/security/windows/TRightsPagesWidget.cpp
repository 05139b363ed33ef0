/*
 * Shows the rights kept by a TRightsPages model on four tabs and passes the user's changes back to
 * it. buildFromModel creates the items once the model has its trees and tables; the items hold row
 * numbers or node pointers, and the refresh methods afterwards redraw states and pictures from the
 * model. loadPage and storePage join the model's page protocol with the widgets, and pageChanged
 * stores the old tab before it loads the new one. The toggles change the model first and then
 * redraw. In read-only mode nothing is stored or toggled.
 */
#include "TRightsPagesWidget.h"

#include "DBSecurity.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "RightsIcons.h"
#include "TGConfigurationContainer.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kRowRole = Qt::UserRole;          // the model row of a list item
constexpr int kPicturesRole = Qt::UserRole + 1; // the pictures drawn at its left
constexpr int kNodeRole = Qt::UserRole + 2;     // the model node of a tree item

// Draws a row of the tables or columns list: its pictures 16 pixels apart at
// the left, its title behind them.
class RightsRowDelegate : public QStyledItemDelegate {
public:
    // textLeft is where the title starts, behind the picture slots: 65 = 1 + 4 * 16 leaves room
    // for four pictures in the tables list, 49 = 1 + 3 * 16 for three in the columns list.
    RightsRowDelegate(int textLeft, QObject *parent) : QStyledItemDelegate(parent), m_textLeft(textLeft) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem background = option;
        // With text and icon emptied, the style draws just the background, selection and focus;
        // the pictures and the title are then painted over it at their own places.
        initStyleOption(&background, index);
        background.text.clear();
        background.icon = QIcon();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
        const QVariantList pictures = index.data(kPicturesRole).toList();
        for (int i = 0; i < pictures.size(); ++i) {
            const auto picture = TRightsPicture(pictures[i].toInt());
            // None draws nothing but still takes its slot, so the same right stands in the same
            // column in each row. The picture with i = 2 starts 33 pixels from the left, and in a
            // row 18 high it sits one pixel below the top.
            if (picture != TRightsPicture::None)
                painter->drawPixmap(option.rect.left() + 1 + 16 * i, option.rect.top() + (option.rect.height() - 16) / 2,
                                    rightsPixmap(picture));
        }
        // The view uses one painter for many items, so the pen must be put back after the title.
        painter->save();
        painter->setPen(option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawText(option.rect.adjusted(m_textLeft, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // At least 18 pixels: a 16-pixel picture with one pixel above and below.
        size.setHeight(std::max(size.height(), 18));
        // The base hint covers the title alone, so the space of the pictures is added; otherwise
        // long titles would be cut with no way to scroll to them.
        size.setWidth(size.width() + m_textLeft);
        return size;
    }

private:
    int m_textLeft;
};

// The pictures travel through the item data as plain integers, and paint casts them back to
// TRightsPicture.
QVariantList picturesVariant(const std::vector<TRightsPicture> &pictures)
{
    QVariantList list;
    for (TRightsPicture picture : pictures)
        list << int(picture);
    return list;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

void setTreeExpanded(QTreeWidgetItem *item, bool expanded)
{
    item->setExpanded(expanded);
    for (int i = 0; i < item->childCount(); ++i)
        setTreeExpanded(item->child(i), expanded);
}

// The pointer is stored as void*, so nothing checks the type: Node must be TMenuRightsNode for the
// menu tree and TReportRightsNode for the report tree. The result is null for a null item or one
// without a node.
template <class Node>
Node *nodeOf(const QTreeWidgetItem *item)
{
    return item ? static_cast<Node *>(item->data(0, kNodeRole).value<void *>()) : nullptr;
}

} // namespace

// The tabs are added in the order of TRightsPages::TPage, because a tab index is cast to a page
// number and back. The mode must be set before the pages are created, since it decides their texts
// and which controls they offer.
TRightsPagesWidget::TRightsPagesWidget(TRightsPages &pages, TMode mode, QWidget *parent)
    : QTabWidget(parent), m_pages(pages), m_mode(mode)
{
    setObjectName(QStringLiteral("PageControlUserEditor"));
    const bool groups = mode == TMode::GroupsEditor;
    addTab(createBasicPage(), groups ? QStringLiteral(" Základní údaje") : QStringLiteral(" Základní údaje "));
    addTab(createMenuPage(), QStringLiteral(" Práva na menu "));
    addTab(createDatabasePage(), mode == TMode::EffectiveView ? QStringLiteral(" Práva na databázi ")
                                                              : QStringLiteral(" Práva na databázi"));
    addTab(createReportPage(), groups ? QStringLiteral(" Práva na sestavy v manažeru sestav")
                                      : QStringLiteral("Práva na sestavy v manažeru sestav"));
    widget(0)->setProperty("helpContext", groups ? 1262 : 1261);
    widget(1)->setProperty("helpContext", 1263);
    widget(2)->setProperty("helpContext", 1264);
    widget(3)->setProperty("helpContext", 1265);

    // These five actions carry the Alt shortcuts and have no button of their own. One key serves
    // several lists or trees, and the slot picks the target by keyboard focus.
    A_ChangeItemVisibility = action("A_ChangeItemVisibility", QString());
    A_ChangeItemVisibility->setShortcut(QKeySequence(Qt::ALT | Qt::Key_V));
    A_ChangeTableOrFieldReadRight = action("A_ChangeTableOrFieldReadRight", QString());
    A_ChangeTableOrFieldReadRight->setShortcut(QKeySequence(Qt::ALT | Qt::Key_R));
    A_ChangeTableOrFieldWriteRight = action("A_ChangeTableOrFieldWriteRight", QString());
    A_ChangeTableOrFieldWriteRight->setShortcut(QKeySequence(Qt::ALT | Qt::Key_E));
    A_ChangeTableInsertRight = action("A_ChangeTableInsertRight", QString());
    A_ChangeTableInsertRight->setShortcut(QKeySequence(Qt::ALT | Qt::Key_I));
    A_ChangeTableDeleteRight = action("A_ChangeTableDeleteRight", QString());
    A_ChangeTableDeleteRight->setShortcut(QKeySequence(Qt::ALT | Qt::Key_D));
    for (QAction *shortcut : {A_ChangeItemVisibility, A_ChangeTableOrFieldReadRight, A_ChangeTableOrFieldWriteRight,
                              A_ChangeTableInsertRight, A_ChangeTableDeleteRight}) {
        // The keys work only while the focus is inside this widget, so they leave the rest of the
        // window alone.
        shortcut->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(shortcut);
        shortcut->setEnabled(!readOnly());
    }
    connect(A_ChangeItemVisibility, &QAction::triggered, this, [this] { routeVisibility(); });
    connect(A_ChangeTableOrFieldReadRight, &QAction::triggered, this, [this] { routeRight(TRightsPages::ReadRight); });
    connect(A_ChangeTableOrFieldWriteRight, &QAction::triggered, this, [this] { routeRight(TRightsPages::EditRight); });
    // Inserting and deleting are rights of a table, not of a column, so these two keys look at the
    // tables list only instead of going through routeRight.
    connect(A_ChangeTableInsertRight, &QAction::triggered, this, [this] {
        if (ListBoxTables->hasFocus())
            runShowingErrors([this] { toggleTableRight(TRightsPages::InsertRight); });
    });
    connect(A_ChangeTableDeleteRight, &QAction::triggered, this, [this] {
        if (ListBoxTables->hasFocus())
            runShowingErrors([this] { toggleTableRight(TRightsPages::DeleteRight); });
    });
    // Connected last, because adding the first tab already emits currentChanged, and a page must
    // not be loaded or stored while the widget is still being built.
    connect(this, &QTabWidget::currentChanged, this, &TRightsPagesWidget::pageChanged);
}

TRightsPagesWidget::~TRightsPagesWidget() = default;

QAction *TRightsPagesWidget::action(const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    // Without a hint the tooltip is left alone, and Qt then falls back to the action's text.
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    return a;
}

QToolButton *TRightsPagesWidget::toolButton(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setObjectName(QStringLiteral("B_") + action->objectName().mid(2));
    // The style is chosen once from the icon of this moment, so an action's icon must be set
    // before its button is made.
    button->setToolButtonStyle(action->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
    // Buttons that change rights are hidden in read-only mode. The expand and collapse buttons
    // change no rights, so the pages make them visible again.
    button->setVisible(!readOnly());
    return button;
}

// --- pages

QWidget *TRightsPagesWidget::createBasicPage()
{
    m_basicPage = new QWidget(this);
    m_basicPage->setObjectName(QStringLiteral("TabSheetBasic"));
    auto *layout = new QHBoxLayout(m_basicPage);
    auto *rights = new QVBoxLayout;
    rights->addWidget(boldLabel(m_mode == TMode::GroupsEditor ? QStringLiteral("Práva skupiny")
                                                              : QStringLiteral("Práva uživatele"),
                                m_basicPage, "LabelCustomRights"));
    CheckListBoxCustomRights = new QListWidget(m_basicPage);
    CheckListBoxCustomRights->setObjectName(QStringLiteral("CheckListBoxCustomRights"));
    // Disabling the list stops the check boxes in read-only mode; the states can still be seen.
    CheckListBoxCustomRights->setEnabled(!readOnly());
    rights->addWidget(CheckListBoxCustomRights);
    layout->addLayout(rights, 3);
    // This column is left empty here; it is the place beside the rights for further controls.
    m_basicSide = new QVBoxLayout;
    layout->addLayout(m_basicSide, 2);
    // itemChanged also comes when code sets a check state, so buildFromModel and
    // refreshCustomRights block the list's signals. Otherwise showing a subject would write the
    // states straight back into the model.
    connect(CheckListBoxCustomRights, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        m_pages.setCustomRightChecked(item->data(kRowRole).toInt(), item->checkState() == Qt::Checked);
    });
    return m_basicPage;
}

QWidget *TRightsPagesWidget::createMenuPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetMenu"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    QAction *visibility = action("A_MenuVisibility", QStringLiteral("&Viditelnost"),
                                 QStringLiteral("Změnit nastavení viditelnosti menu (Alt+V)"));
    QAction *expand = action("A_MenuExpand", QStringLiteral("Rozbalit strom"), QStringLiteral("Rozbalit celý strom"));
    QAction *collapse = action("A_MenuCollapse", QStringLiteral("Sbalit strom"), QStringLiteral("Sbalit celý strom"));
    A_VisibleAllMenuItems = action("A_VisibleAllMenuItems", QStringLiteral("Vše viditelné"),
                                   QStringLiteral("Zapne viditelnost u všech položek menu"));
    A_UnvisibleAllMenuItems = action("A_UnvisibleAllMenuItems", QStringLiteral("Vše skryté"),
                                     QStringLiteral("Vypne viditelnost u všech položek menu"));
    QToolButton *visibilityButton = toolButton(visibility);
    visibilityButton->setObjectName(QStringLiteral("MToolButtonChangeMenuItemVisibility"));
    bar->addWidget(visibilityButton);
    for (QAction *a : {expand, collapse}) {
        QToolButton *button = toolButton(a);
        button->setVisible(true);
        bar->addWidget(button);
    }
    // Found by position: the visibility button is item 0 of the bar, so expand is 1 and collapse
    // is 2. A widget inserted before them would shift these numbers.
    bar->itemAt(1)->widget()->setObjectName(QStringLiteral("MToolButtonExpandTree"));
    bar->itemAt(2)->widget()->setObjectName(QStringLiteral("MToolButtonCollapseTree"));
    bar->addStretch();
    bar->addWidget(toolButton(A_VisibleAllMenuItems));
    bar->addWidget(toolButton(A_UnvisibleAllMenuItems));
    layout->addLayout(bar);
    TreeViewMenuRights = new QTreeWidget(page);
    TreeViewMenuRights->setObjectName(QStringLiteral("TreeViewMenuRights"));
    TreeViewMenuRights->setHeaderHidden(true);
    TreeViewMenuRights->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Added before the other two, so that it is the first entry of the context menu and
    // actions().first() below finds it. In read-only mode it is missing, which is why the
    // connection is made under the same condition.
    if (!readOnly())
        TreeViewMenuRights->addAction(action("MI_MenuVisibility", QStringLiteral("Změnit viditelnost")));
    TreeViewMenuRights->addAction(expand);
    TreeViewMenuRights->addAction(collapse);
    layout->addWidget(TreeViewMenuRights);

    connect(visibility, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleMenuItemVisibility(); }); });
    if (!readOnly())
        connect(TreeViewMenuRights->actions().first(), &QAction::triggered, this,
                [this] { runShowingErrors([this] { toggleMenuItemVisibility(); }); });
    // The menu tree has a single root, the menu itself, so opening item 0 recursively covers the
    // whole tree.
    connect(expand, &QAction::triggered, this, [this] {
        if (TreeViewMenuRights->topLevelItemCount())
            setTreeExpanded(TreeViewMenuRights->topLevelItem(0), true);
    });
    connect(collapse, &QAction::triggered, this, [this] {
        if (TreeViewMenuRights->topLevelItemCount())
            setTreeExpanded(TreeViewMenuRights->topLevelItem(0), false);
    });
    connect(A_VisibleAllMenuItems, &QAction::triggered, this, [this] {
        if (askAll(QStringLiteral("Opravdu si přejete nastavit viditelnost všech položek menu uživatele: \"%1\" ?"),
                   QStringLiteral("Opravdu si přejete nastavit viditelnost všech položek menu skupiny: \"%1\" ?"))) {
            // The items stay as they are; only their icons have to follow the model.
            m_pages.setAllMenuItemsVisibility(true);
            refreshMenuTree();
        }
    });
    connect(A_UnvisibleAllMenuItems, &QAction::triggered, this, [this] {
        if (askAll(QStringLiteral("Opravdu si přejete zrušit viditelnost všech položek menu uživatele: \"%1\" ?"),
                   QStringLiteral("Opravdu si přejete vypnout viditelnost všech položek menu skupiny: \"%1\" ?"))) {
            m_pages.setAllMenuItemsVisibility(false);
            refreshMenuTree();
        }
    });
    connect(TreeViewMenuRights, &QTreeWidget::itemDoubleClicked, this,
            [this] { if (!readOnly()) runShowingErrors([this] { toggleMenuItemVisibility(); }); });
    return page;
}

QWidget *TRightsPagesWidget::createDatabasePage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetDatabase"));
    auto *layout = new QVBoxLayout(page);
    auto *lists = new QSplitter(Qt::Horizontal, page);
    lists->setObjectName(QStringLiteral("S_Tables"));

    auto *tablesPanel = new QWidget(lists);
    tablesPanel->setObjectName(QStringLiteral("TablesListPanel"));
    auto *tablesLayout = new QVBoxLayout(tablesPanel);
    tablesLayout->setContentsMargins(0, 0, 0, 0);
    tablesLayout->addWidget(boldLabel(QStringLiteral("Práva pro tabulky"), tablesPanel, "LabelTables"));
    ListBoxTables = new QListWidget(tablesPanel);
    ListBoxTables->setObjectName(QStringLiteral("ListBoxTables"));
    ListBoxTables->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The parent owns the delegate: setItemDelegate does not take ownership.
    ListBoxTables->setItemDelegate(new RightsRowDelegate(65, ListBoxTables));
    tablesLayout->addWidget(ListBoxTables);
    auto *tableButtons = new QHBoxLayout;
    A_TableRead = action("A_TableRead", QString(), QStringLiteral("Změnit právo čtení pro vybrané tabulky (Alt+R)"));
    A_TableWrite = action("A_TableWrite", QString(), QStringLiteral("Změnit právo editace pro vybrané tabulky (Alt+E)"));
    A_TableInsert = action("A_TableInsert", QString(),
                           QStringLiteral("Změnit právo vkládání nových záznamů pro vybrané tabulky (Alt+I)"));
    A_TableDelete = action("A_TableDelete", QString(),
                           QStringLiteral("Změnit právo mazání záznamů pro vybrané tabulky (Alt+D)"));
    // The icons are set before toolButton is called below, because it picks text-beside-icon or
    // text-only by looking at the icon.
    A_TableRead->setIcon(rightsIcon(TRightsPicture::ShownLeaf));
    A_TableWrite->setIcon(rightsIcon(TRightsPicture::Edit));
    A_TableInsert->setIcon(rightsIcon(TRightsPicture::Insert));
    A_TableDelete->setIcon(rightsIcon(TRightsPicture::Delete));
    for (QAction *a : {A_TableRead, A_TableWrite, A_TableInsert, A_TableDelete})
        tableButtons->addWidget(toolButton(a));
    tableButtons->addStretch();
    tablesLayout->addLayout(tableButtons);
    auto *tableComment = new QHBoxLayout;
    tableComment->addWidget(new QLabel(QStringLiteral("Komentář takulky:"), tablesPanel));
    LabelTableName = boldLabel(QString(), tablesPanel, "LabelTableName");
    tableComment->addWidget(LabelTableName, 1);
    tablesLayout->addLayout(tableComment);
    LabelTableComment = new QLabel(tablesPanel);
    LabelTableComment->setObjectName(QStringLiteral("LabelTableComment"));
    LabelTableComment->setWordWrap(true);
    tablesLayout->addWidget(LabelTableComment);

    auto *fieldsPanel = new QWidget(lists);
    fieldsPanel->setObjectName(QStringLiteral("FieldsListPanel"));
    auto *fieldsLayout = new QVBoxLayout(fieldsPanel);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->addWidget(boldLabel(QStringLiteral("Práva pro sloupce"), fieldsPanel, "LabelFields"));
    ListBoxFields = new QListWidget(fieldsPanel);
    ListBoxFields->setObjectName(QStringLiteral("ListBoxFields"));
    ListBoxFields->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBoxFields->setItemDelegate(new RightsRowDelegate(49, ListBoxFields));
    fieldsLayout->addWidget(ListBoxFields);
    auto *fieldButtons = new QHBoxLayout;
    A_FieldRead = action("A_FieldRead", QString(), QStringLiteral("Změnit právo čtení pro vybrané položky (Alt+R)"));
    A_FieldWrite = action("A_FieldWrite", QString(), QStringLiteral("Změnit právo editace pro vybrané položky (Alt+E)"));
    A_FieldRead->setIcon(rightsIcon(TRightsPicture::ShownLeaf));
    A_FieldWrite->setIcon(rightsIcon(TRightsPicture::Edit));
    fieldButtons->addWidget(toolButton(A_FieldRead));
    fieldButtons->addWidget(toolButton(A_FieldWrite));
    fieldButtons->addStretch();
    fieldsLayout->addLayout(fieldButtons);
    auto *fieldComment = new QHBoxLayout;
    fieldComment->addWidget(new QLabel(QStringLiteral("Komentář sloupce:"), fieldsPanel));
    LabelFieldName = boldLabel(QString(), fieldsPanel, "LabelFieldName");
    fieldComment->addWidget(LabelFieldName, 1);
    fieldsLayout->addLayout(fieldComment);
    LabelFieldComment = new QLabel(fieldsPanel);
    LabelFieldComment->setObjectName(QStringLiteral("LabelFieldComment"));
    LabelFieldComment->setWordWrap(true);
    fieldsLayout->addWidget(LabelFieldComment);

    // The panel belongs to one selected column and is shown by showFieldRestriction when that
    // column can be restricted.
    FilterPanel = new QWidget(fieldsPanel);
    FilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto *filter = new QHBoxLayout(FilterPanel);
    filter->setContentsMargins(0, 0, 0, 0);
    auto *filterImage = new QLabel(FilterPanel);
    filterImage->setObjectName(QStringLiteral("FilterImage"));
    filterImage->setPixmap(rightsPixmap(TRightsPicture::Restriction));
    filter->addWidget(filterImage);
    auto *filterLabel = new QLabel(QStringLiteral("Omezení hodnoty sloupce:"), FilterPanel);
    filterLabel->setObjectName(QStringLiteral("LabelFilter"));
    filter->addWidget(filterLabel);
    LabelFilterFieldName = boldLabel(QString(), FilterPanel, "LabelFilterFieldName");
    filter->addWidget(LabelFilterFieldName);
    EditFilter = new QLineEdit(FilterPanel);
    EditFilter->setObjectName(QStringLiteral("EditFilter"));
    EditFilter->setReadOnly(readOnly());
    filter->addWidget(EditFilter, 1);
    fieldsLayout->addWidget(FilterPanel);
    // The groups editor neither shows nor edits restrictions.
    FilterPanel->setVisible(m_mode != TMode::GroupsEditor);
    lists->addWidget(tablesPanel);
    lists->addWidget(fieldsPanel);
    layout->addWidget(lists, 1);

    auto *allButtons = new QHBoxLayout;
    A_AllDatabaseRights = action("A_AllDatabaseRights", QStringLiteral("Všechna práva"),
                                 QStringLiteral("Zapne všechna databázová práva"));
    A_NoDatabaseRights = action("A_NoDatabaseRights", QStringLiteral("Žádná práva"),
                                QStringLiteral("Vypne všechna databázová práva"));
    allButtons->addStretch();
    allButtons->addWidget(toolButton(A_AllDatabaseRights));
    allButtons->addWidget(toolButton(A_NoDatabaseRights));
    layout->addLayout(allButtons);

    // The selection signal also covers the keyboard and multiple selection, which a click signal
    // would miss. It fires when a row is deselected too, so tableClicked must cope with having no
    // selected table.
    connect(ListBoxTables, &QListWidget::itemSelectionChanged, this, [this] { runShowingErrors([this] { tableClicked(); }); });
    connect(ListBoxFields, &QListWidget::itemSelectionChanged, this, [this] { runShowingErrors([this] { fieldClicked(); }); });
    connect(A_TableRead, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleTableRight(TRightsPages::ReadRight); }); });
    connect(A_TableWrite, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleTableRight(TRightsPages::EditRight); }); });
    connect(A_TableInsert, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleTableRight(TRightsPages::InsertRight); }); });
    connect(A_TableDelete, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleTableRight(TRightsPages::DeleteRight); }); });
    connect(A_FieldRead, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleFieldRight(TRightsPages::ReadRight); }); });
    connect(A_FieldWrite, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleFieldRight(TRightsPages::EditRight); }); });
    connect(A_AllDatabaseRights, &QAction::triggered, this, [this] {
        // With no tables there is nothing to change, so the question is not even asked.
        if (!ListBoxTables->count()
            || !askAll(QStringLiteral("Opravdu si přejete nastavit všechna databázová práva uživatele: \"%1\" ?"),
                       QStringLiteral("Opravdu si přejete nastavit všechna databázová práva skupiny: \"%1\" ?")))
            return;
        TWaitCursorScope wait;
        runShowingErrors([this] { m_pages.setAllDBRights(true); });
        // The redraw stands outside the error wrapper, so the lists show the model's state even
        // after a failure that was reported part of the way through.
        refreshTables();
        refreshFields();
    });
    connect(A_NoDatabaseRights, &QAction::triggered, this, [this] {
        if (!ListBoxTables->count()
            || !askAll(QStringLiteral("Opravdu si přejete zrušit všechna databázová práva uživatele: \"%1\" ?"),
                       QStringLiteral("Opravdu si přejete zrušit všechna databázová práva skupiny: \"%1\" ?")))
            return;
        TWaitCursorScope wait;
        runShowingErrors([this] { m_pages.setAllDBRights(false); });
        refreshTables();
        refreshFields();
    });
    // Emitted on Enter and when the edit loses the focus, so a typed restriction reaches the model
    // without a button of its own.
    connect(EditFilter, &QLineEdit::editingFinished, this, [this] {
        if (!readOnly())
            runShowingErrors([this] { storeFieldRestriction(); });
    });
    return page;
}

QWidget *TRightsPagesWidget::createReportPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabSheetReports"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout;
    QAction *visibility = action("A_ReportVisibility", QStringLiteral("&Viditelnost"),
                                 QStringLiteral("Změnit nastavení viditelnosti kategorie/sestavy (Alt+V)"));
    QAction *expand = action("A_ReportExpand", QStringLiteral("Rozbalit strom"), QStringLiteral("Rozbalit celý strom"));
    QAction *collapse = action("A_ReportCollapse", QStringLiteral("Sbalit strom"), QStringLiteral("Sbalit celý strom"));
    A_VisibleAllCategoriesAndReportstems = action("A_VisibleAllCategoriesAndReportstems", QStringLiteral("Vše viditelné"),
                                                  QStringLiteral("Zapne viditelnost u všech kategorií a sestav"));
    A_UnvisibleAllCategoriesAndReportstems = action("A_UnvisibleAllCategoriesAndReportstems", QStringLiteral("Vše skryté"),
                                                    QStringLiteral("Vypne viditelnost u všech kategorií a sestav"));
    QToolButton *visibilityButton = toolButton(visibility);
    visibilityButton->setObjectName(QStringLiteral("RM_ToolButtonChangeVisibility"));
    bar->addWidget(visibilityButton);
    QToolButton *expandButton = toolButton(expand);
    expandButton->setObjectName(QStringLiteral("RM_ToolButtonExpandTree"));
    expandButton->setVisible(true);
    QToolButton *collapseButton = toolButton(collapse);
    collapseButton->setObjectName(QStringLiteral("RM_ToolButtonCollapseTree"));
    collapseButton->setVisible(true);
    bar->addWidget(expandButton);
    bar->addWidget(collapseButton);
    bar->addStretch();
    bar->addWidget(toolButton(A_VisibleAllCategoriesAndReportstems));
    bar->addWidget(toolButton(A_UnvisibleAllCategoriesAndReportstems));
    layout->addLayout(bar);
    TreeViewReportsRights = new QTreeWidget(page);
    TreeViewReportsRights->setObjectName(QStringLiteral("TreeViewReportsRights"));
    TreeViewReportsRights->setHeaderHidden(true);
    TreeViewReportsRights->setContextMenuPolicy(Qt::ActionsContextMenu);
    // As on the menu page, this must be the first action of the tree, because the connection below
    // takes actions().first().
    if (!readOnly())
        TreeViewReportsRights->addAction(action("MI_ReportVisibility", QStringLiteral("Změnit viditelnost")));
    TreeViewReportsRights->addAction(expand);
    TreeViewReportsRights->addAction(collapse);
    layout->addWidget(TreeViewReportsRights);

    connect(visibility, &QAction::triggered, this, [this] { runShowingErrors([this] { toggleReportRightVisibility(); }); });
    if (!readOnly())
        connect(TreeViewReportsRights->actions().first(), &QAction::triggered, this,
                [this] { runShowingErrors([this] { toggleReportRightVisibility(); }); });
    // Unlike the menu tree this one can have several roots, so it loops over them. The slots hold
    // their own copies of the lambda, as the local one is gone when they run.
    auto expandAll = [this](bool expanded) {
        for (int i = 0; i < TreeViewReportsRights->topLevelItemCount(); ++i)
            setTreeExpanded(TreeViewReportsRights->topLevelItem(i), expanded);
    };
    connect(expand, &QAction::triggered, this, [expandAll] { expandAll(true); });
    connect(collapse, &QAction::triggered, this, [expandAll] { expandAll(false); });
    connect(A_VisibleAllCategoriesAndReportstems, &QAction::triggered, this, [this] {
        if (askAll(QStringLiteral("Opravdu si přejete nastavit viditelnost všech katagorií a sestav v manažeru sestav pro "
                                  "uživatele: \"%1\" ?"),
                   QStringLiteral("Opravdu si přejete nastavit viditelnost všech katagorií a sestav pro skupinu: \"%1\" ?"))) {
            // If the model raises, the error is shown, and the tree is redrawn afterwards in
            // either case.
            runShowingErrors([this] { m_pages.setAllReportRightsVisibility(true); });
            refreshReportTree();
        }
    });
    connect(A_UnvisibleAllCategoriesAndReportstems, &QAction::triggered, this, [this] {
        if (askAll(QStringLiteral("Opravdu si přejete zrušit viditelnost všech kategorií a sestav v manažeru sestav pro "
                                  "uživatele: \"%1\" ?"),
                   QStringLiteral("Opravdu si přejete zrušit viditelnost všech kategorií a sestav pro skupinu: \"%1\" ?"))) {
            runShowingErrors([this] { m_pages.setAllReportRightsVisibility(false); });
            refreshReportTree();
        }
    });
    connect(TreeViewReportsRights, &QTreeWidget::itemDoubleClicked, this,
            [this] { if (!readOnly()) runShowingErrors([this] { toggleReportRightVisibility(); }); });
    return page;
}

bool TRightsPagesWidget::askAll(const QString &usersText, const QString &groupsText)
{
    // subjectName is an optional callback; without it the question is shown with an empty name
    // between the quotation marks.
    const QString name = subjectName ? subjectName() : QString();
    return QuestMsg((m_mode == TMode::GroupsEditor ? groupsText : usersText).arg(name), true);
}

// --- building and refreshing

void TRightsPagesWidget::buildFromModel()
{
    // Rebuilds the items from the model. They keep row numbers and raw node pointers, so this must
    // run again whenever the model rebuilds its lists or trees, before an old item is used.
    const QSignalBlocker blockRights(CheckListBoxCustomRights);
    CheckListBoxCustomRights->clear();
    const auto &items = m_pages.customRightItems();
    for (size_t i = 0; i < items.size(); ++i) {
        auto *item = new QListWidgetItem(items[i].title, CheckListBoxCustomRights);
        item->setToolTip(items[i].description);
        // The row is an index into customRightItems(), and refreshCustomRights uses the same index
        // for customRightsChecked().
        item->setData(kRowRole, int(i));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without an explicit state the item would show no check box; the real states come with
        // refreshCustomRights.
        item->setCheckState(Qt::Unchecked);
    }

    TreeViewMenuRights->clear();
    // A std::function, because a plain lambda cannot call itself by name. It captures by reference
    // and is used only within this method.
    std::function<void(QTreeWidgetItem *, const TMenuRightsNode &)> addMenu = [&](QTreeWidgetItem *parent,
                                                                                   const TMenuRightsNode &node) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeViewMenuRights);
        item->setText(0, node.caption);
        // The item points at the model's own node, not at a copy, so a toggle changes the model
        // directly. The const_cast is needed because toggling takes a node that can be changed.
        item->setData(0, kNodeRole, QVariant::fromValue<void *>(const_cast<TMenuRightsNode *>(&node)));
        item->setIcon(0, rightsIcon(node.picture));
        for (const TMenuRightsNode &child : node.children)
            addMenu(item, child);
    };
    addMenu(nullptr, m_pages.menuTree());
    if (TreeViewMenuRights->topLevelItemCount())
        TreeViewMenuRights->topLevelItem(0)->setExpanded(true);

    // Clearing and filling the list could emit the selection signal and run tableClicked halfway
    // through the rebuild.
    const QSignalBlocker blockTables(ListBoxTables);
    ListBoxTables->clear();
    for (size_t i = 0; i < m_pages.tables().size(); ++i) {
        auto *item = new QListWidgetItem(m_pages.tables()[i].ObjectTitle, ListBoxTables);
        item->setData(kRowRole, int(i));
    }
    ListBoxFields->clear();

    TreeViewReportsRights->clear();
    for (const auto &manager : m_pages.reportTree()) {
        auto *root = new QTreeWidgetItem(TreeViewReportsRights);
        root->setText(0, manager->text);
        // A manager gets its icon here, once, since refreshReportTree skips it; categories and
        // reports get theirs there, as their pictures change with the rights.
        root->setIcon(0, rightsIcon(manager->picture));
        root->setData(0, kNodeRole, QVariant::fromValue<void *>(manager.get()));
        for (const auto &category : manager->children) {
            auto *categoryItem = new QTreeWidgetItem(root);
            categoryItem->setText(0, category->text);
            categoryItem->setData(0, kNodeRole, QVariant::fromValue<void *>(category.get()));
            for (const auto &report : category->children) {
                auto *reportItem = new QTreeWidgetItem(categoryItem);
                reportItem->setText(0, report->text);
                reportItem->setData(0, kNodeRole, QVariant::fromValue<void *>(report.get()));
            }
        }
    }
    // After the clearing there is no current table or column, so these two calls empty the labels
    // and the restriction edit.
    showTableDescription();
    showFieldRestriction();
}

void TRightsPagesWidget::refreshCustomRights()
{
    // Without the blocker each changed check mark would come back through itemChanged as if the
    // user had made it.
    const QSignalBlocker block(CheckListBoxCustomRights);
    const std::vector<bool> &checked = m_pages.customRightsChecked();
    for (int i = 0; i < CheckListBoxCustomRights->count(); ++i) {
        QListWidgetItem *item = CheckListBoxCustomRights->item(i);
        const int row = item->data(kRowRole).toInt();
        // A row beyond the end of the model's vector counts as unchecked, so the list can be
        // refreshed before the model has loaded any states.
        item->setCheckState(row < int(checked.size()) && checked[size_t(row)] ? Qt::Checked : Qt::Unchecked);
    }
}

void TRightsPagesWidget::refreshMenuTree()
{
    // Changes icons only, so the expanded branches and the current item stay as the user left
    // them.
    std::function<void(QTreeWidgetItem *)> refresh = [&](QTreeWidgetItem *item) {
        if (const auto *node = nodeOf<TMenuRightsNode>(item))
            item->setIcon(0, rightsIcon(node->picture));
        for (int i = 0; i < item->childCount(); ++i)
            refresh(item->child(i));
    };
    for (int i = 0; i < TreeViewMenuRights->topLevelItemCount(); ++i)
        refresh(TreeViewMenuRights->topLevelItem(i));
}

void TRightsPagesWidget::refreshTables()
{
    for (int i = 0; i < ListBoxTables->count(); ++i) {
        QListWidgetItem *item = ListBoxTables->item(i);
        const int row = item->data(kRowRole).toInt();
        // Setting the data makes the view repaint the row, and the delegate reads the pictures
        // from there. The list's selection is not touched, so several tables can be toggled again
        // and again.
        item->setData(kPicturesRole, picturesVariant(m_pages.tablePictures(m_pages.tables()[size_t(row)])));
    }
}

void TRightsPagesWidget::refreshFields()
{
    // Refilling drops the selection, and the signal for that would run fieldClicked while the list
    // is incomplete.
    const QSignalBlocker block(ListBoxFields);
    const auto &fields = m_pages.fields();
    if (ListBoxFields->count() != int(fields.size())) {
        ListBoxFields->clear();
        for (size_t i = 0; i < fields.size(); ++i) {
            auto *item = new QListWidgetItem(fields[i].ObjectTitle, ListBoxFields);
            item->setData(kRowRole, int(i));
        }
    }
    for (int i = 0; i < ListBoxFields->count(); ++i)
        ListBoxFields->item(i)->setData(kPicturesRole, picturesVariant(TRightsPages::fieldPictures(fields[size_t(i)])));
}

void TRightsPagesWidget::refreshReportTree()
{
    for (int m = 0; m < TreeViewReportsRights->topLevelItemCount(); ++m) {
        QTreeWidgetItem *manager = TreeViewReportsRights->topLevelItem(m);
        for (int c = 0; c < manager->childCount(); ++c) {
            QTreeWidgetItem *category = manager->child(c);
            // buildFromModel gave each category and report item its node, so the pointer is used
            // here without a null test.
            const auto *node = nodeOf<TReportRightsNode>(category);
            // The kind's picture and, beside it, whether it is visible.
            QPixmap pair(34, 16);
            // A new QPixmap has undefined contents, so it is cleared first. The width 34 is 16 + 2
            // + 16: statePicture() goes to x = 0 and picture to x = 18, with a gap of two pixels.
            pair.fill(Qt::transparent);
            QPainter painter(&pair);
            painter.drawPixmap(0, 0, rightsPixmap(node->statePicture()));
            painter.drawPixmap(18, 0, rightsPixmap(node->picture));
            // The painter must finish before the pixmap is copied into an icon.
            painter.end();
            category->setIcon(0, QIcon(pair));
            for (int r = 0; r < category->childCount(); ++r) {
                QTreeWidgetItem *report = category->child(r);
                const auto *reportNode = nodeOf<TReportRightsNode>(report);
                QPixmap reportPair(34, 16);
                reportPair.fill(Qt::transparent);
                QPainter reportPainter(&reportPair);
                reportPainter.drawPixmap(0, 0, rightsPixmap(reportNode->statePicture()));
                reportPainter.drawPixmap(18, 0, rightsPixmap(reportNode->picture));
                reportPainter.end();
                report->setIcon(0, QIcon(reportPair));
            }
        }
    }
    // The default icon size is smaller and would shrink the pair; the view needs the full width of
    // 34.
    TreeViewReportsRights->setIconSize(QSize(34, 16));
}

// Redraws the four pages from what the model holds now; unlike loadPage it does not make the model
// load anything.
void TRightsPagesWidget::showAllPages()
{
    refreshCustomRights();
    refreshMenuTree();
    refreshTables();
    refreshFields();
    refreshReportTree();
}

// --- the page protocol

TRightsPages::TPage TRightsPagesWidget::activePage() const
{
    // QTabWidget gives -1 while it has no tabs, which is mapped to page 0 so that the cast yields
    // a valid page.
    return TRightsPages::TPage(currentIndex() < 0 ? 0 : currentIndex());
}

void TRightsPagesWidget::loadPage(TRightsPages::TPage page)
{
    // The model loads first and the widgets are redrawn from it. An error raised here leaves the
    // page's widgets as they were.
    m_pages.loadPage(page);
    switch (page) {
    case TRightsPages::Basic:
        refreshCustomRights();
        break;
    case TRightsPages::Menu:
        refreshMenuTree();
        break;
    case TRightsPages::Database:
        refreshTables();
        refreshFields();
        // The loaded rights can carry another restriction for the selected column, so the edit is
        // filled again.
        showFieldRestriction();
        break;
    case TRightsPages::ReportManager:
        refreshReportTree();
        break;
    }
}

void TRightsPagesWidget::storePage(TRightsPages::TPage page)
{
    // A view that cannot be edited has nothing to store, which lets callers store on any change of
    // page or subject without testing the mode.
    if (readOnly())
        return;
    // The restriction goes into the model before the model stores the page. If it is refused, the
    // exception leaves here and the page is not stored.
    if (page == TRightsPages::Database)
        storeFieldRestriction();
    m_pages.storePage(page);
    // Storing may settle rights differently from how they were shown, so the table pictures are
    // read again.
    if (page == TRightsPages::Database)
        refreshTables();
}

void TRightsPagesWidget::loadActivePage()
{
    loadPage(activePage());
}

void TRightsPagesWidget::storeActivePage()
{
    storePage(activePage());
}

void TRightsPagesWidget::pageChanged(int index)
{
    // Set while this method itself turns the tab back; without the test that step would store and
    // load pages again.
    if (m_changingPage)
        return;
    // Qt emits the signal after the switch, when currentIndex() is already the new tab.
    // m_currentIndex still names the old one, which is the page to store.
    const int previous = m_currentIndex;
    try {
        storePage(TRightsPages::TPage(previous));
    } catch (const TGException &e) {
        // The page that cannot be stored stays.
        m_changingPage = true;
        // Turns the tab back before the message appears, so the user sees the page the error is
        // about. m_currentIndex is left unchanged and matches the tab again.
        setCurrentIndex(previous);
        m_changingPage = false;
        ErrorMsg(e.message());
        return;
    }
    // Set before loading, so it agrees with the visible tab even when the load fails and its error
    // is shown.
    m_currentIndex = index;
    runShowingErrors([this, index] { loadPage(TRightsPages::TPage(index)); });
}

// --- operations

void TRightsPagesWidget::toggleMenuItemVisibility()
{
    auto *node = nodeOf<TMenuRightsNode>(TreeViewMenuRights->currentItem());
    // No current item gives a null node, so a shortcut or double click on empty space does
    // nothing.
    if (!node || readOnly())
        return;
    m_pages.toggleMenuItemVisibility(*node);
    // The node is the model's own, so its picture is already the new one here. Only this item's
    // icon is replaced.
    TreeViewMenuRights->currentItem()->setIcon(0, rightsIcon(node->picture));
}

void TRightsPagesWidget::toggleReportRightVisibility()
{
    auto *node = nodeOf<TReportRightsNode>(TreeViewReportsRights->currentItem());
    if (!node || readOnly())
        return;
    m_pages.toggleReportRightVisibility(*node);
    // Redraws the whole tree, so the change shows wherever in it the toggle had an effect.
    refreshReportTree();
}

std::vector<int> TRightsPagesWidget::selectedRows(const QListWidget *list) const
{
    // Gives the model rows of the selected items in list order, not their positions in the list;
    // the result is empty when nothing is selected.
    std::vector<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows.push_back(list->item(i)->data(kRowRole).toInt());
    return rows;
}

void TRightsPagesWidget::toggleTableRight(TRightsPages::TTableRight kind)
{
    if (readOnly())
        return;
    // The whole selection goes to the model in one call, so the model decides what the new value
    // is for the selected tables together.
    m_pages.toggleTableRight(selectedRows(ListBoxTables), kind);
    refreshTables();
}

void TRightsPagesWidget::toggleFieldRight(TRightsPages::TTableRight kind)
{
    if (readOnly())
        return;
    m_pages.toggleFieldRight(selectedRows(ListBoxFields), kind);
    refreshFields();
    // The tables are redrawn as well, since a table's pictures come from the model and may reflect
    // the rights of its columns.
    refreshTables();
}

void TRightsPagesWidget::routeVisibility()
{
    // Alt+V is shared by the two trees; the one with the focus is toggled, and with the focus
    // elsewhere nothing happens.
    if (TreeViewMenuRights->hasFocus())
        runShowingErrors([this] { toggleMenuItemVisibility(); });
    else if (TreeViewReportsRights->hasFocus())
        runShowingErrors([this] { toggleReportRightVisibility(); });
}

void TRightsPagesWidget::routeRight(TRightsPages::TTableRight kind)
{
    // The same key changes a table's or a column's right, depending on which list has the focus.
    // Used for reading and editing, the two rights both lists have.
    if (ListBoxTables->hasFocus())
        runShowingErrors([this, kind] { toggleTableRight(kind); });
    else if (ListBoxFields->hasFocus())
        runShowingErrors([this, kind] { toggleFieldRight(kind); });
}

void TRightsPagesWidget::tableClicked()
{
    // A restriction still being typed is checked before its column goes.
    if (!readOnly())
        storeFieldRestriction();
    QListWidgetItem *item = ListBoxTables->currentItem();
    TWaitCursorScope wait;
    // With extended selection the current item can be deselected, for example by Ctrl+click. The
    // model then gets -1, meaning no table, although the list still has a current item.
    m_pages.selectTable(item && item->isSelected() ? item->data(kRowRole).toInt() : -1);
    showTableDescription();
    // The columns come first, because the two calls after it look up the current column's row in
    // the fields of the newly selected table.
    refreshFields();
    showFieldDescription();
    showFieldRestriction();
}

void TRightsPagesWidget::fieldClicked()
{
    showFieldDescription();
    showFieldRestriction();
}

void TRightsPagesWidget::showTableDescription()
{
    QListWidgetItem *item = ListBoxTables->currentItem();
    if (!item) {
        LabelTableName->clear();
        LabelTableComment->clear();
        return;
    }
    const TDBRightsInfo &table = m_pages.tables()[size_t(item->data(kRowRole).toInt())];
    LabelTableName->setText(table.ObjectTitle);
    // The descriptions are optional: with none set, no entry for the table or an entry that is not
    // a container, the comment is simply empty.
    const TGConfigurationContainer *described =
        m_descriptions ? m_descriptions->currentFindElement(table.ObjectName) : nullptr;
    LabelTableComment->setText(described && described->isContainer()
                                   ? described->currentGetStringDefault(QStringLiteral("UserDescription"), QString())
                                   : QString());
}

void TRightsPagesWidget::showFieldDescription()
{
    QListWidgetItem *item = ListBoxFields->currentItem();
    const int table = m_pages.selectedTable();
    // A negative table means that none is selected; the labels are then cleared before any row is
    // used as an index.
    if (!item || table < 0) {
        LabelFieldName->clear();
        LabelFieldComment->clear();
        return;
    }
    const TDBRightsInfo &field = m_pages.fields()[size_t(item->data(kRowRole).toInt())];
    LabelFieldName->setText(field.ObjectTitle);
    // Descriptions are nested: the table's container is found first and the column's entry is
    // looked up inside it. A gap at either level gives an empty comment.
    const TGConfigurationContainer *tableDescription =
        m_descriptions ? m_descriptions->currentFindElement(m_pages.tables()[size_t(table)].ObjectName) : nullptr;
    const TGConfigurationContainer *described = tableDescription && tableDescription->isContainer()
        ? tableDescription->currentFindElement(field.ObjectName)
        : nullptr;
    LabelFieldComment->setText(described && described->isContainer()
                                   ? described->currentGetStringDefault(QStringLiteral("UserDescription"), QString())
                                   : QString());
}

void TRightsPagesWidget::showFieldRestriction()
{
    if (m_mode == TMode::GroupsEditor)
        return;
    QListWidgetItem *item = ListBoxFields->currentItem();
    // The column must be both current and selected; a column that was just deselected loses its
    // restriction panel.
    const TDBRightsInfo *field =
        item && item->isSelected() ? &m_pages.fields()[size_t(item->data(kRowRole).toInt())] : nullptr;
    const bool shown = field && TRightsPages::isRestrictable(field->FieldType);
    FilterPanel->setVisible(shown);
    // setText does not emit editingFinished, so filling the edit does not store anything.
    EditFilter->setText(shown ? field->Restriction : QString());
    // Remembers which column the text belongs to. storeFieldRestriction uses this row rather than
    // the current item, which may already be another one; -1 means that there is no column.
    EditFilter->setProperty("fieldRow", shown ? item->data(kRowRole).toInt() : -1);
    LabelFilterFieldName->setText(shown ? field->ObjectTitle : QString());
}

void TRightsPagesWidget::storeFieldRestriction()
{
    if (m_mode == TMode::GroupsEditor || readOnly() || !FilterPanel->isVisible())
        return;
    // The row counts within the columns of the table selected in the model, so storing has to
    // happen before selectTable replaces them, as tableClicked does.
    const QVariant row = EditFilter->property("fieldRow");
    if (!row.isValid() || row.toInt() < 0)
        return;
    try {
        m_pages.storeFieldRestriction(row.toInt(), EditFilter->text());
    } catch (...) {
        // Puts the cursor back into the refused text for correction; the error still goes on, so
        // the caller does not continue with its own step.
        EditFilter->setFocus();
        throw;
    }
    // A stored restriction can change the marks of the column and of its table, so both lists are
    // redrawn.
    refreshFields();
    refreshTables();
}
