#pragma once
// One "#DLL" upload of records to a selected terminal: the command, the
// records with their closing characters and acknowledgements, the check byte,
// and the count the terminal reports afterwards.
//
// A record's closing character goes out when the next record starts or when
// the record is the last: a record that the caller skips can thus never leave
// the transfer without its closing "*". The closing characters, the check byte
// and the acknowledgements that follow them run at time-critical priority.

#include "TTarnikCommands.h"

namespace kvorix::tarnik {

struct UploadTexts {
    QString begin;      // the command could not be sent
    QString record;     // a record's fields
    QString closing;    // a closing "+" or "*"
    QString checkByte;  // the check byte or its acknowledgement
    QString counter;    // the count check
};

class TTarnikUpload {
public:
    TTarnikUpload(TTarnikCommands &commands, TTarnikLink &link, QByteArray parameter, UploadTexts texts);

    // BeginSending, check byte reset, "#DLL", the parameter.
    void sendCommand();
    bool commandSent() const { return m_commandSent; }

    // Pauses for the record delay and sends the record's bytes into the check
    // byte; the last record is closed at once.
    void sendRecord(const QByteArray &body, bool last);
    // Closes a record still open with "*" (the caller had no last record).
    void closeOpenRecord();
    int recordsSent() const { return m_recordsSent; }

    // Sends the check byte and awaits "*".
    void sendCheckByte();
    // Pauses 200 ms, reads the counter and compares it with the expected number of records.
    void checkCounter(int counterId, int expected);

private:
    void close(char closing);

    TTarnikCommands &m_commands;
    TTarnikLink &m_link;
    QByteArray m_parameter;
    UploadTexts m_texts;
    bool m_commandSent = false;
    bool m_recordOpen = false;
    int m_recordsSent = 0;
};

} // namespace kvorix::tarnik
