// The report-manager window: construction, settings, the report tree with its
// combos, printing and previewing, showing and closing. The catalogue actions
// are in ReportManagerCatalogue.cpp, the favourites page in
// ReportManagerFavourites.cpp.
#include "TAbstractReportManagerDialogForm.h"

#include "FavouriteLists.h"
#include "GSysUtil.h"
#include "OrderableFields.h"
#include "ReportManagerDialogs.h"
#include "ReportManagerServices.h"
#include "ReportManagerSettings.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TDateTime.h"
#include "TFavouriteReport.h"
#include "TGException.h"
#include "TListFilterForm.h"
#include "TOrderAndGroupingSettings.h"
#include "TReportCategory.h"
#include "TReportManager.h"
#include "TReportSession.h"
#include "TScriptEventManager.h"
#include "UserSettingsStores.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Extra data roles beside Qt::UserRole, which holds the pointer to the object behind an item. The
// kind tells which type that pointer has, and reportOf and favouriteOf cast on the strength of it,
// so a wrong kind on an item gives a wrong cast.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kFavouriteKind = 2;
// Set by recaption and read by TModifiedItemDelegate. The delegate sees only the index, so the
// modified flag has to travel with the item.
constexpr int kModifiedRole = Qt::UserRole + 2;
// The dark shade is the item's foreground. The light one replaces it on the selection background,
// where maroon would be hard to read.
const QColor kModified(128, 0, 0);
const QColor kModifiedSelected(255, 196, 196);

// Modified categories and reports: maroon, light red when selected.
class TModifiedItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The item's own foreground colours unselected text only; selected text is drawn in the
    // palette's HighlightedText, which recaption cannot reach through the item. The base call must
    // come first because it fills the option from the index, and a colour set before it could be
    // lost.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(kModifiedRole).toBool())
            option->palette.setColor(QPalette::HighlightedText, kModifiedSelected);
    }
};
// Captions of row 0 in the filter and grouping combos. The change handlers recognise that row by
// its index, not by this text, so the captions can be reworded but must stay the first row.
const QString kNoFilter = QStringLiteral("< ") + QStringLiteral("Nefiltrovat") + QStringLiteral(" >");
const QString kNoGrouping = QStringLiteral("< ") + QStringLiteral("Nevytvářet skupiny záznamů") + QStringLiteral(" >");

// Creates an action that belongs to the window. SP_CustomBase as the picture means no icon; such
// an action needs a caption to be visible on a button.
QAction *dialogAction(QWidget *owner, const QString &name, const QString &caption, const QString &hint,
                QStyle::StandardPixmap picture = QStyle::SP_CustomBase)
{
    auto *a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    if (picture != QStyle::SP_CustomBase)
        a->setIcon(owner->style()->standardIcon(picture));
    // Adding the action to the window keeps its shortcut working whether or not a button showing
    // it is on the current page.
    owner->addAction(a);
    return a;
}

// The default action keeps the button's text, icon, tool tip and enabled state in step with the
// action; visibility needs the extra connection below. The button is returned without a parent and
// is adopted once its layout is set on a widget.
QToolButton *toolButton(QAction *a)
{
    auto *b = new QToolButton;
    b->setDefaultAction(a);
    b->setObjectName(QStringLiteral("SB_") + a->objectName());
    b->setAutoRaise(true);
    // A hidden action takes its button away.
    QObject::connect(a, &QAction::changed, b, [a, b] { b->setVisible(a->isVisible()); });
    return b;
}

// A QPushButton has no default action, so the properties are copied here and copied again whenever
// the action changes. That is how setPrintAction can turn a print button into an export button by
// touching the action alone.
QPushButton *pushButton(QAction *a)
{
    auto *b = new QPushButton(a->icon(), a->text());
    b->setObjectName(QStringLiteral("B_") + a->objectName());
    b->setToolTip(a->toolTip());
    // The click goes through the action, so buttons, shortcuts and trigger() calls all reach the
    // same handler, and a disabled action ignores it.
    QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
    // The button is the context object, so the connection ends with it and the captured pointer is
    // not used after the button is deleted.
    QObject::connect(a, &QAction::changed, b, [a, b] {
        b->setEnabled(a->isEnabled());
        b->setText(a->text());
        b->setToolTip(a->toolTip());
        b->setIcon(a->icon());
        b->setVisible(a->isVisible());
    });
    return b;
}

// Marks the combos as being filled by the window (their changes are not the user's).
class TFilling {
public:
    // Remembers the former value instead of assuming false, so nested guards work: the outer one
    // saves false, an inner one saves true and puts true back, and only the end of the outer scope
    // returns the flag to false. Being a destructor's work, this also happens when filling throws.
    explicit TFilling(bool &flag) : m_flag(flag), m_previous(flag) { m_flag = true; }
    ~TFilling() { m_flag = m_previous; }

private:
    // A reference to the window's own flag, so a guard has to be a local that ends before the
    // window does.
    bool &m_flag;
    bool m_previous;
};

QLabel *formBoldLabel(const QString &text)
{
    auto *l = new QLabel(text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// Wraps a layout in a named widget so that a whole group can be enabled or disabled at once.
// setLayout hands the layout and the widgets in it over to the new panel.
QWidget *panel(QLayout *layout, const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setLayout(layout);
    layout->setContentsMargins(0, 2, 0, 2);
    return w;
}

QComboBox *dropDownList(const QString &name)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->setEditable(false);
    c->setMinimumWidth(240);
    // The width hint does not follow the longest entry, so a long filter or setting name cannot
    // stretch the window; the minimum of 240 keeps the list usable.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

} // namespace

// Builds the window and reads its settings, but leaves m_manager empty. initialise() must be
// called before the window is shown, because showEvent and the tree handlers use the manager
// without testing it.
TAbstractReportManagerDialogForm::TAbstractReportManagerDialogForm(QWidget *owner, int managerNumber,
                                                                   TReportClass reportClass)
    : TAbstractDBForm(owner), m_number(managerNumber), m_reportClass(std::move(reportClass)),
      m_settings(std::make_unique<TGConfigurationContainer>())
{
    loadSettingsCCFFromDatabase(managerNumber);
    setObjectName(QStringLiteral("TAbstractReportManagerDialogForm"));
    setWindowTitle(QStringLiteral("Manažer výstupních sestav"));
    setProperty("helpContext", 10270);
    PageControlReportManager = new QTabWidget(this);
    PageControlReportManager->setObjectName(QStringLiteral("PageControlReportManager"));
    // The order of the two calls matters twice. It makes the report page tab 0, which the tab
    // handler and showEvent count on, and it creates A_Close, which the favourites page uses for
    // its own button.
    buildReportPage();
    buildFavouritesPage();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControlReportManager);
    // Comes after both pages because it connects their widgets. Adding the tabs earlier also means
    // that the tab change this causes does not yet reach the handlers, which would need the
    // manager.
    connectActions();
    resize(820, 640);
}

