/*
 * Asks an X window manager for a plain title bar by writing the Motif hints to the window, and
 * brings a waiting window back when it gets minimised.
 */
#include "WaitingWindowFrame.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace {

// The Motif window-manager hints, which X window managers read for the frame.
struct MotifHints {
    // Sent to the X server as it lies in memory, five 32-bit words, so the order and size of the
    // fields must stay. The flags tell which of the other fields count.
    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::int32_t inputMode;
    std::uint32_t status;
};
constexpr std::uint32_t kHintFunctions = 1, kHintDecorations = 2;
constexpr std::uint32_t kFunctionMove = 4;
constexpr std::uint32_t kDecorationBorder = 2, kDecorationTitle = 8;

} // namespace

void requestTitleWithoutButtons(QWidget *window)
{
    // The check for a created window comes before winId(), which would otherwise create the native
    // window itself.
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb") || !window
        || !window->testAttribute(Qt::WA_WState_Created))
        return;
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    static const char name[] = "_MOTIF_WM_HINTS";
    // The 0 lets the server create the atom if it does not exist yet. The reply belongs to the
    // caller and is freed below.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    if (!reply)
        return;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    const MotifHints hints{kHintFunctions | kHintDecorations, kFunctionMove, kDecorationBorder | kDecorationTitle, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), atom, atom, 32, 5, &hints);
    xcb_flush(connection);
}

void keepFromMinimising(QWidget *window)
{
    if (!window->isMinimized())
        return;
    // After the window manager has finished minimising.
    QMetaObject::invokeMethod(
        window,
        [window] {
            // Clears only the minimised bit, so a maximised window comes back maximised.
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
        },
        Qt::QueuedConnection);
}
