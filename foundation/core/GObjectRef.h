#pragma once
// Releases a GObject reference (GMime's messages, parts and streams) at the
// end of a scope. Only code that links GLib includes it.

#include <glib-object.h>

template <class T>
struct GObjectRef {
    T *object = nullptr;
    explicit GObjectRef(T *o) : object(o) {}
    ~GObjectRef()
    {
        if (object)
            g_object_unref(object);
    }
    GObjectRef(const GObjectRef &) = delete;
    GObjectRef &operator=(const GObjectRef &) = delete;
};
