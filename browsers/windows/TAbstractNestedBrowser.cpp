/*
 * Turns the client-server list window into a child widget of another form, and manages groups of
 * such lists inside a parent. The constructor hides the window's own tool bar and builds a smaller
 * one from inherited actions plus post and cancel, whose enabled state follows the data set. The
 * order and filter texts come from the base class and are copied to the small bar after each
 * activation. Posting, cancelling, opening and closing share one depth-first search; freeing walks
 * the direct children, and finding the list of a control climbs through its parents.
 */
#include "TAbstractNestedBrowser.h"

#include "GSysUtil.h"
#include "GTranslate.h"
#include "StandardIcons.h"
#include "TAbstractAppWindow.h"
#include "TDBGrid.h"
#include "TGConfigurationContainer.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Adds the lists in child order and does not descend into one it has found. If a page holds a
// splitter with lists A and B, and A holds C, the result is A, B. Children that are not widgets,
// such as layouts, are skipped.
void collect(QWidget *parent, QList<TAbstractNestedBrowser *> &found)
{
    for (QObject *o : parent->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w)
            continue;
        if (auto *nested = qobject_cast<TAbstractNestedBrowser *>(w))
            found << nested;
        else
            collect(w, found);
    }
}

} // namespace

TAbstractNestedBrowser::TAbstractNestedBrowser(QWidget *owner, TGConfigurationContainer *settings,
                                               const QString &idParameter, const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    // The base class creates its forms with Qt::Window. Without this change the list would be a
    // window of its own, and the shortcut filter, which tests isWindow, would not treat it as
    // embedded.
    setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("AbstractNestedBrowser"));
    // No page of its own: F1 shows the page of the form it lies in.
    setProperty("helpContext", 0);
    // The inherited tool bar still exists, because the base class owns it, but its work is taken
    // over by the nested one built below.
    toolBar()->setEnabled(false);
    toolBar()->hide();
    currentWindowMenu()->menuAction()->setVisible(false);

    A_PostCurrentRecord = new QAction(gtr("Zapsat změny"), this);
    A_PostCurrentRecord->setObjectName(QStringLiteral("A_PostCurrentRecord"));
    A_PostCurrentRecord->setToolTip(gtr("Zapsat změny záznamu do databáze"));
    A_CancelCurrentRecord = new QAction(gtr("Obnovit původní hodnoty"), this);
    A_CancelCurrentRecord->setObjectName(QStringLiteral("A_CancelCurrentRecord"));
    A_CancelCurrentRecord->setToolTip(gtr("Obnovit původní hodnoty položek záznamu z databáze"));
    connect(A_PostCurrentRecord, &QAction::triggered, this, [this] { runGuarded([this] { PostIfEditing(); }); });
    connect(A_CancelCurrentRecord, &QAction::triggered, this, [this] {
        runGuarded([this] {
            // Cancel reaches the data set only while it is editing; without a data set or an edit
            // in progress the action does nothing.
            if (GetDataSet() && GetDataSet()->isEditing())
                GetDataSet()->cancel();
        });
    });

    m_toolBarNested = new QToolBar(this);
    m_toolBarNested->setObjectName(QStringLiteral("ToolBarNested"));
    m_toolBarNested->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBarNested->setIconSize(QSize(16, 16));
    A_PostCurrentRecord->setIcon(standardIconOnDemand(style(), QStyle::SP_DialogSaveButton));
    A_CancelCurrentRecord->setIcon(style()->standardIcon(QStyle::SP_DialogResetButton));
    m_toolBarNested->addActions({A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord});
    m_toolBarNested->addSeparator();
    m_toolBarNested->addActions({A_PostCurrentRecord, A_CancelCurrentRecord});
    m_toolBarNested->addSeparator();
    m_toolBarNested->addAction(A_Refresh);
    m_toolBarNested->addSeparator();
    m_toolBarNested->addAction(A_QuickSearch);
    m_toolBarNested->addSeparator();
    // Each button runs its setting action when clicked and opens the matching menu from its arrow.
    for (auto [action, menu] : {std::pair{A_OrderSetting, orderMenu()}, std::pair{A_FilterSetting, filterMenu()},
                                std::pair{A_ColumnsSetting, columnsMenu()}}) {
        auto *button = new QToolButton(m_toolBarNested);
        button->setDefaultAction(action);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        m_toolBarNested->addWidget(button);
    }
    auto *labels = new QWidget(m_toolBarNested);
    labels->setObjectName(QStringLiteral("Panel_Nest_Labels"));
    auto *grid = new QGridLayout(labels);
    grid->setContentsMargins(6, 0, 6, 0);
    grid->setVerticalSpacing(0);
    grid->addWidget(new QLabel(gtr("Řazení:"), labels), 0, 0);
    grid->addWidget(new QLabel(gtr("Filtr:"), labels), 1, 0);
    m_orderLabel = new QLabel(labels);
    m_orderLabel->setObjectName(QStringLiteral("L_Nest_OrderSetting"));
    m_filterLabel = new QLabel(labels);
    m_filterLabel->setObjectName(QStringLiteral("L_Nest_FilterSetting"));
    grid->addWidget(m_orderLabel, 0, 1);
    grid->addWidget(m_filterLabel, 1, 1);
    m_toolBarNested->addWidget(labels);
    // The cast is unchecked, so the base class must have laid the form out in a QVBoxLayout. Index
    // 0 puts the bar above everything already there.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, m_toolBarNested);
    // The status bar is found by its object name and used without a null check: the base class
    // must create it under exactly this name.
    findChild<QStatusBar *>(QStringLiteral("StatusBar"))->show();
}

