#include "DriverWindows.h"

#include "TTerminalInfo.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QThread>

namespace kvorix::tarnik {

bool widgetsAvailable()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void requireWidgets()
{
    if (!widgetsAvailable())
        throw TTarnikTerminalAPIException(QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!"));
}

DriverSplash::DriverSplash(const QString &text, bool show)
{
    if (!show || !widgetsAvailable())
        return;
    m_window = std::make_unique<QFrame>(nullptr, Qt::SplashScreen | Qt::WindowStaysOnTopHint);
    auto *frame = static_cast<QFrame *>(m_window.get());
    frame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    frame->setLineWidth(2);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->addWidget(new QLabel(text, frame));
    frame->adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        frame->move(screen->availableGeometry().center() - frame->rect().center());
    frame->show();
    QCoreApplication::processEvents();
}

DriverSplash::~DriverSplash() { hide(); }

void DriverSplash::hide()
{
    if (m_window)
        m_window->hide();
    m_window.reset();
}

} // namespace kvorix::tarnik
