#pragma once
// The card assignments as PrirazeniKarty keeps them, read for the card rule
// (HistoryRecordDecisions.h, cardHolderAt) by the history writer and by the
// crediting of an unknown card's passages (UnknownCardCredit.h). A terminal
// that knows cards by their second code (Karta.kod2) finds them by it.

#include "CardIdentity.h"
#include "HistoryRecordDecisions.h"
#include "TCommand.h"

#include <functional>

class TConnection;

// A date and time as the database gives it back (a text on SQLite).
TDateTime storedMoment(const QVariant &value);

// Every code ever assigned (by its first or second code).
TCardCodes storedCardCodes(TConnection &connection, bool secondCode);

class TCardAssignmentQuery {
public:
    TCardAssignmentQuery(TConnection &connection, bool secondCode);
    // The employment of an assignment as an index of the caller's.
    using THolderIndex = std::function<int(const QVariant &rc, const QVariant &osobniCislo, const QVariant &datumNastupu)>;
    // The assignments of the codes in the order they were made, also across
    // the codes of one card.
    std::vector<TCardAssignment> of(const QStringList &codes, const THolderIndex &holderIndex);

private:
    TCommand m_query;
};
