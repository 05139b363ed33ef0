#pragma once
// Keeps a library this driver depends on loaded for the rest of the process.
// The driver may be unloaded and loaded again, but GMime registers its types
// with GLib once per process, and libcurl sets up its TLS state once: neither
// may go away and come back under the host.

namespace kvorix::driver::ombrel {

// soname as the dynamic linker knows it, e.g. "libgmime-3.0.so.0"; a library
// that is not loaded is left alone.
void pinSharedLibrary(const char *soname);

} // namespace kvorix::driver::ombrel
