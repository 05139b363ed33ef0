#pragma once
// The records of the Tarnik transfers as bytes on the wire, by terminal type
// and firmware version: users, extended user records, operations, default
// operation times and access plans to the terminal, history records from it;
// and the values they carry (balance text, key rules, weekday masks).
//
// Numbers that do not fit their field are refused (TTarnikTerminalAPIException
// "Hodnota ... se nevejde ..."), never cut or widened.

#include "TDateTime.h"
#include "TTerminalInfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kvorix::tarnik {

// A record being put together: plain characters and fixed-width fields.
class RecordBuilder {
public:
    // The characters as they are.
    RecordBuilder &plain(const QString &text);
    // At most width - 1 characters, NUL bytes up to width.
    RecordBuilder &field(const QString &text, int width);
    // value in decimal with leading zeros, exactly digits characters.
    RecordBuilder &digits(int value, int digitCount);
    // value in decimal in a field of width (at most width - 1 digits).
    RecordBuilder &numberField(int value, int width);
    // A number given as text in a field of width, refused when longer than width - 1.
    RecordBuilder &numberField(const QString &number, int width);
    // Eight upper-case hexadecimal digits of the 32 bits.
    RecordBuilder &hex8(int value);
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// value with leading zeros to exactly that many digits; refused when negative
// or longer.
QString digitsText(int value, int digitCount);

// "+" and "*" close records: names carry spaces in their place.
QString recordName(const QString &name);

// A balance in days as six characters: "hhh.mm", or "-hh.mm" below zero
// (seconds dropped); beyond the field the largest value it holds.
QString balanceText(double saldo);

// The weekday mask of access plans and output intervals: bit 6 (Sunday) to
// bit 0, bits 0 to 5 up by one, bit 7 set.
int rotatedWeekDays(int weekDayMask);

struct UserRecord {
    QString key;       // 16 characters
    QString number;    // user number (or the personal number on types 10 and 11)
    QString lastName;
    QString firstName;
    int pin = 0;
    QString balance;   // balanceText()
    int relayMask = 0;
    bool fullAccess = false;
    QList<int> plans;
};

QByteArray userRecordBytes(const UserRecord &r, int typeIndex, const QString &firmware);
// readerMask: the settings' reader mask (types 10 and 11).
QByteArray extendedRecordBytes(const UserRecord &r, int typeIndex, const QString &firmware, int readerMask);
QByteArray operationRecordBytes(int code, const QString &name, int unlock, int typeIndex, const QString &firmware);
QByteArray defaultTimeRecordBytes(int code, TDateTime from, TDateTime to, int relayMask, int typeIndex,
                                  const QString &firmware);
QByteArray accessPlanRecordBytes(int index, TDateTime from, TDateTime to, int weekDayMask, int readerMask,
                                 int typeIndex);

// One history record from the terminal, decoded.
struct HistoryRecord {
    QString key;
    int operation = 0;
    TDateTime timeStamp = 0;
};

// The failure of one field of a history record that arrived whole.
struct HistoryDecodeError {
    enum Field { Operation, Time, Date } field;
};

// Lengths of a history record's parts by type and firmware.
struct HistoryLayout {
    int keyLength = 16;
    int codeLength = 2;
    int timeLength = 4;
    int dateLength = 6;
    int length() const { return keyLength + codeLength + timeLength + dateLength; }
};
HistoryLayout historyLayout(int typeIndex, const QString &firmware);

// The operation code, time and date of a record (type 1 carries none: time 0).
// today gives the month and year that "00" stands for. Throws
// HistoryDecodeError.
HistoryRecord decodeHistoryRecord(const QString &key, const QString &code, const QString &time,
                                  const QString &date, int typeIndex, TDateTime today);

} // namespace kvorix::tarnik
