#pragma once
// The Orvel parameter dialog: the parameters of an attendance terminal or a
// control unit on seven pages, and on the page "Údržba" (offered only to users
// the host allows service commands) the maintenance operations that talk to
// the terminal at once.

#include "EditorTerminalSettings.h"
#include "OrvelParameterForm.h"
#include "TParameterDialog.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableWidget;
class QTabWidget;

namespace kvorix::editors {
class TLinkLabel;
}

namespace kvorix::editors::orvel {

class TMainWindow : public TParameterDialog {
    Q_OBJECT
public:
    TMainWindow(QWidget *owner, const QString &params, EditorTerminalSettings &settings);

    void loadParameters();
    void updateControls();

    // Maintenance.
    void L_M_TerminalResetMouseDown(Qt::KeyboardModifiers modifiers);
    void L_M_TerminalResetClick();
    void L_M_SetNetParamsClick();
    void L_SetOnlinenetParamsClick();
    void L_ConnectionTestClick();
    void L_UploadFirmwareClick();
    // The firmware upload of a file already chosen.
    void uploadFirmware(const QString &fileName);
    void L_MemoryAllocationClick();
    void L_SetReaderNumberClick();
    void readRelayStates();
    void ChangeRelayStatus(QCheckBox *box);
    void PageControlChange();
    void L_Button1RelayMaskTitleClick();
    void L_Button2RelayMaskTitleClick();

    QLineEdit *edit(const QString &key) const;
    QCheckBox *checkBox(const QString &key) const;
    QComboBox *comboBox(const QString &key) const;
    bool controlUnit() const { return m_controlUnit; }
    bool initialiseMemory() const { return m_initialiseMemory; }

    QTabWidget *PageControl = nullptr;
    QWidget *TS_Basic = nullptr;
    QWidget *TS_Door = nullptr;
    QWidget *TS_Conditional = nullptr;
    QWidget *TS_Extended = nullptr;
    QWidget *TS_Times = nullptr;
    QWidget *TS_Online = nullptr;
    QWidget *TS_Maintenance = nullptr;
    QStackedWidget *PC_BasicType = nullptr;
    QWidget *TS_BasicTerminal = nullptr;
    QWidget *TS_BasicControlUnit = nullptr;
    QStackedWidget *PC_ExtendedType = nullptr;
    QWidget *TS_ButtonRelay = nullptr;
    QWidget *TS_ButtonMasks = nullptr;
    QTableWidget *SG_RelayTimes = nullptr;
    QTableWidget *SG_DoorTimes = nullptr;
    QTableWidget *SG_EventRelayMapping = nullptr;
    QListWidget *CLB_ConditionalEvents = nullptr;
    QLabel *L_Button1RelayMask = nullptr;
    QLabel *L_Button2RelayMask = nullptr;
    QLabel *L_DateTimeHint = nullptr;
    TLinkLabel *L_M_TerminalReset = nullptr;
    TLinkLabel *L_M_SetNetParams = nullptr;
    TLinkLabel *L_SetOnlinenetParams = nullptr;
    TLinkLabel *L_ConnectionTest = nullptr;
    TLinkLabel *L_UploadFirmware = nullptr;
    TLinkLabel *L_MemoryAllocation = nullptr;
    TLinkLabel *L_SetReaderNumber = nullptr;
    QCheckBox *CB_InitDefaults = nullptr;
    QWidget *P_Relays = nullptr;
    // The 32 relay boxes by relay number (1-16 readers, 17-24 by command,
    // 25-32 external), and the read-only state boxes by group and relay.
    QCheckBox *relayBox(int relay) const { return m_relayBoxes.value(relay); }
    QCheckBox *stateBox(int group, int relay) const;

protected:
    QString storeParameters() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QWidget *buildBasicPage();
    QWidget *buildDoorPage();
    QWidget *buildConditionalPage();
    QWidget *buildExtendedPage();
    QWidget *buildTimesPage();
    QWidget *buildOnlinePage();
    QWidget *buildMaintenancePage();
    void formFromGrids();
    void gridsFromForm();
    void showButtonMasks();
    void editButtonMask(std::int32_t &mask);
    void addMappingRow();

    EditorTerminalSettings &m_settings;
    ParameterList m_params;
    OrvelParameterForm m_form;
    bool m_controlUnit = false;
    bool m_terminalType = false;
    bool m_initialiseMemory = false;
    QList<QWidget *> m_terminalOnly, m_controlUnitOnly, m_controlUnitMaintenance;
    QHash<int, QCheckBox *> m_relayBoxes;
    QList<QCheckBox *> m_stateBoxes; // 6 groups x 8, the "by command" group editable
    bool m_loadingRelays = false;
};

} // namespace kvorix::editors::orvel
