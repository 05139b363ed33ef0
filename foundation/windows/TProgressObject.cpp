/*
 * Shows the progress of work that runs in the same thread, in a window laid out by hand in pixels.
 * The window is built once, on first need, and the show... overrides then write into its labels,
 * bars and title. A text too long for the window widens it, and the width is kept afterwards.
 * Presses of Storno, Esc and attempts to close all end in the one cancel request. While shown, the
 * window may keep another form disabled, which it gives back when it hides.
 */
#include "TProgressObject.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "WaitingWindowFrame.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace {
// The window never closes while the work runs: a close from the window manager
// (or Alt+F4) is a press of Storno, when there is one, and so is Esc; nor does
// it stay minimised.
class TStornoRequests : public QObject {
public:
    TStornoRequests(QAbstractButton *button, QObject *parent) : QObject(parent), m_button(button) {}

protected:
    // Close is swallowed even without a Storno button, so the window stays. A state change is only
    // looked at and still reaches the window. Esc counts without modifiers only, and is left alone
    // when there is no button to press.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            press();
            return true;
        }
        if (event->type() == QEvent::WindowStateChange)
            keepFromMinimising(static_cast<QWidget *>(watched));
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_button) {
                press();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void press()
    {
        if (m_button && m_button->isEnabled())
            m_button->click();
    }

    QAbstractButton *m_button;
};
} // namespace

TProgressObject::TProgressObject(const QString &FormCaption, int NumberOfBars, bool StornoVisible,
                                 bool DisableAllOtherForms, bool StayOnTop)
    : TAbstractProgress(FormCaption, NumberOfBars),
      m_stornoVisible(StornoVisible),
      m_disableAllOtherForms(DisableAllOtherForms),
      m_stayOnTop(StayOnTop)
{
}

// Hiding has to happen here: virtual calls still reach this class's overrides, which they no
// longer would from the base destructor.
TProgressObject::~TProgressObject()
{
    if (m_form)
        Hide();
}

std::unique_ptr<TProgressObject> TProgressObject::CreateProgressBars(const QString &FormCaption, int NumberOfBars,
                                                                     bool StornoVisible, bool DisableAllOtherForms,
                                                                     bool StayOnTop)
{
    auto progress = std::make_unique<TProgressObject>(FormCaption, NumberOfBars, StornoVisible,
                                                      DisableAllOtherForms, StayOnTop);
    progress->ensureBuilt();
    return progress;
}

std::unique_ptr<TProgressObject> TProgressObject::CreateProgressBar(const QString &FormCaption, bool StornoVisible,
                                                                    bool DisableAllOtherForms, bool StayOnTop)
{
    return CreateProgressBars(FormCaption, 1, StornoVisible, DisableAllOtherForms, StayOnTop);
}

int TProgressObject::AddCustomControls(QWidget *, int, int)
{
    return 0;
}

// Building is kept out of the constructor because build() calls the virtual AddCustomControls, and
// during construction that call would not reach a descendant's override. Methods that hand out
// controls call this first; later calls change nothing.
void TProgressObject::ensureBuilt()
{
    if (!m_form)
        build();
}

namespace {

// The window's width that shows its title whole beside the window manager's
// icon and buttons (the title's font is the manager's: a bold one is assumed).
int captionWidth(const QWidget *window, const QString &caption)
{
    QFont title = window->font();
    title.setBold(true);
    return QFontMetrics(title).horizontalAdvance(caption) + 160;
}

} // namespace

