#pragma once
// The comma text in which the Orvel editor keeps the rows of the event-relay
// mapping: items joined by ","; an item that holds a blank, a comma or a
// double quote is put in double quotes with its inner quotes doubled.

#include <QStringList>

namespace kvorix::editors::orvel {

QString toCommaText(const QStringList &items);
// Reads what toCommaText writes; outside quotes blanks around items are
// dropped and an unquoted blank also ends an item, as the format has it.
QStringList fromCommaText(const QString &text);

} // namespace kvorix::editors::orvel
