#pragma once
// The name of a list's report or export definition (a row of the user
// reports' table, whose ReportName holds 40 characters), asked with "Název
// sestavy:" again and again until the list takes it.

#include <QString>
#include <functional>

class QWidget;

// The longest name the table holds.
constexpr int kReportNameMax = 40;

// The list's answer to a name: empty when it takes it, else why not.
using TReportNameCheck = std::function<QString(const QString &name)>;

// Asks until the list takes the name; false when cancelled. After a refused
// name (shown as an error) the question starts again from restart.
bool askNewReportName(QWidget *parent, const QString &caption, QString &name, const QString &restart,
                      const TReportNameCheck &nameError);

// Asks the new name of the one named current ("Změna názvu sestavy") until
// the list takes it; after a refused name the question starts from that
// name. False when cancelled or when the name, trimmed, is the one it has.
bool askReportRename(QWidget *parent, const QString &current, QString &name, const TReportNameCheck &nameError);