// Tears down in dependency order: settings are stored while the manager still exists, the
// favourites go before the reports they refer to, and the manager goes before m_settings, from
// which it was given its section.
TAbstractReportManagerDialogForm::~TAbstractReportManagerDialogForm()
{
    // The window's and the current category's settings; what another program
    // changed meanwhile is not written over, and told of once.
    UserSettingsStores stores;
    stores.store(UserSettingsStores::managerSettings(), [this] { storeSettingsCCFToDatabase(m_number); });
    // The manager is missing if the window is destroyed without initialise() having run. The
    // category's settings go through the same stores object, so the message below covers both.
    if (m_manager)
        m_manager->leaveCurrentCategory(stores);
    const QString notStored = stores.notStoredText();
    if (!notStored.isEmpty())
        TReportManagerServices::instance().showException(notStored);
    clearFavouriteTree();
    m_events.reset();
    try {
        m_manager.reset();
    } catch (const TGException &) {
        // The window is going: what cannot be stored of the category's settings is lost.
    }
}

// Second stage of construction, to be run once before the window is shown. The manager has to
// exist before the catalogue can be loaded into it.
void TAbstractReportManagerDialogForm::initialise()
{
    TGConfigurationContainer *managerSettings = m_settings->setContext(QStringLiteral("ReportManager"), true);
    m_settings->setContext(QString(), false);
    // The manager receives a pointer obtained from m_settings, so the container must outlive it.
    // The destructor sees to this by resetting the manager in its body, before the members are
    // destroyed.
    m_manager = std::make_unique<TReportManager>(m_number, m_reportClass, managerSettings);
    m_events = TBrowserServices::instance().createScriptEvents(className(), {kEventOpen, kEventClose});
    m_lists = std::make_unique<TFavouriteLists>(m_number);
    loadCategoriesAndReports();
    // Applied last, so that the user-defined categories and reports just loaded are there when the
    // rights are worked out.
    m_manager->applyUserRights();
}

// --- building ---

