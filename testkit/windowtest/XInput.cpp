/*
 * Drives widgets through xdotool and waits on the Qt side until the effect of a step shows before
 * going on. click() activates the window, waits until the point is uncovered and presses there;
 * typeInto() and choose() build on it, while keys() and type() send to whatever holds the focus.
 * The waits run the event loop, without which the program under test could not take in the input.
 * The steps that act on a widget return false after recording a test failure, so a caller can stop
 * at the first one that did not work.
 */
#include "XInput.h"

#include "X11Keys.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QWidget>
#include <QWindow>

namespace kvorix::testkit {

namespace {

// Null gives "nothing", so failure messages can pass focusWidget() or activeWindow() straight in.
std::string describe(const QWidget *widget)
{
    return widget ? QStringLiteral("%1 (%2)")
                        .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()))
                        .toStdString()
                  : std::string("nothing");
}

bool isPopup(const QWidget *widget) { return widget->window()->windowType() == Qt::Popup; }

} // namespace

bool waitUntil(const std::function<bool()> &condition, int ms)
{
    return waitFor(condition, ms);
}

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // xdotool waits for nothing of this process, so its end needs no events here.
    if (!process.waitForFinished(kInputWait) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        // A start that failed, a run past the time limit, a crash and a non-zero exit code all end
        // here, with what xdotool wrote to its error output.
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Presses the keys one after another, 30 ms apart: "Tab Tab Return" becomes three arguments, while
// "ctrl+a" stays one chord. Doubled spaces add no empty argument.
bool keys(const QString &names)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")}
                   + names.split(u' ', Qt::SkipEmptyParts));
}

bool type(const QString &text)
{
    // The "--" ends the options, so a text that starts with a minus sign is typed and not read as
    // one.
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), QStringLiteral("--"), text});
}

bool activeWindow(QWidget *widget)
{
    QWidget *window = widget->window();
    // Visible alone is not enough: Qt sets it on show(), before the window system has the window
    // on the screen.
    if (!waitUntil([&] { return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed(); })) {
        ADD_FAILURE() << describe(window) << " is not shown";
        return false;
    }
    // A popup, such as the open list that choose() clicks in, needs no activation; being exposed
    // is enough.
    if (isPopup(window))
        return true;
    if (!window->isActiveWindow()) {
        window->raise();
        window->activateWindow();
    }
    if (!waitUntil([&] { return window->isActiveWindow(); })) {
        ADD_FAILURE() << describe(window) << " did not get the focus; active: " << describe(QApplication::activeWindow());
        return false;
    }
    return true;
}

bool click(QWidget *widget, QPoint at, bool twice)
{
    if (!widget) {
        ADD_FAILURE() << "no widget to click";
        return false;
    }
    if (!activeWindow(widget))
        return false;
    // The point (-1, -1) stands for the middle, (49, 9) in a widget of 100 by 20; other points are
    // in the widget's own coordinates.
    const bool centre = at == QPoint(-1, -1);
    // The user sees the widget there: nothing covers it. The point is taken
    // again each time, as a page just shown may still be laying itself out.
    QPoint global;
    if (!waitUntil([&] {
            global = widget->mapToGlobal(centre ? widget->rect().center() : at);
            QWidget *hit = QApplication::widgetAt(global);
            // widgetAt() gives the innermost widget, so a child of the target at that point counts
            // as the target.
            return hit && (hit == widget || widget->isAncestorOf(hit));
        })) {
        ADD_FAILURE() << describe(widget) << " is covered at its point by " << describe(QApplication::widgetAt(global));
        return false;
    }
    // One run moves the pointer and presses: a double click at (300, 200) is "mousemove 300 200
    // click --repeat 2 1", the last 1 being the left button.
    QStringList arguments{QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                          QStringLiteral("click")};
    if (twice)
        arguments << QStringLiteral("--repeat") << QStringLiteral("2");
    arguments << QStringLiteral("1");
    return xdotool(arguments);
}

bool typeInto(QWidget *edit, const QString &text)
{
    QLineEdit *line = qobject_cast<QLineEdit *>(edit);
    // A combo box is typed into through its line edit; one that is not editable has none and fails
    // below.
    if (auto *combo = qobject_cast<QComboBox *>(edit))
        line = combo->lineEdit();
    if (!line) {
        ADD_FAILURE() << describe(edit) << " takes no text";
        return false;
    }
    if (!click(line))
        return false;
    if (!waitUntil([&] { return line->hasFocus(); })) {
        ADD_FAILURE() << describe(line) << " did not take the focus; focused: " << describe(QApplication::focusWidget());
        return false;
    }
    // Selecting everything first makes the typed text replace the old one instead of adding to it.
    if (!keys(QStringLiteral("ctrl+a")) || !type(text))
        return false;
    if (!waitUntil([&] { return line->text() == text; })) {
        ADD_FAILURE() << describe(line) << " shows \"" << line->text().toStdString() << "\", typed \""
                      << text.toStdString() << '"';
        return false;
    }
    return true;
}

