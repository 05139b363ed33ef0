#pragma once
// What the firm's terminals make of a card code, told in the person form
// under the code before anything is sent, by what each terminal's driver
// declares of its type and parameters (DriverTerminalWays.h): a terminal that
// knows a card by the code's first characters (hexadecimal digits, perhaps
// behind zeros) cannot tell apart two cards whose identifiers are equal; one
// that takes codes of one length takes no other. An upload leaves out every
// person whose card a terminal cannot take or tell apart and names them, so
// the form says so while the clerk can still change the code. No widgets.

#include "DriverTerminalWays.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TLoggedSQL;

// A terminal row as far as its card rules go.
struct TCardTerminal {
    QString code;
    QString driver; // "Orvel", "Tarnik", ...
    QString type;   // C_TerminalType
    QString params; // the driver parameters, "name=value" lines
};

// A card another person holds now.
struct TCardHolder {
    QString code;
    QString name; // "Jan Novák"
    QString rc;
};

// One line per remark, for the terminals that take the code otherwise than
// it stands or not at all; none when every terminal takes it as it is.
// What a terminal's driver declares of its type and parameters.
using TTerminalWaysOf = std::function<TTerminalWays(const QString &driver, const QString &type, const QString &params)>;

QStringList cardCodeNotes(const QString &code, const QList<TCardTerminal> &terminals,
                          const QList<TCardHolder> &others, const TTerminalWaysOf &waysOf = driverTerminalWays);

// The terminals and the cards the persons hold, read once for a form.
class TCardCodeNotes {
public:
    explicit TCardCodeNotes(TLoggedSQL &sql);
    // The notes of the code for the person of that RC (empty for a new one),
    // whose own card is no other person's.
    QStringList notesFor(const QString &code, const QString &rc) const;

private:
    QList<TCardTerminal> m_terminals;
    QList<TCardHolder> m_holders;
};