void TAbstractReportManagerDialogForm::buildReportPage()
{
    // This page must be the first one added: index 0 is what the tab handler and showEvent take
    // for the report page.
    TabSheetReportList = new QWidget;
    TabSheetReportList->setObjectName(QStringLiteral("TabSheetReportList"));
    PageControlReportManager->addTab(TabSheetReportList, QStringLiteral("Seznam všech sestav podle kategorií"));

    // The ampersand marks the keyboard mnemonic, which pushButton carries over with the caption.
    // Actions with an empty caption further down appear only as icon tool buttons and rely on
    // their hint to explain them.
    A_ReportPreview = dialogAction(this, QStringLiteral("A_ReportPreview"), QStringLiteral("Náhle&d"),
                             QStringLiteral("Náhled aktuální sestavy"), QStyle::SP_FileDialogContentsView);
    A_ReportPrint = dialogAction(this, QStringLiteral("A_ReportPrint"), QStringLiteral("&Tisk"),
                           QStringLiteral("Tisk aktuální sestavy"), QStyle::SP_DialogApplyButton);
    A_Close = dialogAction(this, QStringLiteral("A_Close"), QStringLiteral("&Zavřít"),
                     QStringLiteral("Zavřít okno manažeru sestav"), QStyle::SP_DialogCloseButton);
    // Esc closes the window as its button does (a dropped-down list takes Esc first).
    A_Close->setShortcut(QKeySequence(Qt::Key_Escape));
    A_SetOrder = dialogAction(this, QStringLiteral("A_SetOrder"), QString(), QStringLiteral("Nastavení řazení akt. kategorie"),
                        QStyle::SP_ArrowDown);
    A_SetFilter = dialogAction(this, QStringLiteral("A_SetFilter"), QString(),
                         QStringLiteral("Nastavení filtrů akt. kategorie"), QStyle::SP_FileDialogListView);
    A_SetGrouping = dialogAction(this, QStringLiteral("A_SetGrouping"), QString(), QStringLiteral("Nastavení skupinování"),
                           QStyle::SP_FileDialogDetailedView);
    A_Show_Hide_ExtInfo = dialogAction(this, QStringLiteral("A_Show_Hide_ExtInfo"), QString(),
                                 QStringLiteral("Zobrazit/skrýt rozšiřující informace"), QStyle::SP_MessageBoxInformation);
    // The check mark is the only place where the extended display is remembered; extendedInfo()
    // reads it. Qt toggles it before emitting triggered, so the handler already sees the new
    // state.
    A_Show_Hide_ExtInfo->setCheckable(true);
    A_NewReport = dialogAction(this, QStringLiteral("A_NewReport"), QString(),
                         QStringLiteral("Vytvořit novou sestavu/kategorii "), QStyle::SP_FileIcon);
    A_NewReportFromCopy =
        dialogAction(this, QStringLiteral("A_NewReportFromCopy"), QString(),
               QStringLiteral("Vytvořit novou sestavu/kategorii z kopie aktuální sestavy/kategorie"),
               QStyle::SP_FileLinkIcon);
    A_EditReport = dialogAction(this, QStringLiteral("A_EditReport"), QString(), QStringLiteral("Editace sestavy/kategorie"),
                          QStyle::SP_DesktopIcon);
    A_RenameReport = dialogAction(this, QStringLiteral("A_RenameReport"), QString(),
                            QStringLiteral("Přejmenovat sestavu/kategorii"), QStyle::SP_BrowserReload);
    A_Properties = dialogAction(this, QStringLiteral("A_Properties"), QString(), QStringLiteral("Vlastnosti sestavy/kategorie"),
                          QStyle::SP_FileDialogInfoView);
    A_DeleteReport = dialogAction(this, QStringLiteral("A_DeleteReport"), QString(), QStringLiteral("Zrušit sestavu/kategorii"),
                            QStyle::SP_TrashIcon);
    A_LoadReport = dialogAction(this, QStringLiteral("A_LoadReport"), QString(),
                          QStringLiteral("Načíst sestavu/kategorii ze souboru"), QStyle::SP_DialogOpenButton);
    A_SaveReport = dialogAction(this, QStringLiteral("A_SaveReport"), QString(),
                          QStringLiteral("Uložit sestavu/kategorii do souboru"), QStyle::SP_DialogSaveButton);
    // Has no icon, so the caption itself must show; its tool button is switched to text only
    // below.
    A_AddReportToFavorites = dialogAction(this, QStringLiteral("A_AddReportToFavorites"), QStringLiteral(">>"),
                                    QStringLiteral("Přidat sestavu do seznamu oblíbených"));

    // The tree has two levels: categories at the top and their reports beneath. categoryOf and
    // reportOf tell the two apart by whether an item has a parent.
    TreeViewReports = new QTreeWidget;
    TreeViewReports->setObjectName(QStringLiteral("TreeViewReports"));
    TreeViewReports->setHeaderHidden(true);
    // Captions are computed by recaption, so typing over them in place is turned off; renaming
    // goes through its action.
    TreeViewReports->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate. Making the tree the parent is what gets it
    // deleted.
    TreeViewReports->setItemDelegate(new TModifiedItemDelegate(TreeViewReports));

    auto *tools = new QHBoxLayout;
    for (QAction *a : {A_NewReport, A_NewReportFromCopy, A_EditReport, A_RenameReport, A_Properties, A_DeleteReport,
                       A_LoadReport, A_SaveReport})
        tools->addWidget(toolButton(a));
    // The stretch pushes the extended-information button to the right edge, away from the buttons
    // that act on the catalogue.
    tools->addStretch();
    tools->addWidget(toolButton(A_Show_Hide_ExtInfo));
    m_catalogueRow = panel(tools, QStringLiteral("PanelTools"));

    LabeCurrReport_CategoryTitle = new QLabel(QStringLiteral("Aktuální sestava:"));
    LabeCurrReport_CategoryTitle->setObjectName(QStringLiteral("LabeCurrReport_CategoryTitle"));
    LabelCurrReport = formBoldLabel(QString());
    LabelCurrReport->setObjectName(QStringLiteral("LabelCurrReport"));
    LabelReport_CategoryDescriptionTitle = new QLabel(QStringLiteral("Popis sestavy:"));
    LabelReport_CategoryDescriptionTitle->setObjectName(QStringLiteral("LabelReport_CategoryDescriptionTitle"));
    LabelReportDescription = new QLabel;
    LabelReportDescription->setObjectName(QStringLiteral("LabelReportDescription"));
    LabelReportDescription->setWordWrap(true);
    LabelReportDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *current = new QVBoxLayout;
    current->addWidget(LabeCurrReport_CategoryTitle);
    current->addWidget(LabelCurrReport);
    current->addWidget(LabelReport_CategoryDescriptionTitle);
    // The description has the only stretch in this box, so it takes the spare height and long
    // wrapped texts have room.
    current->addWidget(LabelReportDescription, 1);
    PanelCurrReport = panel(current, QStringLiteral("PanelCurrReport"));

    // Builds the caption, combo and button group shared by filter, order and grouping. The label
    // and combo are references to pointers because the lambda creates them and stores them in the
    // window's members; extra is a plain pointer and must exist before the call.
    const auto comboPanel = [](QLabel *&label, const QString &labelName, const QString &caption, QComboBox *&combo,
                               const QString &comboName, QAction *button, const QString &panelName,
                               QCheckBox *extra = nullptr) {
        label = new QLabel(caption);
        label->setObjectName(labelName);
        combo = dropDownList(comboName);
        auto *row = new QHBoxLayout;
        row->addWidget(combo, 1);
        row->addWidget(toolButton(button));
        auto *box = new QVBoxLayout;
        box->addWidget(label);
        box->addLayout(row);
        if (extra)
            box->addWidget(extra);
        return panel(box, panelName);
    };
    // Created ahead of the panels because the grouping panel takes it as its extra widget. Passing
    // it before it exists would leave the check box out of the layout.
    CheckBoxPrintOnlySums = new QCheckBox(QStringLiteral("Tisknout pouze součty"));
    CheckBoxPrintOnlySums->setObjectName(QStringLiteral("CheckBoxPrintOnlySums"));
    PanelFilter = comboPanel(LabelAktFiltr, QStringLiteral("LabelAktFiltr"), QStringLiteral("Aktuální filtr"),
                             ComboBoxFilter, QStringLiteral("ComboBoxFilter"), A_SetFilter, QStringLiteral("PanelFilter"));
    PanelOrder = comboPanel(LabelAktRazeni, QStringLiteral("LabelAktRazeni"), QStringLiteral("Aktuální řazení"),
                            ComboBoxOrder, QStringLiteral("ComboBoxOrder"), A_SetOrder, QStringLiteral("PanelOrder"));
    PanelGrouping = comboPanel(LabelAktVytvareniSkupin, QStringLiteral("LabelAktVytvareniSkupin"),
                               QStringLiteral("Akt. vytváření skupin"), ComboBoxGrouping,
                               QStringLiteral("ComboBoxGrouping"), A_SetGrouping, QStringLiteral("PanelGrouping"),
                               CheckBoxPrintOnlySums);

    LabelPridaniDoSeznamuOblibenych = new QLabel(QStringLiteral("Přidat do seznamu oblíbených sestav:"));
    LabelPridaniDoSeznamuOblibenych->setObjectName(QStringLiteral("LabelPridaniDoSeznamuOblibenych"));
    DBLookupComboBoxFavoriteReports = dropDownList(QStringLiteral("DBLookupComboBoxFavoriteReports"));
    auto *favRow = new QHBoxLayout;
    favRow->addWidget(DBLookupComboBoxFavoriteReports, 1);
    auto *addButton = toolButton(A_AddReportToFavorites);
    // The action has no icon, so the button is told to show its text.
    addButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    favRow->addWidget(addButton);
    auto *favBox = new QVBoxLayout;
    favBox->addWidget(LabelPridaniDoSeznamuOblibenych);
    favBox->addLayout(favRow);
    PanelAddToFavuorites = panel(favBox, QStringLiteral("PanelAddToFavuorites"));

    auto *right = new QVBoxLayout;
    // Only the description panel stretches; the combo panels below keep their natural height when
    // the window grows.
    right->addWidget(PanelCurrReport, 1);
    right->addWidget(PanelFilter);
    right->addWidget(PanelOrder);
    right->addWidget(PanelGrouping);
    right->addWidget(PanelAddToFavuorites);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton(A_ReportPreview));
    buttons->addWidget(pushButton(A_ReportPrint));
    buttons->addStretch();
    buttons->addWidget(pushButton(A_Close));
    right->addLayout(buttons);

    auto *left = new QVBoxLayout;
    left->addWidget(m_catalogueRow);
    left->addWidget(TreeViewReports, 1);
    // Constructing the layout on the tab page makes the page the parent of everything placed in
    // it, including the nested rows.
    auto *page = new QHBoxLayout(TabSheetReportList);
    // Tree and right-hand column share the width 3 to 2. At the initial 820 pixels that is roughly
    // 492 and 328 before margins, which leaves room for the combos' minimum of 240.
    page->addLayout(left, 3);
    page->addLayout(right, 2);
}

