#pragma once
// The one entry through which the program reaches the administration of its
// security: the set-up of the security type, the logged-in user's password
// change, and the users and groups editors. The hooks of TSecurityHooks are
// called by the editors before each change; an application that must react to
// changes derives its own class from this one and overrides them.
//
// The main window makes one object per menu action over the security object,
// calls one operation and frees it. Exceptions reach the caller.

#include "TSecurityHooks.h"

#include <QList>

class QAction;
class QWidget;
class TSecurity;

class TSecurityDialogs : public TSecurityHooks {
public:
    explicit TSecurityDialogs(TSecurity *security);
    ~TSecurityDialogs() override;

    TSecurity *security() const { return m_security; }

    // The editors, modal, their placement kept under "/SecurityDialogs/..."
    // of the logged-in user's settings.
    virtual void showUsersEditor(QWidget *owner, QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems);
    virtual void showGroupsEditor(QWidget *owner, QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems);
    // The set-up dialog over the main window; true when closed with OK (the
    // main window then logs the user in again).
    virtual bool showSecuritySetup(QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems);
    // Nothing under the security type 0; otherwise the password dialog with
    // the old password, and the change.
    virtual void changeCurrentUserPassword();

private:
    TSecurity *m_security;
};
