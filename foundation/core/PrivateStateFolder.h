#pragma once
// The program's own folders in the user's state folder (XDG_STATE_HOME when it
// is an absolute path, else ~/.local/state): <state>/kvorix/<name>. The state
// folder is made as XDG asks; "kvorix" and the named folder are made with mode
// 0700 or, when they are there, must be folders of the user closed to others,
// as files planted there by someone else would be taken for the program's.

#include "TGException.h"

#include <QString>

// A folder that cannot be used: folder() names it (empty when the user's home
// folder is not known) and the message says why.
class EPrivateStateFolder : public TGException {
public:
    EPrivateStateFolder(QString folder, QString reason)
        : TGException(std::move(reason)), m_folder(std::move(folder))
    {
    }
    const QString &folder() const { return m_folder; }

private:
    QString m_folder;
};

// Makes or checks the folders; raises EPrivateStateFolder.
QString privateStateFolder(const QString &name);

// The user's home folder: HOME, else the user database's; empty when neither
// knows it.
QString userHomeFolder();
