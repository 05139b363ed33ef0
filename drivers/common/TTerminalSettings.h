#pragma once
// The settings of one terminal as the host hands them to the driver, with its
// sub-terminals. Read once from a configuration container, then read-only.

#include "TGException.h"

#include <QString>
#include <memory>
#include <vector>

class TGConfigurationContainer;

namespace kvorix::driver {

KVORIX_EXCEPTION(TTerminalSettingsException, TGException)

class TTerminalSettings {
public:
    // Reads the current context of the container. Missing ID or Name, or a key
    // of the wrong type, fails with TTerminalSettingsException.
    explicit TTerminalSettings(TGConfigurationContainer &container);

    int count() const { return static_cast<int>(m_subTerminals.size()); }
    const TTerminalSettings &subTerminal(int index) const { return *m_subTerminals.at(static_cast<size_t>(index)); }

    // The identifier of the terminal that owns reader number 1 to 32.
    QString GetReaderTerminalID(int reader) const;

    QString ID;
    QString Name;
    QString TermText;
    QString CTCode;
    int ReaderMask = 0;
    int RelayMask = 0;
    QString CompName;
    QString LCode;
    QString Driver;
    QString Type;
    int CommType = 0;
    QString Host;
    int Port = 0;
    QString ComPort;
    int BaudRate = 9600;
    int Parity = 0;
    QString Params;
    int Kind = 0;
    bool NoMonitoring = false;
    bool UseKeyID2 = false;
    bool IgUnIDMedium = false;
    bool NoGenDateTime = false;
    bool NoSaldoRights = false;
    bool NoTemplates = false;
    bool WriteToLOG = false;
    QString LOGFile;
    bool SendDataByMail = false;
    QString MAILFile;
    QString SMTPServer;
    int SMTPPort = 25;
    QString User;
    QString Passwd;
    QString Sender;
    QString Recepient;
    bool UseRB = false;
    QString RBHost;
    int RBPort = 15500;
    // Whether the user who opened the settings may send service and
    // maintenance commands to the terminal (reset, firmware, relays) from the
    // parameter editor: the host grants it to administrators and in
    // maintenance mode. Missing means no.
    bool ServiceCommands = false;

private:
    void readValues(TGConfigurationContainer &container);
    void readSubTerminals(TGConfigurationContainer &container);

    std::vector<std::unique_ptr<TTerminalSettings>> m_subTerminals;
};

} // namespace kvorix::driver
