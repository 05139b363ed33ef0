#pragma once
// What the driver's windows plug-in (bin/drivers/Windows/Tarnik_Windows.so,
// built from windows/) gives the driver. The driver opens it only in a
// program with a graphical application, so that a program without windows
// (the unattended reader) maps no library of windows when it opens the
// driver. The plug-in shows one export, driverWindows(), answering the table;
// the driver and the plug-in are built and shipped together.
//
// The table may be called from any thread: the windows are made in the
// application's thread. A window that answers holds the calling thread until
// it is closed (the application's thread goes on handling its events, which
// a host that calls from another thread lets it do); a waiting indicator
// holds nobody: it comes up, and goes, as soon as the application's thread
// gets to it.

#include "TFingerprintModule.h"

#include <QString>

namespace kvorix::tarnik {

struct DriverWindowsTable {
    // A waiting indicator on top with the text, until closeSplash.
    void *(*showSplash)(const QString &text);
    void (*closeSplash)(void *splash);
    // The scanned fingerprint and its quality for confirmation: true on OK.
    bool (*confirmFingerImage)(int quality, const FingerImageRecord &record);
    // The choice of a template's source: false when cancelled; else
    // existingTemplate tells whether a stored template was chosen, and
    // templateNumber is its number.
    bool (*selectTemplateSource)(bool &existingTemplate, int &templateNumber);
};

// The plug-in's file name and its export.
constexpr char driverWindowsPluginName[] = "Windows/Tarnik_Windows.so";
constexpr char driverWindowsExport[] = "driverWindows";
using DriverWindowsExport = const DriverWindowsTable *();

} // namespace kvorix::tarnik
