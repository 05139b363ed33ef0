#pragma once
// Runs a program to its end and gives its output. In the application's
// thread the application goes on handling its events meanwhile, so that its
// windows stay live; elsewhere the call simply waits.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct TProcessResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString output; // standard output and error together

    bool succeeded() const { return started && !crashed && exitCode == 0; }
};

TProcessResult runProcess(const QString &program, const QStringList &arguments,
                          const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