void TAbstractNestedBrowser::initializeForm()
{
    // The base goes first, since the labels copied next are filled by it. The explicit state
    // change then sets post and cancel, because a new QAction starts enabled even when nothing is
    // being edited.
    TAbstractClientServerBrowser::initializeForm();
    copyLabels();
    DataSourceStateChange();
}

void TAbstractNestedBrowser::copyLabels()
{
    m_orderLabel->setText(labelOrderSetting()->text());
    m_filterLabel->setText(labelFilterSetting()->text());
}

void TAbstractNestedBrowser::ActivateOrder()
{
    // The copying sits in a destructor so that it also runs when the base call throws; the nested
    // labels then still agree with the base labels.
    struct Copy {
        TAbstractNestedBrowser *b;
        ~Copy() { b->copyLabels(); }
    } copy{this};
    TAbstractClientServerBrowser::ActivateOrder();
}

void TAbstractNestedBrowser::ActivateFilter()
{
    // As in ActivateOrder, the labels are copied on both the normal and the failing way out.
    struct Copy {
        TAbstractNestedBrowser *b;
        ~Copy() { b->copyLabels(); }
    } copy{this};
    TAbstractClientServerBrowser::ActivateFilter();
}

void TAbstractNestedBrowser::DataSourceStateChange()
{
    TAbstractClientServerBrowser::DataSourceStateChange();
    // No data set counts as not editing, so both buttons are then disabled.
    const bool editing = GetDataSet() && GetDataSet()->isEditing();
    A_PostCurrentRecord->setEnabled(editing);
    A_CancelCurrentRecord->setEnabled(editing);
}

TAbstractNestedBrowser *TAbstractNestedBrowser::FindNestedBrowser(QWidget *parent)
{
    if (!parent)
        return nullptr;
    const QList<TAbstractNestedBrowser *> all = nestedBrowsers(parent);
    return all.isEmpty() ? nullptr : all.first();
}

QList<TAbstractNestedBrowser *> TAbstractNestedBrowser::nestedBrowsers(QWidget *parent)
{
    QList<TAbstractNestedBrowser *> found;
    if (parent)
        collect(parent, found);
    return found;
}

void TAbstractNestedBrowser::PostNestedBrowsers(QWidget *parent)
{
    withWaitCursor([parent] {
        // Lists are posted in the order found. An exception from one leaves the loop, and the
        // lists after it are not posted. A null parent gives an empty search and so no work.
        for (TAbstractNestedBrowser *b : nestedBrowsers(parent))
            b->PostIfEditing();
    });
}

void TAbstractNestedBrowser::CancelNestedBrowsers(QWidget *parent)
{
    withWaitCursor([parent] {
        for (TAbstractNestedBrowser *b : nestedBrowsers(parent))
            if (b->GetDataSet() && b->GetDataSet()->isEditing())
                b->GetDataSet()->cancel();
    });
}

void TAbstractNestedBrowser::OpenNestedBrowsers(QWidget *parent)
{
    withWaitCursor([parent] {
        // A data set that is already open is left alone, so its position and any edit in progress
        // are not disturbed.
        for (TAbstractNestedBrowser *b : nestedBrowsers(parent))
            if (b->GetDataSet() && !b->GetDataSet()->active())
                b->GetDataSet()->open();
    });
}

