/*
 * Decides which persons of one sending can go to the terminal. Cards and identifiers lie in two
 * vectors that share an index, filled together and emptied together. Grouping waits until the
 * whole list is known, so the order of calls is clear, add for each person, takeSendable, and only
 * then leftOut for the complete notes.
 */
#include "TOrvelCardList.h"

#include "OrvelCoding.h"

#include <map>

namespace kvorix::orvel {

namespace {

QString person(const TOrvelCard &card)
{
    return QStringLiteral("%1 %2 (%3)").arg(card.firstName, card.lastName, card.keyID);
}

} // namespace

void TOrvelCardList::clear()
{
    m_cards.clear();
    m_identifiers.clear();
    m_leftOut.clear();
}

void TOrvelCardList::add(const TOrvelCard &card)
{
    // The length is tested before the digits, so a short key is reported as short even when it is
    // not hexadecimal either.
    if (card.key.size() < 10) {
        m_leftOut << QStringLiteral("Uživatel: %1 má příliš krátký kód identifikačního média.").arg(person(card));
        return;
    }
    if (!isHexCardKey(card.key)) {
        m_leftOut << QStringLiteral("Uživatel: %1 má kód identifikačního média, který není šestnáctkové číslo.")
                         .arg(person(card));
        return;
    }
    m_cards.push_back(card);
    m_identifiers.push_back(cardIdentifier(card.key));
}

std::vector<TOrvelCard> TOrvelCardList::takeSendable()
{
    std::map<std::array<std::uint8_t, 5>, std::vector<size_t>> holders;
    for (size_t i = 0; i < m_cards.size(); ++i)
        holders[m_identifiers[i]].push_back(i);
    std::vector<TOrvelCard> sendable;
    for (size_t i = 0; i < m_cards.size(); ++i) {
        // Indexes were added in rising order, so front() is the earliest holder. With persons A,
        // B, C where A and C share an identifier, B is sent and one note names A and C.
        const std::vector<size_t> &same = holders[m_identifiers[i]];
        if (same.size() == 1) {
            sendable.push_back(m_cards[i]);
            continue;
        }
        // The group is named once, where its first person stood.
        if (same.front() != i)
            continue;
        QStringList names;
        for (size_t j : same)
            names << person(m_cards[j]);
        m_leftOut << QStringLiteral("Uživatelé: %1 mají v terminálu stejnou kartu %2.")
                         .arg(names.join(QStringLiteral(", ")), cardIdentifierText(m_identifiers[i].data()));
    }
    m_cards.clear();
    m_identifiers.clear();
    return sendable;
}

} // namespace kvorix::orvel