// Needs the tab widget and A_Close, so it can run only after buildReportPage.
void TAbstractReportManagerDialogForm::buildFavouritesPage()
{
    TabSheetFavoriteReports = new QWidget;
    TabSheetFavoriteReports->setObjectName(QStringLiteral("TabSheetFavoriteReports"));
    PageControlReportManager->addTab(TabSheetFavoriteReports, QStringLiteral("Seznamy oblíbených sestav"));

    A_FavouriteList_New = dialogAction(this, QStringLiteral("A_FavouriteList_New"), QString(),
                                 QStringLiteral("Vytvořit nový seznam oblíbených sestav"), QStyle::SP_FileIcon);
    A_FavouriteList_Rename = dialogAction(this, QStringLiteral("A_FavouriteList_Rename"), QString(),
                                    QStringLiteral("Přejmenovat seznam oblíbených sestav"), QStyle::SP_BrowserReload);
    A_FavouriteList_Delete = dialogAction(this, QStringLiteral("A_FavouriteList_Delete"), QString(),
                                    QStringLiteral("Zrušit seznam oblíbených sestav"), QStyle::SP_TrashIcon);
    A_FavouriteList_OpenQueries =
        dialogAction(this, QStringLiteral("A_FavouriteList_OpenQueries"), QString(),
               QStringLiteral("Připravit data pro tisk všech oblíbených sestav v seznamu"), QStyle::SP_DriveHDIcon);
    A_FavouriteList_Print = dialogAction(this, QStringLiteral("A_FavouriteList_Print"), QString(),
                                   QStringLiteral("Tisk všech oblíbených sestav v seznamu"), QStyle::SP_DialogApplyButton);
    A_FavouriteReport_Rename = dialogAction(this, QStringLiteral("A_FavouriteReport_Rename"), QString(),
                                      QStringLiteral("Přejmenovat akt. oblíbenou sestavu"), QStyle::SP_BrowserReload);
    A_FavouriteReport_Properties =
        dialogAction(this, QStringLiteral("A_FavouriteReport_Properties"), QString(),
               QStringLiteral("Vlastnosti akt. oblíbené sestavy"), QStyle::SP_FileDialogInfoView);
    A_FavouriteReport_Delete = dialogAction(this, QStringLiteral("A_FavouriteReport_Delete"), QString(),
                                      QStringLiteral("Zrušit akt. oblíbenou sestavu"), QStyle::SP_TrashIcon);
    A_FavouriteReport_OpenQuery =
        dialogAction(this, QStringLiteral("A_FavouriteReport_OpenQuery"), QString(),
               QStringLiteral("Připravit data pro tisk akt. oblíbené sestavy"), QStyle::SP_DriveHDIcon);
    A_FavouriteReport_Preview =
        dialogAction(this, QStringLiteral("A_FavouriteReport_Preview"), QStringLiteral("&Náhled"),
               QStringLiteral("Zobrazit náhled na akt. oblíbenou sestavu"), QStyle::SP_FileDialogContentsView);
    A_FavouriteReport_Print = dialogAction(this, QStringLiteral("A_FavouriteReport_Print"), QStringLiteral("&Tisk"),
                                     QStringLiteral("Tisk akt. oblíbené sestavy"), QStyle::SP_DialogApplyButton);
    // Has no picture, so its push button shows the caption alone.
    A_FavouriteReport_PrintCategory =
        dialogAction(this, QStringLiteral("A_FavouriteReport_PrintCategory"), QStringLiteral("Tisk &kategorie"),
               QStringLiteral("Tisk všech oblíbených sestav v akt. kategorii"));

    Label1 = new QLabel(QStringLiteral("Aktuální seznam"));
    Label1->setObjectName(QStringLiteral("Label1"));
    DBLookupComboBoxCurrentFavoriteList = dropDownList(QStringLiteral("DBLookupComboBoxCurrentFavoriteList"));
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(Label1);
    listRow->addWidget(DBLookupComboBoxCurrentFavoriteList, 1);
    for (QAction *a : {A_FavouriteList_New, A_FavouriteList_Rename, A_FavouriteList_Delete, A_FavouriteList_OpenQueries,
                       A_FavouriteList_Print})
        listRow->addWidget(toolButton(a));

    // Two levels like the report tree, but the children are favourites: favouriteOf accepts them
    // only if they carry kFavouriteKind. It keeps the standard delegate, as recaption does not
    // mark favourites as modified.
    TreeViewFavouriteList = new QTreeWidget;
    TreeViewFavouriteList->setObjectName(QStringLiteral("TreeViewFavouriteList"));
    TreeViewFavouriteList->setHeaderHidden(true);
    TreeViewFavouriteList->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *favTools = new QHBoxLayout;
    for (QAction *a : {A_FavouriteReport_Rename, A_FavouriteReport_Properties, A_FavouriteReport_Delete,
                       A_FavouriteReport_OpenQuery})
        favTools->addWidget(toolButton(a));
    favTools->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pushButton(A_FavouriteReport_Preview));
    buttons->addWidget(pushButton(A_FavouriteReport_Print));
    buttons->addWidget(pushButton(A_FavouriteReport_PrintCategory));
    buttons->addStretch();
    auto *close = pushButton(A_Close);
    // pushButton names a button after its action, so this second button for A_Close would share
    // its name with the one on the report page. Looking a button up by name needs them to differ.
    close->setObjectName(QStringLiteral("B_A_Close2"));
    buttons->addWidget(close);

    auto *page = new QVBoxLayout(TabSheetFavoriteReports);
    page->addLayout(listRow);
    page->addLayout(favTools);
    page->addWidget(TreeViewFavouriteList, 1);
    page->addLayout(buttons);
}

