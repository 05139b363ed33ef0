/*
 * Answers modal windows from within the event loop that they run: a repeating timer looks at the
 * active modal window and hands the first match to the action, which can press a button in it by
 * object name or text.
 */
#include "WindowTestApplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

namespace kvorix::testkit {

namespace {

bool matches(const QWidget *window, const QString &name)
{
    return name.isEmpty() || window->objectName() == name
        || QLatin1String(window->metaObject()->className()) == name;
}

} // namespace

void whenModal(std::function<void(QWidget *)> action, const QString &name)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action, name] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && matches(modal, name)) {
            // Stopped before the action runs: an action that runs an event loop of its own would
            // otherwise be started again by the next tick.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start();
}

bool pressButton(QWidget *window, const QString &nameOrText)
{
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->objectName() == nameOrText || button->text() == nameOrText) {
            button->click();
            return true;
        }
    }
    return false;
}

} // namespace kvorix::testkit
