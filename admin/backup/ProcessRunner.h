#pragma once
// Runs a program to its end and gives its output. The program's standard
// input is closed: a program that asks a question (gbak on a full disk asks
// for a new volume) reads its end instead of waiting forever. The wait is
// bounded: the caller's Storno, a program that prints a question it waits an
// answer to, and a program silent for too long end it (SIGKILL). In the
// application's thread the application goes on handling its events
// meanwhile, so that its windows stay live; elsewhere the call polls. When
// this program is asked to end meanwhile (its event loops quit), a program
// with a Storno is stopped as by it.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

struct TProcessWatch {
    // Polled while the program runs; true ends it.
    std::function<bool()> stopRequested;
    // The program's output goes into this file (it outlives the program
    // that started it, so a program left running still has where to write);
    // empty: it is read through a pipe.
    QString outputFile;
    // Ends the program when its output did not grow for so long (0: never).
    int silenceLimitMs = 0;
    // Texts of questions after which the program waits for an answer.
    QStringList questions;
};

struct TProcessResult {
    enum class TEnd { Finished, Stopped, Silent, Question };
    bool started = false;
    bool crashed = false; // ended by a signal
    int exitCode = -1;    // the signal's number when crashed
    TEnd end = TEnd::Finished;
    QString output; // standard output and error together

    bool succeeded() const { return started && !crashed && exitCode == 0 && end == TEnd::Finished; }
    // How the program ended, in words, for a message ("" when it succeeded).
    QString failureText(const QString &programName) const;
    // The last lines of the output, each after a line break ("" without any).
    QString lastLines(int count) const;
};

TProcessResult runProcess(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                          const TProcessWatch &watch = {});

// A signal's number in words: "9 (SIGKILL, násilné ukončení)".
QString signalInWords(int signal);
