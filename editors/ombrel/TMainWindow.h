#pragma once
// The Ombrel parameter dialog: local exchange files or a POP3 mailbox, and how
// the ID medium is taken from the card's code. It talks to nothing.

#include "OmbrelParameterForm.h"
#include "TParameterDialog.h"

class QCheckBox;
class QLineEdit;
class QStackedWidget;
class QWidget;

namespace kvorix::editors::ombrel {

class TMainWindow : public TParameterDialog {
    Q_OBJECT
public:
    TMainWindow(QWidget *owner, const QString &params);

    QCheckBox *CB_getDataByMail = nullptr;
    QCheckBox *CB_IDMediaJePodretezecKodu = nullptr;
    QStackedWidget *PageControl = nullptr;
    QWidget *TS_LocalFiles = nullptr;
    QWidget *TS_Mailbox = nullptr;
    QLineEdit *E_Pop3Password = nullptr;
    QCheckBox *CB_Pop3ClearText = nullptr;

    void loadParameters();
    void CB_getDataByMailClick();
    void CB_IDMediaJePodretezecKoduClick();

protected:
    QString storeParameters() override;

private:
    ParameterList m_params;
    OmbrelParameterForm m_form;
    QList<QWidget *> m_keyPartControls;
};

} // namespace kvorix::editors::ombrel
