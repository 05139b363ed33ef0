#pragma once
// The test application's own connection to the X server, and atoms by name,
// for tests that speak to the window manager as a desktop does.

#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

inline xcb_connection_t *xcbConnection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_atom_t xcbAtom(const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(xcbConnection(), xcb_intern_atom(xcbConnection(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}
