#pragma once
// What the unattended reader tells its administrator: one line per event on
// the error output, which a systemd service sends to the journal. Under the
// journal each line begins with its priority ("<3>" an error, "<4>" a
// warning, "<6>" news), which the journal takes for the line's level; on a
// terminal the lines stand alone. A line never holds a line break (the
// system's messages have several lines: they are joined by " | ").

#include <QString>
#include <functional>

class TReaderJournal {
public:
    enum TLevel { Error = 3, Warning = 4, Info = 6 };
    using TSink = std::function<void(TLevel level, const QString &line)>;

    // To the error output (priorities only when it is the journal's stream).
    TReaderJournal();
    // To the sink given (tests).
    explicit TReaderJournal(TSink sink) : m_sink(std::move(sink)) {}

    void error(const QString &text) { write(Error, text); }
    void warning(const QString &text) { write(Warning, text); }
    void info(const QString &text) { write(Info, text); }
    void write(TLevel level, const QString &text);

    // The text on one line: line breaks of any kind become " | ", empty lines go.
    static QString oneLine(const QString &text);
    // Whether the error output is the stream the journal gave this process
    // (JOURNAL_STREAM names its device and inode).
    static bool errorOutputIsJournal();

private:
    TSink m_sink;
};