// Ties widgets to handlers once, at the end of construction. Which signal is used matters: some
// are emitted only for the user's actions, others for changes made by the program as well.
void TAbstractReportManagerDialogForm::connectActions()
{
    // Turns a member function into a slot that reports a TGException to the user, because an
    // exception must not travel through Qt's signal delivery. Other exception types are not caught
    // here.
    const auto guarded = [this](void (TAbstractReportManagerDialogForm::*handler)()) {
        // Captures the handler by value, so the slot outlives this function. It takes no
        // arguments, which lets it serve signals with different parameters; handlers read the
        // widgets' state themselves.
        return [this, handler] {
            try {
                (this->*handler)();
            } catch (const TGException &e) {
                TReportManagerServices::instance().showFailure(e);
            }
        };
    };
    // An action missing from this table does nothing when triggered, so a new action needs a row
    // here besides its creation in one of the page builders.
    const std::pair<QAction *, void (TAbstractReportManagerDialogForm::*)()> handlers[] = {
        {A_ReportPreview, &TAbstractReportManagerDialogForm::A_ReportPreviewExecute},
        {A_ReportPrint, &TAbstractReportManagerDialogForm::A_ReportPrintExecute},
        {A_Close, &TAbstractReportManagerDialogForm::A_CloseExecute},
        {A_SetOrder, &TAbstractReportManagerDialogForm::A_SetOrderExecute},
        {A_SetFilter, &TAbstractReportManagerDialogForm::A_SetFilterExecute},
        {A_SetGrouping, &TAbstractReportManagerDialogForm::A_SetGroupingExecute},
        {A_Show_Hide_ExtInfo, &TAbstractReportManagerDialogForm::A_Show_Hide_ExtInfoExecute},
        {A_NewReport, &TAbstractReportManagerDialogForm::A_NewReportExecute},
        {A_NewReportFromCopy, &TAbstractReportManagerDialogForm::A_NewReportFromCopyExecute},
        {A_EditReport, &TAbstractReportManagerDialogForm::A_EditReportExecute},
        {A_RenameReport, &TAbstractReportManagerDialogForm::A_RenameReportExecute},
        {A_Properties, &TAbstractReportManagerDialogForm::A_PropertiesExecute},
        {A_DeleteReport, &TAbstractReportManagerDialogForm::A_DeleteReportExecute},
        {A_LoadReport, &TAbstractReportManagerDialogForm::A_LoadReportExecute},
        {A_SaveReport, &TAbstractReportManagerDialogForm::A_SaveReportExecute},
        {A_AddReportToFavorites, &TAbstractReportManagerDialogForm::A_AddReportToFavoritesExecute},
        {A_FavouriteList_New, &TAbstractReportManagerDialogForm::A_FavouriteList_NewExecute},
        {A_FavouriteList_Rename, &TAbstractReportManagerDialogForm::A_FavouriteList_RenameExecute},
        {A_FavouriteList_Delete, &TAbstractReportManagerDialogForm::A_FavouriteList_DeleteExecute},
        {A_FavouriteList_OpenQueries, &TAbstractReportManagerDialogForm::A_FavouriteList_OpenQueriesExecute},
        {A_FavouriteList_Print, &TAbstractReportManagerDialogForm::A_FavouriteList_PrintExecute},
        {A_FavouriteReport_Rename, &TAbstractReportManagerDialogForm::A_FavouriteReport_RenameExecute},
        {A_FavouriteReport_Properties, &TAbstractReportManagerDialogForm::A_FavouriteReport_PropertiesExecute},
        {A_FavouriteReport_Delete, &TAbstractReportManagerDialogForm::A_FavouriteReport_DeleteExecute},
        {A_FavouriteReport_OpenQuery, &TAbstractReportManagerDialogForm::A_FavouriteReport_OpenQueryExecute},
        {A_FavouriteReport_Preview, &TAbstractReportManagerDialogForm::A_FavouriteReport_PreviewExecute},
        {A_FavouriteReport_Print, &TAbstractReportManagerDialogForm::A_FavouriteReport_PrintExecute},
        {A_FavouriteReport_PrintCategory, &TAbstractReportManagerDialogForm::A_FavouriteReport_PrintCategoryExecute},
    };
    for (const auto &[a, handler] : handlers)
        connect(a, &QAction::triggered, this, guarded(handler));

    // Also emitted when the program moves or removes the current item, not just on a click, so the
    // handler has to cope with there being no current item.
    connect(TreeViewReports, &QTreeWidget::currentItemChanged, this,
            guarded(&TAbstractReportManagerDialogForm::TreeViewReportsChange));
    // A category gives a null report here, so double-clicking one is left to the tree's own
    // expanding and collapsing. For a report the action is triggered, which keeps the guarded path
    // of the button.
    connect(TreeViewReports, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (reportOf(item) && A_ReportPreview->isEnabled())
            A_ReportPreview->trigger();
    });
    // The root icons show whether a branch is open, so they are refreshed on both expanding and
    // collapsing.
    connect(TreeViewReports, &QTreeWidget::itemExpanded, this, [this] { updateTreeIcons(TreeViewReports); });
    connect(TreeViewReports, &QTreeWidget::itemCollapsed, this, [this] { updateTreeIcons(TreeViewReports); });
    // currentIndexChanged is also emitted while the program refills the combo. The three combo
    // handlers therefore test m_filling before they pass a choice on.
    connect(ComboBoxOrder, &QComboBox::currentIndexChanged, this,
            guarded(&TAbstractReportManagerDialogForm::ComboBoxOrderChange));
    connect(ComboBoxFilter, &QComboBox::currentIndexChanged, this,
            guarded(&TAbstractReportManagerDialogForm::ComboBoxFilterChange));
    connect(ComboBoxGrouping, &QComboBox::currentIndexChanged, this,
            guarded(&TAbstractReportManagerDialogForm::ComboBoxGroupingChange));
    // clicked comes only from the user, unlike toggled. TreeViewReportsChange can thus call
    // setChecked to display a category's value without writing it back to another category.
    connect(CheckBoxPrintOnlySums, &QCheckBox::clicked, this,
            guarded(&TAbstractReportManagerDialogForm::CheckBoxPrintOnlySumsClick));
    // Enabling is recomputed for the page coming into view, since the two pages have separate sets
    // of actions.
    connect(PageControlReportManager, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            updateReportActions();
        else
            updateFavouriteActions();
    });
    // activated is emitted only when the user picks an entry, so filling the list combos does not
    // run these handlers.
    connect(DBLookupComboBoxCurrentFavoriteList, &QComboBox::activated, this,
            guarded(&TAbstractReportManagerDialogForm::DBLookupComboBoxCurrentFavoriteListClick));
    connect(DBLookupComboBoxFavoriteReports, &QComboBox::activated, this,
            guarded(&TAbstractReportManagerDialogForm::DBLookupComboBoxFavoriteReportsClick));
    connect(TreeViewFavouriteList, &QTreeWidget::currentItemChanged, this, [this] { updateFavouriteActions(); });
    connect(TreeViewFavouriteList, &QTreeWidget::itemExpanded, this, [this] { updateTreeIcons(TreeViewFavouriteList); });
    connect(TreeViewFavouriteList, &QTreeWidget::itemCollapsed, this,
            [this] { updateTreeIcons(TreeViewFavouriteList); });
}

// --- settings ---

void TAbstractReportManagerDialogForm::loadSettingsCCFFromDatabase(int managerNumber)
{
    TWaitCursor wait;
    // The state as read is kept for storing: comparing with it is how a change made meanwhile by
    // another program is noticed.
    m_settingsAsRead = ReportManagerSettings::load(*m_settings, managerNumber);
}

void TAbstractReportManagerDialogForm::storeSettingsCCFToDatabase(int managerNumber)
{
    TWaitCursor wait;
    // Passes on what loadSettingsCCFFromDatabase read, so the two calls belong together and must
    // use the same manager number.
    ReportManagerSettings::store(*m_settings, managerNumber, m_settingsAsRead);
}

void TAbstractReportManagerDialogForm::loadCategoriesAndReports()
{
    // Categories come first because a report belongs to a category.
    m_manager->loadUserDefinedCategoriesFromDatabase();
    m_manager->loadUserDefinedReportsFromDatabase(TReportManagerServices::instance().fastRM());
}

// Puts in the values that do not depend on the selection: the current date and time and the user.
// Callers fill a fresh container for each operation, so the time is that of the operation, not of
// the window's opening.
void TAbstractReportManagerDialogForm::setReportVariables(TGConfigurationContainer &variables)
{
    TBrowserServices &program = TBrowserServices::instance();
    variables.currentSetDateTime(QStringLiteral("CURR_DATE"), Date(), true);
    variables.currentSetDateTime(QStringLiteral("CURR_DATETIME"), Now(), true);
    variables.currentSetString(QStringLiteral("CURR_USER"), TReportSession::current().userName(), true);
    variables.currentSetString(QStringLiteral("CURR_USER_FIRST_NAME"), program.userFirstName(), true);
    variables.currentSetString(QStringLiteral("CURR_USER_LAST_NAME"), program.userLastName(), true);
}

// Adds the manager's variables to the common ones. The filter editor uses only setReportVariables;
// selecting, printing and previewing use this full set.
void TAbstractReportManagerDialogForm::fillVariables(TGConfigurationContainer &variables)
{
    setReportVariables(variables);
    m_manager->setReportVariables(variables);
}

bool TAbstractReportManagerDialogForm::extendedInfo() const
{
    return A_Show_Hide_ExtInfo->isChecked();
}