void TProgressObject::build()
{
    // A window of its own, not a child of the form it disables while shown.
    Qt::WindowFlags flags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (m_stayOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    m_form = std::make_unique<QWidget>(nullptr, flags);
    m_form->setObjectName(QStringLiteral("ProgressForm"));
    m_form->setFont(QFont(QStringLiteral("Tahoma")));
    m_form->setWindowTitle(caption());

    auto *panel = new QFrame(m_form.get());
    panel->setObjectName(QStringLiteral("Panel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);

    // Rows repeat every 44 pixels: for row 1 the label is at y 56, the bevel at 72 and the bar at
    // 74. The bevel is 4 pixels larger than the bar each way, leaving a 2 pixel rim around it.
    for (int i = 0; i < barCount(); ++i) {
        auto *label = new QLabel(panel);
        label->setObjectName(QStringLiteral("DetailLabel%1").arg(i));
        QFont small = label->font();
        small.setPointSize(8);
        label->setFont(small);
        label->setGeometry(12, 44 * i + 12, 434, 16);

        // Left without an object name on purpose of lookup: fitWidth finds the bevels as sunken
        // frames with an empty name, so naming one would stop it from being widened.
        auto *bevel = new QFrame(panel);
        bevel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bevel->setGeometry(8, 44 * i + 28, 438, 20);

        auto *bar = new QProgressBar(panel);
        bar->setObjectName(QStringLiteral("ProgressBar%1").arg(i));
        bar->setGeometry(10, 44 * i + 30, 434, 16);
        bar->setRange(0, TProgressRow::barMaximum);
        bar->setValue(0);
        bar->setTextVisible(false);
        m_equipment.push_back({bar, label});
    }

    // With one bar h is 46. If the descendant adds nothing (e is 0), Storno lands at y 90 and the
    // height becomes 90 + 25 + 44 = 159. A descendant's answer of 30 moves the button down to 120.
    const int h = barCount() * 44 + 2;
    const int e = AddCustomControls(panel, 10, h);
    int height = h + 44;
    if (m_stornoVisible) {
        m_storno = new QPushButton(gtr("Storno"), panel);
        m_storno->setObjectName(QStringLiteral("ButtonStorno"));
        m_storno->setIcon(m_storno->style()->standardIcon(QStyle::SP_DialogCancelButton));
        m_storno->setGeometry((460 - 75) / 2, e + h + 44, 75, 25);
        QObject::connect(m_storno, &QPushButton::clicked, [this] { requestCancel(); });
        height = m_storno->y() + m_storno->height() + 44;
    }
    // The filter belongs to the form and is deleted with it. Without Storno it gets a null button,
    // which it checks before each use.
    m_form->installEventFilter(new TStornoRequests(m_storno, m_form.get()));
    // The base size must be set before fitWidth, which compares with the current width and keeps
    // the current height.
    m_form->setFixedSize(460, height);
    panel->setGeometry(0, 0, 460, height);
    // A long caption (a task with its terminal) is shown whole.
    fitWidth(captionWidth(m_form.get(), caption()));
    // Centring comes last, since a long caption may have changed the width.
    moveToScreenCentre(m_form.get());
}

QProgressBar *TProgressObject::ProgressBars(int index)
{
    ensureBuilt();
    row(index); // raises for an index outside the rows
    return m_equipment[size_t(index)].bar;
}

QWidget *TProgressObject::window()
{
    ensureBuilt();
    return m_form.get();
}

void TProgressObject::showCancelOffered(bool offered)
{
    if (m_storno)
        m_storno->setEnabled(offered);
}

QPushButton *TProgressObject::stornoButton()
{
    ensureBuilt();
    return m_storno;
}

// The index is not checked here, and the rows must already be built. QProgressBar ignores a value
// outside the range set in build(), so such a value would leave the bar where it was.
void TProgressObject::showBar(int index, int barValue)
{
    m_equipment[size_t(index)].bar->setValue(barValue);
}

void TProgressObject::showDetail(int index, const QString &text)
{
    QLabel *label = m_equipment[size_t(index)].label;
    label->setText(text);
    // The 26 is the window's width less the label's: 460 - 434. fitWidth takes off the same amount
    // when it resizes the labels.
    fitWidth(label->fontMetrics().horizontalAdvance(text) + 26);
}

void TProgressObject::showCaption(const QString &text)
{
    m_form->setWindowTitle(text);
    fitWidth(captionWidth(m_form.get(), text));
}

// For example, 700 pixels needed on a screen with 1000 available: the limit is 900, so the window
// goes from 460 to 700, labels and bars to 674, bevels to 678, and the window moves 120 to the
// left. A need of 400 changes nothing.
void TProgressObject::fitWidth(int needed)
{
    const int width = m_form->width();
    int limit = 1200;
    if (const QScreen *screen = m_form->screen())
        limit = screen->availableGeometry().width() * 9 / 10;
    const int wanted = std::min(needed, limit);
    if (wanted <= width)
        return;
    const int height = m_form->height();
    m_form->setFixedSize(wanted, height);
    if (auto *panel = m_form->findChild<QFrame *>(QStringLiteral("Panel")))
        panel->resize(wanted, height);
    for (const TProgressBarEquipment &row : m_equipment) {
        row.label->resize(wanted - 26, row.label->height());
        row.bar->resize(wanted - 26, row.bar->height());
    }
    // The sunken bevels around the bars.
    for (QFrame *bevel : m_form->findChildren<QFrame *>())
        if (bevel->objectName().isEmpty() && bevel->frameShadow() == QFrame::Sunken)
            bevel->resize(wanted - 22, bevel->height());
    if (m_storno)
        m_storno->move((wanted - m_storno->width()) / 2, m_storno->y());
    // Moving left by half of the growth keeps the window's middle in place.
    m_form->move(m_form->x() - (wanted - width) / 2, m_form->y());
}

void TProgressObject::showWindow()
{
    // Asking for the id forces the native window to exist before it is shown; without it
    // windowHandle() below could be null and the transient parent would not be set.
    m_form->winId();
    requestTitleWithoutButtons(m_form.get());
    if (m_disableAllOtherForms) {
        if (QWidget *reference = formToDisable(); reference && reference != m_form.get()) {
            centerFormOverControl(m_form.get(), reference);
            // The transient parent tells the window manager to keep this window above the form it
            // blocks, although the two have no parent and child relation in Qt.
            m_disabledForm.disable(reference);
            if (m_form->windowHandle() && reference->window()->windowHandle())
                m_form->windowHandle()->setTransientParent(reference->window()->windowHandle());
        }
    }
    m_form->show();
    // The keyboard follows: Esc must reach Storno, not the disabled form.
    m_form->raise();
    m_form->activateWindow();
}

void TProgressObject::hideWindow()
{
    // Given back before hiding, so that the form is no longer held when the activation has to go
    // to another window.
    m_disabledForm.giveBack(m_form.get());
    m_form->hide();
}
