#pragma once
// The reads of the terminals that no clerk started: how often each master
// terminal is to be read (the column IntervalCteni of its row, empty for the
// reader's default), and how its last read went, as the unattended reader
// leaves it in CteniBezObsluhy (one row per terminal, written only by readers:
// the rows the program edits are left alone). The reader plans its reads from
// these rows, and the main window shows them, with who works with a terminal
// now (TTerminalLease.h), so that a clerk notices a terminal left unread.

#include "OutsideAttendance.h"
#include "SpooledRecords.h"
#include "TTerminalLease.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class TConnection;

struct TUnattendedRead {
    QString code;     // the master terminal
    QString name;     // its description
    QString interval; // as set in the terminal's row
    // The terminal's date and time may be set: "Negenerovat datum a čas" off,
    // and a terminal whose driver sets its clock (DriverTerminalWays.h).
    bool setsClock = true;
    // The last unattended read: when it began (invalid when there was none),
    // whether it failed and why, the records it read, the computer that read.
    QDateTime lastRead;
    bool failed = false;
    QString error;
    int records = 0;
    QString computer;
    // What that read could not bring into the attendance.
    TOutsideAttendance outside;
    // When the reader last set the terminal's clock (invalid: never).
    QDateTime clockSet;
    // Who works with the terminal now, none when it is free.
    std::optional<TTerminalHolder> holder;
    // The line the terminal is reached on: terminals of one line are read one
    // after another ("serial:COM1", "tcp:10.0.0.5:3001", the broker and its
    // line, or "driver:Ombrel" for those the driver's parameters reach).
    QString line;
    // Records waiting in spools (a read took them and could not commit
    // them), by computer and account.
    std::vector<TSpooledWaiting> spooled;
};

// Every master terminal (a row of Terminal of kind 1, 2 or 6 without a
// controlling terminal) with its unattended read, in the order of codes.
// Raises the database's failures.
std::vector<TUnattendedRead> loadUnattendedReads(TConnection &connection);

// Keeps the outcome of an unattended read of the terminal; the clock's moment
// only when the read set it. The error is cut to what the row holds. Raises
// the database's failures.
void noteUnattendedRead(TConnection &connection, const QString &terminalCode, const QDateTime &began, bool failed,
                        const QString &error, int records, const std::optional<QDateTime> &clockSet,
                        const TOutsideAttendance &outside = {});

// Whether a clerk should look at the terminal: its last unattended read
// failed, or began more than a day before now, or records wait in a spool. A terminal never read
// unattended needs no look (the firm may not run the reader for it).
bool unattendedReadNeedsLook(const TUnattendedRead &read, const QDateTime &now);