void TAbstractReportManagerDialogForm::logRecord(const QString &description, const QString &comment)
{
    TReportManagerServices::instance().addRecordToLog(description, comment);
}

// --- the tree ---

TReportCategory *TAbstractReportManagerDialogForm::categoryOf(const QTreeWidgetItem *item)
{
    // Only top-level items stand for categories; for a child, or no item at all, the result is
    // null. Callers use that to tell which kind of item is selected.
    if (!item || item->parent())
        return nullptr;
    // An item that was given no pointer yields null, because an empty variant converts to a null
    // void pointer.
    return static_cast<TReportCategory *>(item->data(0, Qt::UserRole).value<void *>());
}

// A child without a kind counts as a report: its missing data reads as 0, which is not
// kFavouriteKind (2). For a given item at most one of categoryOf, reportOf and favouriteOf returns
// an object.
TReport *TAbstractReportManagerDialogForm::reportOf(const QTreeWidgetItem *item)
{
    if (!item || !item->parent() || item->data(0, kKindRole).toInt() == kFavouriteKind)
        return nullptr;
    // The pointer is stored as void, so nothing checks its type. Code that fills a tree must store
    // exactly a TReport pointer for such an item, and the item must not be used after its report
    // is deleted.
    return static_cast<TReport *>(item->data(0, Qt::UserRole).value<void *>());
}

TFavouriteReport *TAbstractReportManagerDialogForm::favouriteOf(const QTreeWidgetItem *item)
{
    // The exact counterpart of the test in reportOf, so a child is taken either as a report or as
    // a favourite, never as both.
    if (!item || !item->parent() || item->data(0, kKindRole).toInt() != kFavouriteKind)
        return nullptr;
    return static_cast<TFavouriteReport *>(item->data(0, Qt::UserRole).value<void *>());
}

// Brings an item's caption, colour and modified flag in line with its object. It has to be called
// after a change to the object, as the item does not follow by itself; favourites pass through
// unchanged.
void TAbstractReportManagerDialogForm::recaption(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (TReportCategory *c = categoryOf(item)) {
        item->setText(0, c->getDisplayCaption(extendedInfo()));
        // Black is set explicitly so that an item loses its maroon once its category is no longer
        // modified.
        item->setForeground(0, c->modified() ? kModified : QColor(Qt::black));
        // Feeds the delegate, which needs the flag to colour the same item while it is selected.
        item->setData(0, kModifiedRole, c->modified());
    } else if (TReport *r = reportOf(item)) {
        item->setText(0, r->getDisplayCaption(extendedInfo()));
        item->setForeground(0, r->modified() ? kModified : QColor(Qt::black));
        item->setData(0, kModifiedRole, r->modified());
    }
}

// Serves both trees: each child is tried as a favourite first and as a plain report otherwise.
// Only two levels are visited, which is all that the trees' item lookups know.
void TAbstractReportManagerDialogForm::updateTreeIcons(QTreeWidget *tree)
{
    QStyle *st = style();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = tree->topLevelItem(i);
        const TReportCategory *c = categoryOf(root);
        const bool fixed = c && c->fixed();
        // Fixed categories get drive pictures and the others folders, each with an open and a
        // closed form. A root without a category is treated as not fixed.
        root->setIcon(0, st->standardIcon(fixed ? (root->isExpanded() ? QStyle::SP_DriveHDIcon : QStyle::SP_DriveFDIcon)
                                                : (root->isExpanded() ? QStyle::SP_DirOpenIcon
                                                                      : QStyle::SP_DirClosedIcon)));
        for (int k = 0; k < root->childCount(); ++k) {
            QTreeWidgetItem *child = root->child(k);
            const TFavouriteReport *f = favouriteOf(child);
            // A favourite takes its picture from the report it refers to. If it has none, the type
            // stays empty, matches neither comparison and leaves the default list picture.
            const TReport *r = f ? f->report() : reportOf(child);
            const QString type = r ? r->typeCode() : QString();
            QStyle::StandardPixmap picture = QStyle::SP_FileDialogListView;
            if (type.compare(TReport::kDesigned, Qt::CaseInsensitive) == 0)
                picture = QStyle::SP_FileDialogDetailedView;
            else if (type.compare(TReport::kExport, Qt::CaseInsensitive) == 0)
                picture = QStyle::SP_DialogSaveButton;
            // Tested last so that prepared data overrides the picture chosen by type.
            if (f && f->query())
                picture = QStyle::SP_DialogApplyButton; // its data is prepared
            child->setIcon(0, st->standardIcon(picture));
        }
    }
}

// Makes the selected item current in the manager and then shows it in the right-hand column. The
// manager's current category and report, not the tree, are what the combos and the print handlers
// work from afterwards.
void TAbstractReportManagerDialogForm::TreeViewReportsChange()
{
    updateReportActions();
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    TReportCategory *category = categoryOf(item);
    TReport *report = reportOf(item);
    TGConfigurationContainer variables;
    fillVariables(variables);
    if (category) {
        category->openStructureDataSet(&variables);
        m_manager->setCurrentCategory(category);
        // A category on its own has no report to print; the print and preview handlers return at
        // once when the current report is null.
        m_manager->setCurrentReport(nullptr);
        // Only the display is reset. setChecked does not emit clicked, so the category's own
        // setting stays as it was.
        CheckBoxPrintOnlySums->setChecked(false);
        LabeCurrReport_CategoryTitle->setText(QStringLiteral("Aktuální kategorie") + u':');
        LabelCurrReport->setText(category->categoryTitle());
        LabelReport_CategoryDescriptionTitle->setText(QStringLiteral("Popis kategorie") + u':');
        LabelReportDescription->setText(category->description());
    } else if (report) {
        report->category()->openStructureDataSet(&variables);
        m_manager->setCurrentCategory(report->category());
        m_manager->setCurrentReport(report);
        // The setting belongs to the category, so moving between reports of one category shows the
        // same value.
        CheckBoxPrintOnlySums->setChecked(report->category()->printOnlySums());
        LabeCurrReport_CategoryTitle->setText(QStringLiteral("Aktuální sestava") + u':');
        LabelCurrReport->setText(report->translatedTitle());
        LabelReport_CategoryDescriptionTitle->setText(QStringLiteral("Popis sestavy") + u':');
        LabelReportDescription->setText(report->translatedDescription());
    } else {
        // Reached when nothing is selected, for instance with an empty tree. Without a category
        // the combos below have no settings to show.
        m_manager->setCurrentCategory(nullptr);
        CheckBoxPrintOnlySums->setChecked(false);
        LabelCurrReport->clear();
        LabelReportDescription->clear();
    }
    // The fill methods ask the manager for the settings of its current category, so they must come
    // after the category has been set above.
    fillOrderCombo();
    fillFilterCombo();
    fillGroupingCombo();
}

