#pragma once
// Which mail a line of the import file came in. A clerk who resends a file
// mails the same lines again, and the host stores a line that another mail
// brought only once; two identical lines of one mail are a person who touched
// the reader twice, both punches. So the mailbox import writes after each
// line a unit separator (a control character, which no record holds), the
// message's SHA-256 and which of the message's identical records the line is:
//   <line> US <sha-256 in hex> "#" <n>
// A line that is no record gets the separator alone, so that only the text
// before the last separator is ever read as the line. The origin travels with
// its line through a read broken off, lines set aside and a recovered import.

#include "HistoryLine.h"

#include <QString>
#include <QStringList>
#include <QStringView>

namespace kvorix::driver::ombrel {

struct LineOrigin {
    QString mail; // the message's SHA-256 in hex; empty for none
    int copy = 0; // which of the message's identical records the line is, from 1
};

// The lines of one message with their origin: identical records (terminal,
// key, operation and stamp as the key part reads them) numbered in the order
// they come.
QStringList linesWithOrigin(const QByteArray &mailHash, const QStringList &lines, const KeyPart &keyPart);

// A line of the import file without the origin the import wrote after it
// (a line without one whole), and that origin (none for a line without one,
// or one that is no record).
QStringView lineText(QStringView line);
LineOrigin lineOrigin(QStringView line);

} // namespace kvorix::driver::ombrel
