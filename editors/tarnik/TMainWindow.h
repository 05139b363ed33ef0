#pragma once
// The Tarnik parameter dialog: the parameters of one terminal, showing only
// what the terminal's type and line use, and a service panel that sends an
// instruction, a display text or a logo to the terminal at once. The panel is
// offered only to users the host allows service commands.

#include "EditorTerminalSettings.h"
#include "TParameterDialog.h"
#include "TTarnikServiceCommands.h"
#include "TarnikParameterForm.h"
#include "TarnikTypeCapabilities.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kvorix::editors::tarnik {

class TMainWindow : public TParameterDialog {
    Q_OBJECT
public:
    TMainWindow(QWidget *owner, const QString &params, EditorTerminalSettings &settings);

    // Where the service commands reach the terminal (the settings' line unless
    // told otherwise) and how long they listen.
    void setServiceLine(const kvorix::tarnik::LineEnvironment &environment, const ServiceTimeouts &timeouts);

    void loadParameters();
    void updateControls();
    void B_TrvaleSepnutaReleClick();
    void B_OdeslatPrikazClick();
    void B_SendTextClick();
    void B_SendLogoClick();

    QStackedWidget *PageControl = nullptr;
    QWidget *TS_Main = nullptr;
    QWidget *TS_IdMedium = nullptr;
    QWidget *TS_ReaderHead = nullptr;
    QGroupBox *P_Service = nullptr;
    QPushButton *B_OdeslatPrikaz = nullptr;
    QPushButton *B_SendText = nullptr;
    QPushButton *B_SendLogo = nullptr;
    QPushButton *B_TrvaleSepnutaRele = nullptr;
    QCheckBox *CB_ResetTcpConverter = nullptr;

    QLineEdit *edit(const QString &key) const;

protected:
    QString storeParameters() override;

private:
    void build();
    // Stores the parameters, shows the wait window and runs the work on the
    // terminal; answers whether it went through.
    bool runServiceCommand(const QString &waitText, const std::function<void(TTarnikServiceCommands &)> &work);

    EditorTerminalSettings &m_settings;
    ParameterList m_params;
    TarnikParameterForm m_form;
    TarnikTypeCapabilities m_capabilities;
    kvorix::tarnik::LineEnvironment m_environment;
    ServiceTimeouts m_timeouts;

    // Controls the rules switch as groups.
    QList<QWidget *> m_addressControls, m_fingerHeadControls, m_uniFingerControls, m_converterControls,
        m_converterResetControls, m_receiveSwitchControls, m_timeWindowControls, m_clockChangeControls,
        m_templateQualityControls;
    QCheckBox *m_coreDetection = nullptr;
    QCheckBox *m_fingerprintImage = nullptr;
};

} // namespace kvorix::editors::tarnik
