/*
 * Writes the _MOTIF_WM_HINTS property of a window straight through Qt's own xcb connection. The
 * name is first turned into an atom by a round trip to the server, then the property is replaced
 * and flushed; without an X11 connection, a window or a reply it returns and changes nothing.
 */
#include "WindowManagerHints.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kvorix::editors {

namespace {

// The Motif window manager hints, as every X11 window manager reads them.
struct MotifWmHints {
    // The property is sent as these five 32-bit values in this order, so fields must not be moved,
    // widened or added.
    std::uint32_t flags;
    std::uint32_t functions;
    std::uint32_t decorations;
    std::int32_t inputMode;
    std::uint32_t status;
};
constexpr std::uint32_t hintsFunctions = 1u << 0;
constexpr std::uint32_t hintsDecorations = 1u << 1;
constexpr std::uint32_t functionMove = 1u << 2;
constexpr std::uint32_t decorationBorder = 1u << 1;
constexpr std::uint32_t decorationTitle = 1u << 3;

} // namespace

void askForBorderWithoutButtons(QWidget *window)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !window)
        return;
    xcb_connection_t *connection = x11->connection();
    static const char name[] = "_MOTIF_WM_HINTS";
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    const xcb_atom_t atom = reply->atom;
    // xcb hands the reply over to the caller, who frees it with free(); the atom is copied out
    // first.
    std::free(reply);
    // Only fields named in flags count, so the last two stay 0.
    const MotifWmHints hints{hintsFunctions | hintsDecorations, functionMove, decorationBorder | decorationTitle, 0, 0};
    // The length is counted in 32-bit units: 20 bytes / 4 = 5. The atom serves both as the
    // property's name and as its type.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()), atom, atom, 32,
                        sizeof hints / 4, &hints);
    // xcb queues requests, so without the flush the hints could reach the server late.
    xcb_flush(connection);
}

} // namespace kvorix::editors