void TAbstractReportManagerDialogForm::fillOrderCombo()
{
    // Clearing and refilling emits currentIndexChanged. Without the guard, clear() alone would
    // reach ComboBoxOrderChange with index -1 and replace the stored choice with an empty name.
    TFilling filling(m_filling);
    ComboBoxOrder->clear();
    if (TOrderAndGroupingSettings *order = m_manager->orderSettings()) {
        QStringList names;
        // The call both collects the names and returns the position of the current one. With no
        // settings object the combo is simply left empty.
        int current = order->fillSettingNames(names);
        // A category with no orders yet gets default ones, and the list is read again to pick up
        // their names together with the current position.
        if (names.isEmpty()) {
            createDefaultSettings(*order, 15);
            current = order->fillSettingNames(names);
        }
        ComboBoxOrder->addItems(names);
        // A combo selects its first entry by itself when items are added to an empty list, so the
        // real position has to be set afterwards; -1 clears the selection.
        ComboBoxOrder->setCurrentIndex(current);
    }
}

void TAbstractReportManagerDialogForm::fillFilterCombo()
{
    TFilling filling(m_filling);
    ComboBoxFilter->clear();
    if (TBrowserFilter *filter = m_manager->recordFilter()) {
        QStringList names;
        const int current = filter->GetFilterNames(names);
        ComboBoxFilter->addItem(kNoFilter);
        ComboBoxFilter->addItems(names);
        // Row 0 is the no-filter entry, so positions shift by one: -1 gives row 0, and the third
        // filter, at position 2, gives row 3.
        ComboBoxFilter->setCurrentIndex(current + 1);
    }
}

void TAbstractReportManagerDialogForm::fillGroupingCombo()
{
    TFilling filling(m_filling);
    ComboBoxGrouping->clear();
    if (TOrderAndGroupingSettings *grouping = m_manager->groupingSettings()) {
        QStringList names;
        int current = grouping->fillSettingNames(names);
        if (names.isEmpty()) {
            createDefaultSettings(*grouping, 15);
            grouping->fillSettingNames(names);
            // Default groupings are created for the user to choose from but must not take effect
            // unasked. The current name is emptied, and -1 then leads to row 0, no grouping. The
            // order combo differs here: it keeps whatever is current after the defaults are made.
            grouping->setCurrentSetting(QString());
            current = -1;
        }
        ComboBoxGrouping->addItem(kNoGrouping);
        ComboBoxGrouping->addItems(names);
        ComboBoxGrouping->setCurrentIndex(current + 1);
    }
}

void TAbstractReportManagerDialogForm::ComboBoxOrderChange()
{
    TOrderAndGroupingSettings *order = m_manager->orderSettings();
    if (m_filling || !order)
        return;
    // Settings are selected by name, so the combo must list the names exactly as fillSettingNames
    // returned them.
    order->setCurrentSetting(ComboBoxOrder->currentIndex() < 0 ? QString() : ComboBoxOrder->currentText());
}

void TAbstractReportManagerDialogForm::ComboBoxFilterChange()
{
    TBrowserFilter *filter = m_manager->recordFilter();
    if (m_filling || !filter)
        return;
    // Covers both the no-filter row and an empty selection (-1); either way an empty name is
    // passed to the filter.
    if (ComboBoxFilter->currentIndex() <= 0) {
        filter->SetActualFilterName(QString());
        // Moves a combo left at -1 to the no-filter row, so that what is shown agrees with the
        // filter. The guard keeps this change from entering the handler again; an empty combo
        // stays at -1.
        TFilling filling(m_filling);
        ComboBoxFilter->setCurrentIndex(ComboBoxFilter->count() > 0 ? 0 : -1);
    } else {
        filter->SetActualFilterName(ComboBoxFilter->currentText());
    }
}

void TAbstractReportManagerDialogForm::ComboBoxGroupingChange()
{
    TOrderAndGroupingSettings *grouping = m_manager->groupingSettings();
    if (m_filling || !grouping)
        return;
    // Row 0 and no selection both mean no grouping. groupingFields() recognises the empty name and
    // then returns no fields.
    grouping->setCurrentSetting(ComboBoxGrouping->currentIndex() <= 0 ? QString() : ComboBoxGrouping->currentText());
}

void TAbstractReportManagerDialogForm::CheckBoxPrintOnlySumsClick()
{
    // Without a current report the click is not stored anywhere. With one, the value goes to the
    // report's category and so applies to its other reports too.
    if (m_manager->currentReport())
        m_manager->currentReport()->category()->setPrintOnlySums(CheckBoxPrintOnlySums->isChecked());
}

void TAbstractReportManagerDialogForm::A_SetOrderExecute()
{
    if (TOrderAndGroupingSettings *order = m_manager->orderSettings()) {
        // The flag is false for ordering and true for grouping, since both share one settings
        // class and editor. The combo is refilled afterwards because the names and the current
        // choice may have changed in the editor.
        order->showEditor(false);
        fillOrderCombo();
    }
}

void TAbstractReportManagerDialogForm::A_SetFilterExecute()
{
    if (TBrowserFilter *filter = m_manager->recordFilter()) {
        // The editor receives only the common variables; those of the manager are not added.
        TGConfigurationContainer variables;
        setReportVariables(variables);
        TListFilterForm::showFilterList(this, *filter, variables);
        fillFilterCombo();
    }
}

void TAbstractReportManagerDialogForm::A_SetGroupingExecute()
{
    if (TOrderAndGroupingSettings *grouping = m_manager->groupingSettings()) {
        grouping->showEditor(true);
        fillGroupingCombo();
    }
}

// Only the captions depend on the extended display, so the items are re-captioned in place, which
// keeps the selection and the open branches.
void TAbstractReportManagerDialogForm::A_Show_Hide_ExtInfoExecute()
{
    for (int i = 0; i < TreeViewReports->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = TreeViewReports->topLevelItem(i);
        recaption(root);
        for (int k = 0; k < root->childCount(); ++k)
            recaption(root->child(k));
    }
}

// --- enabling ---

void TAbstractReportManagerDialogForm::setPrintAction(QAction *a, bool exportMode, const QString &printHint,
                                                      const QString &exportHint)
{
    // A property that was never set reads as false, the same as print mode. The second property
    // tells the two apart: the first call with false still goes through, and a repeated one
    // returns early and spares the buttons a needless update.
    const bool isExport = a->property("exportMode").toBool();
    if (isExport == exportMode && a->property("exportModeSet").toBool())
        return;
    a->setProperty("exportMode", exportMode);
    a->setProperty("exportModeSet", true);
    // These setters emit changed on the action, and the push buttons made for it copy the new
    // text, hint and icon.
    a->setText(exportMode ? QStringLiteral("&Export") : QStringLiteral("&Tisk"));
    a->setToolTip(exportMode ? exportHint : printHint);
    a->setIcon(style()->standardIcon(exportMode ? QStyle::SP_DialogSaveButton : QStyle::SP_DialogApplyButton));
}

