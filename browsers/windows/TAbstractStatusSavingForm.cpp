/*
 * Keeps a form's place, size and maximized state in its settings container from one opening to the
 * next. The first show event restores them, and the destructor writes them back. All geometry goes
 * through frameWidget, which is the surrounding MDI window for a child form and the form itself
 * otherwise, and many branches depend on which of the two it is. Forms are created by class name
 * through a registry of factories, free themselves when closed non-modally, and may lend their
 * tool bar to the main window.
 */
#include "TAbstractStatusSavingForm.h"

#include "GSysUtil.h"
#include "TAbstractAppWindow.h"
#include "TGConfigurationContainer.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace {

// The name of the state container inside the settings. With another name, placements already
// stored would no longer be found.
const QString kFormWindowState = QStringLiteral("WindowState");

// A static inside the function is built on first use, so classes can be registered from static
// initializers of other source files whatever their order.
QHash<QString, TFormClassRegistry::TFactory> &registry()
{
    static QHash<QString, TFormClassRegistry::TFactory> classes;
    return classes;
}

QRect screenRect(const QWidget *w)
{
    // The available geometry leaves out task bars and docks. The fixed rectangle serves only when
    // there is no screen at all.
    const QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

TGConfigurationContainer *stateOf(TGConfigurationContainer *settings, bool create)
{
    if (!settings)
        return nullptr;
    // Reading passes create as false, so restoring never adds an empty entry. An element of this
    // name that is not a container counts as no state.
    TGConfigurationContainer *e = settings->currentFindElement(kFormWindowState);
    if (!e && create) {
        settings->currentAddItem(kFormWindowState, TGConfigurationContainer::Create());
        e = settings->currentFindElement(kFormWindowState);
    }
    return e && e->isContainer() ? e : nullptr;
}

// The form's tool bar is 30 pixels high and carries two lines of order and
// filter text: the usual item margins would leave too little room for both
// lines with their accents.
class TFormToolBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_ToolBarItemMargin)
            return 0;
        if (metric == PM_ToolBarFrameWidth)
            return 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle *formToolBarStyle()
{
    // One style serves all the tool bars, because setStyle does not take ownership. The
    // application owns it, and the QPointer turns null if that application object is destroyed, so
    // a later call makes a new one.
    static QPointer<TFormToolBarStyle> style;
    if (!style) {
        style = new TFormToolBarStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

void TFormClassRegistry::registerClass(const QString &className, TFactory factory)
{
    // Registering a name again replaces the earlier factory.
    registry().insert(className, std::move(factory));
}

bool TFormClassRegistry::isRegistered(const QString &className)
{
    return registry().contains(className);
}

TAbstractStatusSavingForm *TFormClassRegistry::create(const QString &className, QWidget *owner,
                                                      TGConfigurationContainer *settings, const QString &idParameter,
                                                      const TFormData &data)
{
    const auto it = registry().constFind(className);
    if (it == registry().constEnd())
        throw TGException(QStringLiteral("Třída nemodálního okna: \"%1\" není registrovaná!").arg(className));
    return it.value()(owner, settings, idParameter, data);
}

// The owner is kept apart from the widget parent, which may change when the form is put into an
// MDI window or a layout. With an id parameter the form uses a sub-container of that name, so two
// forms of one class with different parameters keep separate placements. Null settings are
// allowed, and then nothing is stored.
TAbstractStatusSavingForm::TAbstractStatusSavingForm(QWidget *owner, TGConfigurationContainer *settings,
                                                     const QString &idParameter, const TFormData &data)
    : TAbstractDBForm(owner, Qt::Window), m_owner(owner), m_settings(settings), m_idParameter(idParameter),
      m_data(data)
{
    if (settings && !idParameter.isEmpty()) {
        m_settings = settings->setContext(idParameter, true);
        settings->setContext(QString(), false);
    }
    // closeEvent decides about freeing, since it may have to free the surrounding frame instead of
    // the form.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

TAbstractStatusSavingForm::~TAbstractStatusSavingForm()
{
    // An exception leaving a destructor would end the program, so a failed save is dropped
    // silently. The settings container must still exist at this point.
    try {
        SaveWindowState();
    } catch (const std::exception &) {
    }
}

QWidget *TAbstractStatusSavingForm::frameWidget() const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub;
    return const_cast<TAbstractStatusSavingForm *>(this);
}

// The cut is made at the end, so the parameter is lost first: TAbstractNonModalForm with parameter
// 12 and a limit of 10 gives TAbstractN. Zero or a negative limit means no cut.
QString TAbstractStatusSavingForm::GetSettingsIdentifier(int maxLength) const
{
    const QString id = className() + m_idParameter;
    return maxLength > 0 ? id.left(maxLength) : id;
}

void TAbstractStatusSavingForm::SaveWindowState()
{
    // A form that was never shown has only default geometry, which must not overwrite the stored
    // placement.
    if (!m_restored)
        return;
    TGConfigurationContainer *state = stateOf(m_settings, true);
    if (!state)
        return;
    QWidget *frame = frameWidget();
    state->currentSetBooleanDefault(QStringLiteral("Maximized"), frame->isMaximized(), false);
    // The recorded rectangle is preferred because a maximized or minimized frame's current
    // geometry is not the one to return to. Qt's own normalGeometry helps only for top-level
    // windows.
    QRect normal = frame->property("kvorixNormalGeometry").toRect();
    if (!normal.isValid())
        normal = frame->isWindow() ? frame->normalGeometry() : frame->geometry();
    state->currentSetInteger(QStringLiteral("Left"), normal.left(), true);
    state->currentSetInteger(QStringLiteral("Top"), normal.top(), true);
    state->currentSetInteger(QStringLiteral("Width"), normal.width(), true);
    state->currentSetInteger(QStringLiteral("Height"), normal.height(), true);
}

void TAbstractStatusSavingForm::restoreWindowState()
{
    if (m_restored)
        return;
    // Set before any early return, so the placement is restored once only and even a first opening
    // without stored state can be saved.
    m_restored = true;
    QWidget *frame = frameWidget();
    const bool mdiChild = frame != this;
    if (mdiChild)
        frame->installEventFilter(this);
    const TGConfigurationContainer *state = stateOf(m_settings, false);
    QRect r;
    bool maximized = false;
    try {
        if (state) {
            r = QRect(state->currentGetInteger(QStringLiteral("Left")), state->currentGetInteger(QStringLiteral("Top")),
                      state->currentGetInteger(QStringLiteral("Width")),
                      state->currentGetInteger(QStringLiteral("Height")));
            maximized = state->currentGetBooleanDefault(QStringLiteral("Maximized"), false);
        }
    } catch (const TGException &) {
        // An unreadable value leads to the same path as a first opening, instead of a partly
        // restored rectangle.
        r = QRect();
    }
    if (!state || r.isNull()) {
        if (!mdiChild) {
            centerFormOverControl(this, applicationMainForm() ? applicationMainForm() : parentWidget());
            return;
        }
        // The first opening: the size the form asks for with its frame, within the main window's area.
        const QSize wanted = preferredSize();
        if (wanted.isValid()) {
            const int border = frame->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, frame);
            const int title = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, frame);
            // The title bar adds to the height only: with a border of 4 and a title of 24, a
            // wanted 600 x 400 becomes 608 x 428. The minimum size is applied last, so it wins
            // even over the area of the main window.
            QSize size = wanted + QSize(2 * border, title + border);
            if (QWidget *area = frame->parentWidget())
                size = size.boundedTo(area->size());
            frame->resize(size.expandedTo(frame->minimumSizeHint()));
        }
        return;
    }
    if (!mdiChild) {
        const QRect screen = screenRect(this);
        // A few pixels beyond the edge are tolerated: a left of -3 stays, while -8 or a value
        // above the screen width becomes 0. The top follows the same rule.
        if (r.left() > screen.width() || r.left() < -5)
            r.moveLeft(0);
        if (r.top() > screen.height() || r.top() < -5)
            r.moveTop(0);
        r.setWidth(std::max(r.width(), 100));
        r.setHeight(std::max(r.height(), 100));
    }
    frame->setGeometry(r);
    // Whole on its screen (a child window: once shown, within the main window's area).
    if (!mdiChild)
        keepWholeInItsArea(this);
    // Recorded before maximizing, so that the property holds the normal rectangle and not the
    // maximized one.
    frame->setProperty("kvorixNormalGeometry", frame->geometry());
    if (maximized)
        frame->setWindowState(frame->windowState() | Qt::WindowMaximized);
}

