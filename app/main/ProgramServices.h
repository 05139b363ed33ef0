#pragma once
// What the running program installs for its libraries, in one place: the
// services of the windows, the reports and the report manager over the data
// module's security object, the dialogs the data module opens, the editors
// that other windows call up, and the window classes reopened by name. Each
// subsystem that offers a hook gets its line here.

#include <memory>

class TMainDataModule;

// The window classes the main window opens or reopens by class name; called
// once before the main window exists.
void registerApplicationWindows();
// The dialogs the data module may open while it starts (the database
// selector, the connection of a server database); called before its start.
void installStartDialogs();
// Finishes what a killed backup or restore left behind (its private folders,
// a Firebird restore that gbak did not finish), telling the user what was
// done; called before the data module opens the database.
void finishInterruptedBackupWork();

// Installs the services while it lives and takes them back when it ends (before
// the data module goes).
class TProgramServices {
public:
    explicit TProgramServices(TMainDataModule &dataModule);
    ~TProgramServices();
    TProgramServices(const TProgramServices &) = delete;
    TProgramServices &operator=(const TProgramServices &) = delete;

private:
    struct Installed;
    std::unique_ptr<Installed> m;
};