void TAbstractNestedBrowser::CloseNestedBrowsers(QWidget *parent)
{
    withWaitCursor([parent] {
        for (TAbstractNestedBrowser *b : nestedBrowsers(parent))
            if (b->GetDataSet())
                b->GetDataSet()->close();
    });
}

void TAbstractNestedBrowser::FreeNestedBrowsers(QWidget *parent)
{
    if (!parent)
        return;
    withWaitCursor([parent] {
        // The loop runs over a copy because each delete changes the parent's own child list. It
        // goes backwards, so the last child is freed first.
        const QObjectList children = parent->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (qobject_cast<TAbstractNestedBrowser *>(*it))
                delete *it;
            else if (auto *splitter = qobject_cast<QSplitter *>(*it)) {
                // The lists go before their splitter, while it is still a complete object, instead
                // of being destroyed by it as children. Lists lying deeper inside one of them go
                // with it.
                for (TAbstractNestedBrowser *b : nestedBrowsers(splitter))
                    delete b;
                delete splitter;
            }
        }
    });
}

TAbstractNestedBrowser *TAbstractNestedBrowser::FindNestedBrowserOfControl(QWidget *control)
{
    for (QWidget *w = control; w; w = w->parentWidget()) {
        // The widget is tested before the stop condition, so a control that is itself a nested
        // list answers itself. The climb ends at the main form or at a widget without a parent.
        if (auto *nested = qobject_cast<TAbstractNestedBrowser *>(w))
            return nested;
        if (w == applicationMainForm())
            return nullptr;
    }
    return nullptr;
}

TAbstractNestedBrowser *TAbstractNestedBrowser::EmbedNestedBrowsers(QWidget *owner, TGConfigurationContainer *settings,
                                                                    const QStringList &classNames,
                                                                    const QList<TFormData> &data, QWidget *parent,
                                                                    bool splitters)
{
    TAbstractNestedBrowser *first = nullptr;
    withWaitCursor([&] {
        auto *layout = qobject_cast<QVBoxLayout *>(parent->layout());
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        QSplitter *splitter = nullptr;
        // A single list gets no splitter even when splitters are asked for, as there is nothing to
        // divide.
        if (splitters && classNames.size() > 1) {
            splitter = new QSplitter(Qt::Vertical, parent);
            splitter->setHandleWidth(3);
            splitter->setChildrenCollapsible(false);
            layout->addWidget(splitter);
        }
        const int n = int(classNames.size());
        const int height = parent->contentsRect().height();
        QList<int> sizes;
        for (int i = 0; i < n; ++i) {
            TGConfigurationContainer *own = nullptr;
            if (settings) {
                // Each list gets the sub-container named after its class. The context is set again
                // with an empty name before the next class is looked up.
                own = settings->setContext(classNames.at(i), true);
                settings->setContext(QString(), false);
            }
            // The data list may be shorter than the class list; the remaining lists get empty
            // data.
            const TFormData d = i < data.size() ? data.at(i) : TFormData{};
            auto *list = qobject_cast<TAbstractNestedBrowser *>(
                TFormClassRegistry::create(classNames.at(i), owner, own, QString(), d));
            // An unregistered name already throws in the registry. This check catches a registered
            // class that is some other kind of form.
            if (!list)
                throw TGException(QStringLiteral("Třída \"%1\" není vnořený seznam!").arg(classNames.at(i)));
            if (splitter) {
                splitter->addWidget(list);
                // The last list takes the rest after the 3 pixel handles. With height 500 and
                // three lists the sizes are 166, 166 and 500 - 332 - 6 = 162, which with two
                // handles makes 500 again.
                sizes << (i + 1 < n ? height / n : height - (n - 1) * (height / n) - (n - 1) * 3);
            } else {
                // Only the widget parent changes here; the owner given to the constructor stays as
                // it was. The equal stretch of 1 shares the height among the lists.
                list->setParent(parent);
                layout->addWidget(list, 1);
            }
            // Changing a widget's parent hides it, so it has to be shown explicitly.
            list->show();
            if (!first)
                first = list;
        }
        // Sizes are matched to the widgets by index, so they are set after the last list has been
        // added.
        if (splitter)
            splitter->setSizes(sizes);
    });
    return first;
}