// The rules are worked out in one place, reportActionStates, from the selection and the
// maintenance mode; the rest just hands the results to the widgets. A new rule belongs there,
// otherwise the next selection change overwrites it.
void TAbstractReportManagerDialogForm::updateReportActions()
{
    QTreeWidgetItem *item = TreeViewReports->currentItem();
    const TReportActionStates s =
        reportActionStates(categoryOf(item), reportOf(item), TReportSession::current().maintenanceMode());
    // A disabled panel disables everything inside it, whatever the finer flags say. With
    // orderPanel true and setOrder false, only the combo, its label and its button go grey.
    PanelOrder->setEnabled(s.orderPanel);
    PanelFilter->setEnabled(s.filterPanel);
    PanelGrouping->setEnabled(s.groupingPanel);
    PanelAddToFavuorites->setEnabled(s.favouritesPanel);
    A_NewReport->setEnabled(s.newReport);
    A_NewReportFromCopy->setEnabled(s.newFromCopy);
    A_EditReport->setEnabled(s.edit);
    A_RenameReport->setEnabled(s.rename);
    A_Properties->setEnabled(s.properties);
    A_DeleteReport->setEnabled(s.remove);
    A_LoadReport->setEnabled(s.load);
    A_SaveReport->setEnabled(s.save);
    // The action, the combo and the label of a group share one flag, so a choice cannot be half
    // available.
    A_SetFilter->setEnabled(s.setFilter);
    ComboBoxFilter->setEnabled(s.setFilter);
    LabelAktFiltr->setEnabled(s.setFilter);
    A_SetOrder->setEnabled(s.setOrder);
    ComboBoxOrder->setEnabled(s.setOrder);
    LabelAktRazeni->setEnabled(s.setOrder);
    A_SetGrouping->setEnabled(s.setGrouping);
    ComboBoxGrouping->setEnabled(s.setGrouping);
    CheckBoxPrintOnlySums->setEnabled(s.setGrouping);
    LabelAktVytvareniSkupin->setEnabled(s.setGrouping);
    A_AddReportToFavorites->setEnabled(s.addToFavourites);
    DBLookupComboBoxFavoriteReports->setEnabled(s.addToFavourites);
    LabelPridaniDoSeznamuOblibenych->setEnabled(s.addToFavourites);
    A_ReportPreview->setEnabled(s.preview);
    A_ReportPrint->setEnabled(s.print);
    // The same action prints or exports depending on the selected report, so its look is adjusted
    // with every selection.
    setPrintAction(A_ReportPrint, s.exportMode, QStringLiteral("Tisk aktuální sestavy"),
                   QStringLiteral("Export aktuální sestavy"));
}

// --- printing ---

QString TAbstractReportManagerDialogForm::groupingFields() const
{
    // Gives the fields to group by for printing and previewing. The result is empty when there are
    // no settings, when no grouping is chosen, or when the chosen name no longer exists.
    TOrderAndGroupingSettings *grouping = m_manager->groupingSettings();
    if (!grouping)
        return {};
    const QString name = grouping->getCurrentSettingName();
    if (name.isEmpty() || !grouping->settingExists(name))
        return {};
    QString order;
    grouping->getOrder(name, order);
    // The stored order is a single text; only its field names are wanted here.
    return TOrderAndGroupingSettings::OrderListFieldNames(order);
}

void TAbstractReportManagerDialogForm::A_ReportPrintExecute()
{
    // Works from what TreeViewReportsChange last put into the manager. With only a category
    // selected the report is null and nothing is printed.
    TReportCategory *category = m_manager->currentCategory();
    TReport *report = m_manager->currentReport();
    if (!category || !report)
        return;
    TGConfigurationContainer variables;
    fillVariables(variables);
    // Must come before category->dataSet() is handed to the report, so that the report gets the
    // data prepared with these variables.
    m_manager->prepareCategoryDataSet(variables);
    report->print(&variables, category->dataSet(), true, -1, 1, groupingFields(), category->printOnlySums());
}

void TAbstractReportManagerDialogForm::A_ReportPreviewExecute()
{
    TReportCategory *category = m_manager->currentCategory();
    TReport *report = m_manager->currentReport();
    if (!category || !report)
        return;
    TGConfigurationContainer variables;
    fillVariables(variables);
    m_manager->prepareCategoryDataSet(variables);
    // Takes the same data set, grouping and sums-only setting as printing does, so a change to the
    // preparation in one of the two methods belongs in the other as well.
    report->preview(&variables, category->dataSet(), groupingFields(), category->printOnlySums());
}

// --- showing and closing ---

void TAbstractReportManagerDialogForm::fireEvent(const QString &code)
{
    // The event scripts are created only in initialise(), so before that the call does nothing.
    if (m_events)
        m_events->fireEvent(code, nullptr);
}

void TAbstractReportManagerDialogForm::showEvent(QShowEvent *event)
{
    TAbstractDBForm::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored. Reloading then would rebuild the tree and lose the user's selection.
    if (event->spontaneous())
        return;
    try {
        // Lives inside the try block, so it is gone before the handler below shows its message.
        TWaitCursor wait;
        PageControlReportManager->setCurrentIndex(0);
        fillFavouriteListCombos();
        fillReportTree(TreeViewReports, *m_manager, extendedInfo());
        for (int i = 0; i < TreeViewReports->topLevelItemCount(); ++i) {
            QTreeWidgetItem *root = TreeViewReports->topLevelItem(i);
            // Captions and colours are set after filling, because they depend on the extended
            // display and on each object's modified state.
            recaption(root);
            for (int k = 0; k < root->childCount(); ++k)
                recaption(root->child(k));
        }
        updateTreeIcons(TreeViewReports);
        // Called directly because filling the tree need not change its current item. The actions,
        // labels and combos must match the tree even when nothing is selected.
        TreeViewReportsChange();
        // Follows fillFavouriteListCombos above, so the lists are known before the current one is
        // loaded.
        loadFavouriteList(currentFavouriteList());
    } catch (const TGException &e) {
        TReportManagerServices::instance().showFailure(e);
    }
    // The scripts of "OPEN" run once the window is on the screen.
    QTimer::singleShot(0, this, [this] {
        // Needs its own handler: the timer runs this from the event loop after showEvent has
        // returned, outside the try block above. Having the window as context cancels it if the
        // window is destroyed first.
        try {
            fireEvent(kEventOpen);
        } catch (const TGException &e) {
            TReportManagerServices::instance().showFailure(e);
        }
    });
}

void TAbstractReportManagerDialogForm::hideEvent(QHideEvent *event)
{
    // Releases the favourites when the window is really hidden; showEvent loads them again.
    // Minimising is spontaneous and keeps them.
    if (!event->spontaneous())
        clearFavouriteTree();
    TAbstractDBForm::hideEvent(event);
}

void TAbstractReportManagerDialogForm::A_CloseExecute()
{
    // A dropped-down list only closes.
    if (auto *combo = qobject_cast<QComboBox *>(QApplication::focusWidget());
        combo && combo->view() && combo->view()->isVisible()) {
        // Stops here, so the Esc that closes the list does not also close the window or fire the
        // closing event.
        combo->hidePopup();
        return;
    }
    // Runs before accept(), while the window is still open. If a script raises a TGException, the
    // guard from connectActions reports it and the window stays open, because accept() is not
    // reached.
    fireEvent(kEventClose);
    TReportSession::current().refreshDatabaseCache();
    accept();
}
