// A program that links the windows shows in them what the core asks of the
// user: messages in message boxes, the wait cursor on the screen, and pictures
// read from a container checked by decoding them. Installed before main()
// runs; nothing calls this unit, so the windows' link option
// (kvorix_installs_windows) makes every program and library that links them
// link it too.

#include "GSysUtil.h"
#include "MessageBoxWindow.h"
#include "PictureImages.h"

namespace {
bool installCoreWindows()
{
    setDefaultMessageHandler(showMessageBox);
    setWaitCursorDisplay(showWaitCursorOnScreen);
    setPictureCheck(pictureDecodes);
    return true;
}
} // namespace

extern "C" const bool kvorixCoreWindowsInstalled = installCoreWindows();
