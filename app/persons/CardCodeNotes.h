#pragma once
// What the firm's terminals make of a card code, told in the person form
// under the code before anything is sent: an Orvel terminal knows a card by
// the code's first 10 characters (with the Tarnik id format "00" and the
// first 8), which must be hexadecimal digits, and cannot tell apart two cards
// whose identifiers are equal; a Tarnik terminal takes codes of 16 characters
// (5 on the types with a fingerprint module). An upload leaves out every
// person whose card a terminal cannot take or tell apart and names them, so
// the form says so while the clerk can still change the code. No widgets.

#include <QList>
#include <QString>
#include <QStringList>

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
QStringList cardCodeNotes(const QString &code, const QList<TCardTerminal> &terminals,
                          const QList<TCardHolder> &others);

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
