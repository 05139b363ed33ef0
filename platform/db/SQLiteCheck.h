#pragma once
// A check of a whole SQLite file (PRAGMA quick_check, integrity_check) runs on
// a connection of its own in a thread of its own while the calling thread
// waits, asking its stop (a waiting window's pulse keeps the windows painted)
// and the program's end request. Once either answers, or the deadline has
// passed, the check is interrupted from beside (sqlite3_interrupt): SQLite asks
// no progress handler while it walks one table's pages, so a file that is
// mostly one table would otherwise hold the caller until the check ends.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

struct TSQLiteCheck {
    enum class TEnd {
        Answered, // rows holds the check's answer
        Failed,   // the file could not be opened or read: errorCode, error
        TimedOut, // the deadline passed first
        Stopped,  // stop answered, or the program is asked to end
    };
    TEnd end = TEnd::Answered;
    QStringList rows;
    int errorCode = 0; // SQLite's primary code
    QString error;     // SQLite's words
};

// Runs the statement (a check that only reads) on the file opened for reading
// only; unchanging opens it as a file that does not change, which makes no
// journal beside it. stop is asked in the calling thread every few
// milliseconds; none may be given. Ends within moments of the stop or the
// deadline, the file closed.
TSQLiteCheck runSQLiteCheck(const QString &file, bool unchanging, const QString &statement,
                            std::chrono::steady_clock::time_point deadline, const std::function<bool()> &stop = {});
