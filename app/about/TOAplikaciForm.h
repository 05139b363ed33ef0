#pragma once
// "Informace o aplikaci ...": the program's name and version, the versions of
// Qt and of the database library, a web link and a mail link opened by the
// desktop, and the close button.

#include "TAbstractForm.h"

class QLabel;
class QPushButton;

class TOAplikaciForm : public TAbstractForm {
    Q_OBJECT
public:
    explicit TOAplikaciForm(QWidget *owner = nullptr);

    QLabel *TypProgramu, *ProgramLabel, *L_Qt_Version, *L_ADO_Version, *L_WWW, *L_Email;
    QPushButton *B_Close;

    static QString webAddress();
    static QString mailAddress();

    // The web link in the desktop's browser, the mail link in its mail
    // program; the sender must be one of the link labels.
    void InvokeWWWBrowser(QObject *sender);
    void IvokeSMTPClient(QObject *sender);
};
