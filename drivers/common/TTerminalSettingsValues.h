#pragma once
// The values of the terminal-settings container: one list of its keys, their
// types and defaults, in the order the container is written. The program that
// writes the container and every driver and editor that reads it walk this one
// list, so that all of them apply the same defaults.
//
// The container holds ID and Name always, every other key only when its value
// differs from its default, and the sub-terminals under "STList".

#include <QString>

namespace kvorix::driver {

// What a terminal's records are (the key Kind): attendance (to
// PuvodniDochazka), passages (to HistoriePruchodu), or both, each record going
// to one of the two by its operation.
enum class TTerminalKind : int { Attendance = 0, Passage = 1, AttendanceAndPassage = 2 };

// The kind of a stored code (the container's Kind); a code out of the range
// counts as attendance.
constexpr TTerminalKind terminalKindOfCode(int code)
{
    return code == int(TTerminalKind::Passage) || code == int(TTerminalKind::AttendanceAndPassage)
               ? TTerminalKind(code)
               : TTerminalKind::Attendance;
}

struct TTerminalSettingsValues {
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
    TTerminalKind Kind = TTerminalKind::Attendance;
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

    // Calls visit(key, field, defaultValue) for every key but ID and Name, in
    // the container's order; field is a QString, int, bool or TTerminalKind
    // (kept as its code) of self.
    template <class Self, class Visitor>
    static void forEachOptionalKey(Self &self, Visitor &&visit)
    {
        visit("TermText", self.TermText, QString());
        visit("CTCode", self.CTCode, QString());
        visit("ReaderMask", self.ReaderMask, 0);
        visit("RelayMask", self.RelayMask, 0);
        visit("CompName", self.CompName, QString());
        visit("LCode", self.LCode, QString());
        visit("Driver", self.Driver, QString());
        visit("Type", self.Type, QString());
        visit("CommType", self.CommType, 0);
        visit("Host", self.Host, QString());
        visit("Port", self.Port, 0);
        visit("ComPort", self.ComPort, QString());
        visit("BaudRate", self.BaudRate, 9600);
        visit("Parity", self.Parity, 0);
        visit("Params", self.Params, QString());
        visit("Kind", self.Kind, TTerminalKind::Attendance);
        visit("NoMonitoring", self.NoMonitoring, false);
        visit("UseKeyID2", self.UseKeyID2, false);
        visit("IgUnIDMedium", self.IgUnIDMedium, false);
        visit("NoGenDateTime", self.NoGenDateTime, false);
        visit("NoSaldoRights", self.NoSaldoRights, false);
        visit("NoTemplates", self.NoTemplates, false);
        visit("WriteToLOG", self.WriteToLOG, false);
        visit("LOGFile", self.LOGFile, QString());
        visit("SendDataByMail", self.SendDataByMail, false);
        visit("MAILFile", self.MAILFile, QString());
        visit("SMTPServer", self.SMTPServer, QString());
        visit("SMTPPort", self.SMTPPort, 25);
        visit("User", self.User, QString());
        visit("Passwd", self.Passwd, QString());
        visit("Sender", self.Sender, QString());
        visit("Recepient", self.Recepient, QString());
        visit("UseRB", self.UseRB, false);
        visit("RBHost", self.RBHost, QString());
        visit("RBPort", self.RBPort, 15500);
        visit("ServiceCommands", self.ServiceCommands, false);
    }
};

} // namespace kvorix::driver