bool TAbstractStatusSavingForm::eventFilter(QObject *watched, QEvent *event)
{
    // The normal rectangle of a child window, which Qt does not keep.
    if (watched == frameWidget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        QWidget *frame = frameWidget();
        // Moves and resizes caused by maximizing or minimizing are ignored; otherwise the
        // rectangle to return to would be lost.
        if (!(frame->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
            frame->setProperty("kvorixNormalGeometry", frame->geometry());
    }
    return TAbstractDBForm::eventFilter(watched, event);
}

void TAbstractStatusSavingForm::showEvent(QShowEvent *event)
{
    // Placement comes before the base handler, but it acts on the first show only. The limits
    // below are checked at each show, which also covers a form that was merely centered and so
    // skipped them during restoring.
    restoreWindowState();
    TAbstractDBForm::showEvent(event);
    QWidget *frame = frameWidget();
    if (frame == this && !isMaximized()) {
        const QRect screen = screenRect(this);
        QRect g = geometry();
        if (g.left() > screen.width())
            g.moveLeft(0);
        if (g.top() > screen.height())
            g.moveTop(0);
        g.setWidth(std::max(g.width(), 100));
        g.setHeight(std::max(g.height(), 100));
        if (g != geometry())
            setGeometry(g);
    }
}

void TAbstractStatusSavingForm::closeEvent(QCloseEvent *event)
{
    // The base handler runs first because it may refuse the close, and a refused form must stay
    // alive.
    TAbstractDBForm::closeEvent(event);
    // A form that is not shown modally is freed when closed.
    if (event->isAccepted() && !isModal()) {
        // Deleting the frame takes the form with it as its child. Deletion is deferred because the
        // form is still inside its own event handler; a modal form is left for its caller.
        QWidget *frame = frameWidget();
        if (frame != this)
            frame->deleteLater();
        else
            deleteLater();
    }
}

TAbstractNonModalForm::TAbstractNonModalForm(QWidget *owner, TGConfigurationContainer *settings,
                                             const QString &idParameter, const TFormData &data)
    : TAbstractStatusSavingForm(owner, settings, idParameter, data)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolBar->setFixedHeight(30);
    m_toolBar->setStyle(formToolBarStyle());
    // With the main window as owner the bar is handed over and stays hidden until FormActivate.
    // With another owner it remains an ordinary child of the form.
    if (auto *app = qobject_cast<TAbstractAppWindow *>(owner)) {
        // The tool bar lives in the main window's control bar while the child exists.
        app->adoptChildToolBar(m_toolBar);
        m_toolBar->hide();
    }
}

TAbstractNonModalForm::~TAbstractNonModalForm()
{
    // The bar is taken back from the main window and made a child of the form again, so that it is
    // destroyed with the form. The owner must still be alive here.
    if (auto *app = qobject_cast<TAbstractAppWindow *>(owner())) {
        m_toolBar->hide();
        app->releaseChildToolBar(m_toolBar);
        m_toolBar->setParent(this);
    }
}

void TAbstractNonModalForm::FormActivate()
{
    // Only a bar lent to the main window is switched. In other forms its visibility is left alone,
    // so a bar hidden by a nested list does not reappear.
    if (qobject_cast<TAbstractAppWindow *>(owner()))
        m_toolBar->show();
}

void TAbstractNonModalForm::FormDeactivate()
{
    if (qobject_cast<TAbstractAppWindow *>(owner()))
        m_toolBar->hide();
}
