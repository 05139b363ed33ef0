#pragma once
// The driver parameters of an Ombrel terminal: where the exchange files lie,
// where the history comes from (a file or a POP3 mailbox) and how the card
// field of a history line gives the key. Read from the parameter text, one
// "name=value" a line; the family's parameter editor shares this model.

#include "TAbstractTerminalAPI.h"

#include <QString>

namespace kvorix::driver::ombrel {

// The failure class of the Ombrel terminal.
KVORIX_EXCEPTION(TOmbrelTerminalAPIException, TAbstractTerminalAPIException)

// The parameter names, letter for letter as the parameter text holds them.
namespace OmbrelParam {
inline constexpr char16_t MailboxMode[] = u"Stahovat data mailem";
inline constexpr char16_t OperationsFile[] = u"Operace";
inline constexpr char16_t DefaultTimesFile[] = u"Implicitni casy";
inline constexpr char16_t SaldoFile[] = u"Saldo";
inline constexpr char16_t HistoryFile[] = u"Historie";
inline constexpr char16_t ReportMissingHistory[] = u"Hlasit neexistujici soubor historie";
inline constexpr char16_t Pop3Server[] = u"POP3 server";
inline constexpr char16_t Pop3Port[] = u"POP3 port";
inline constexpr char16_t Pop3User[] = u"POP3 user";
inline constexpr char16_t Pop3Password[] = u"POP3 password";
inline constexpr char16_t AttachmentMask[] = u"Attachement mask";
inline constexpr char16_t KeyIsPartOfCode[] = u"ID media je podretezec kodu";
inline constexpr char16_t KeyStart[] = u"Index pocatku ID media v kodu";
inline constexpr char16_t KeyLength[] = u"Pocet znaku ID media";
// Not in the default text: missing, the password crosses only inside TLS.
inline constexpr char16_t Pop3ClearText[] = u"POP3 povolit nesifrovane heslo";
// Not in the default text: the seconds a command of the mailbox may take with
// its reply, and those a reply may stall (come slower than 10 B/s).
inline constexpr char16_t Pop3Timeout[] = u"POP3 casovy limit";
inline constexpr char16_t Pop3StallTime[] = u"POP3 limit necinnosti";
} // namespace OmbrelParam

struct OmbrelParameters {
    bool mailboxMode = false;
    QString operationsFile;
    QString defaultTimesFile;
    QString saldoFile;
    QString historyFile;
    bool reportMissingHistory = false;
    QString pop3Server;
    int pop3Port = 110;
    QString pop3User;
    QString pop3Password; // never logged or shown; stored scrambled (DriverParameterSecrets)
    QString attachmentMask;
    bool keyIsPartOfCode = false;
    int keyStart = 1;   // 1-based
    int keyLength = 20;
    // A server that offers no TLS on plain POP3 gets the password in clear
    // only when this is set; otherwise the import refuses it.
    bool pop3AllowClearText = false;
    // Seconds; a value below 1 counts as 1.
    int pop3TimeoutSeconds = 300;
    int pop3StallSeconds = 60;

    // Missing parameters take the values above. Yes-no values are true for
    // "ANO" or "TRUE" in any case. A number that is present but no number
    // fails with TOmbrelTerminalAPIException.
    static OmbrelParameters read(const QString &text);

    // The 14 parameters with their suggested values, joined by CR (not the
    // clear-text permission, which stays off unless named). The suggested
    // files lie in the user's home folder.
    static QString defaultText();
};

} // namespace kvorix::driver::ombrel
