#pragma once
// A firmware image in Intel HEX as the terminal takes it: every line is
// checked before anything is sent (the ":" marker, hexadecimal digits, the
// byte count against the line's length, the checksum, a known record type, at
// most 16 data bytes a record, and an end-of-file record), so that a damaged
// file never reaches the terminal half-written.
//
// Record types: 00 data (written), 01 end of file (ends the image), 04
// extended linear address (its low byte becomes the address bank, 20 hex
// before the first one). The data record right before the end record carries
// "start programming": 2 when the default configuration is to be initialised,
// else 1; every other record 0.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kvorix::editors::orvel {

struct FirmwareRecord {
    int line = 0; // from 1, among the file's non-empty lines
    int addressBank = 0x20;
    int address = 0;
    int startProgramming = 0;
    QByteArray data;
};

// The file's lines, trimmed, empty ones left out.
QStringList firmwareLines(const QByteArray &fileContents);

// The data records to write, in order; a bad line fails with
// "Chyba pří dekódování řádku č. N !", a carriage return and the cause.
QList<FirmwareRecord> parseFirmwareHex(const QStringList &lines, bool initialiseDefaults);

} // namespace kvorix::editors::orvel