bool choose(QComboBox *combo, const QString &text)
{
    if (!combo) {
        ADD_FAILURE() << "no combo box to choose " << text.toStdString() << " in";
        return false;
    }
    // Nothing is clicked when the text already shows, so the combo box emits no signal for a
    // choice here.
    if (combo->currentText() == text)
        return true;
    if (!click(combo))
        return false;
    QAbstractItemView *list = combo->view();
    if (!waitUntil([&] {
            return list->isVisible() && list->window()->windowHandle() && list->window()->windowHandle()->isExposed();
        })) {
        ADD_FAILURE() << describe(combo) << " did not open its list";
        return false;
    }
    // The items as the open list offers them (a lookup reads them as it opens).
    const int index = combo->findText(text);
    if (index < 0) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        ADD_FAILURE() << describe(combo) << " offers no \"" << text.toStdString() << "\" among: "
                      << items.join(QStringLiteral(", ")).toStdString();
        // Closed again, as an open popup would keep taking the input of the steps that follow.
        combo->hidePopup();
        return false;
    }
    // The row found counts within the combo box's own column and root index, which need not be the
    // first column or the top of the model.
    const QModelIndex item = list->model()->index(index, combo->modelColumn(), combo->rootModelIndex());
    // Scrolled before the rectangle is read: visualRect() is relative to the viewport, and an item
    // out of sight would give a point outside it.
    list->scrollTo(item);
    QApplication::processEvents();
    if (!click(list->viewport(), list->visualRect(item).center()))
        return false;
    if (!waitUntil([&] { return !list->isVisible() && combo->currentText() == text; })) {
        ADD_FAILURE() << describe(combo) << " shows \"" << combo->currentText().toStdString() << "\", chosen \""
                      << text.toStdString() << '"';
        return false;
    }
    return true;
}

bool hasKeyboard(const QWidget *widget)
{
    return widget && QApplication::focusWidget() == widget && widget->window()->isActiveWindow();
}

// Sends no key when the widget already has the keyboard, and gives up after 12 presses or once a
// press leaves the focus where it was. Waiting for each move keeps the next Tab from being sent
// too early.
bool tabTo(QWidget *widget)
{
    for (int i = 0; i < 12 && !hasKeyboard(widget); ++i) {
        QWidget *before = QApplication::focusWidget();
        keys(QStringLiteral("Tab"));
        if (!waitUntil([before] { return QApplication::focusWidget() != before; }))
            return false;
    }
    return hasKeyboard(widget);
}

// Text for failure messages, the focused widget first and then the active window with its title;
// with neither it reads "nothing in the window nothing".
std::string keyboardHolder()
{
    const QWidget *active = QApplication::activeWindow();
    return describe(QApplication::focusWidget()) + " in the window " + describe(active)
        + (active ? " \"" + active->windowTitle().toStdString() + '"' : std::string());
}

::testing::AssertionResult goToMenuItem(const QString &altKey, const QList<QMenu *> &menus, const QString &itemName)
{
    // Down until the active item is the one wanted (disabled and hidden items are passed by).
    const auto goDown = [](QMenu *menu, const std::function<bool(const QAction *)> &wanted) {
        // The active item is checked before each press, so one that is already active as the menu
        // opens is not passed over. The count ends the search when the item is not there.
        for (int i = 0; i < 40; ++i) {
            const QAction *active = menu->activeAction();
            if (active && wanted(active))
                return true;
            keys(QStringLiteral("Down"));
            waitUntil([menu, active] { return menu->activeAction() != active; }, 5000);
        }
        return false;
    };
    for (int i = 0; i < menus.size(); ++i) {
        QMenu *menu = menus[i];
        if (!menu)
            return ::testing::AssertionFailure() << "no menu";
        // The first menu opens by its key; each later one by Right, from the entry that the
        // previous round left active.
        keys(i == 0 ? altKey : QStringLiteral("Right"));
        if (!waitUntil([menu] { return QApplication::activePopupWidget() == menu; }))
            return ::testing::AssertionFailure() << "the menu " << menu->objectName().toStdString() << " did not open";
        // With menus A and B, the search in A stops at the entry that opens B, and the search in B
        // at the item's object name. The item is left active, not triggered.
        const bool found =
            i + 1 < menus.size()
                ? goDown(menu, [next = menus[i + 1]](const QAction *a) { return a == next->menuAction(); })
                : goDown(menu, [&itemName](const QAction *a) { return a->objectName() == itemName; });
        if (!found)
            return ::testing::AssertionFailure() << "the item " << itemName.toStdString() << " was not reached in "
                                                 << menu->objectName().toStdString();
    }
    return ::testing::AssertionSuccess();
}

} // namespace kvorix::testkit
