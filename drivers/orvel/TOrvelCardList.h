#pragma once
// The persons of one user sending, kept until its end: only then is it known
// which of them the terminal could not tell apart. The terminal knows a card
// by 5 bytes made of the key's first 10 characters, so a person whose key gives
// no identifier of its own (too short, or not hexadecimal there) is left out
// as it comes, and every person whose identifier equals another's is left out
// at the end, none of them preferred: the terminal would let either card in
// as the other. Each person left out is named with the reason, so that the
// sending can say who did not reach the terminal instead of going well.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace kvorix::orvel {

struct TOrvelCard {
    QString key;   // as the terminal gets it (in the Tarnik form when set)
    QString keyID; // as the host gave it
    QString firstName, lastName;
    int relayAccessMask = 0;
    int relayFullAccessMask = 0;
    QString accessPlanList;
    double saldo = 0;
};

class TOrvelCardList {
public:
    void clear();
    // Takes a person for the end of the sending, or leaves it out (and notes
    // why) when its key gives no identifier of its own.
    void add(const TOrvelCard &card);
    // The persons to send, in the order given, without those whose identifier
    // another person's equals (noted as left out). Empties the list.
    std::vector<TOrvelCard> takeSendable();
    // One line for each person left out (or group sharing an identifier), in
    // the order met; the notes stay until clear().
    const QStringList &leftOut() const { return m_leftOut; }

private:
    std::vector<TOrvelCard> m_cards;
    std::vector<std::array<std::uint8_t, 5>> m_identifiers;
    QStringList m_leftOut;
};

} // namespace kvorix::orvel
