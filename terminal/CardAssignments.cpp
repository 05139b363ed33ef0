/*
 * Reads card assignments from PrirazeniKarty, joined to Karta when cards go by their second code.
 * The statement is set once per TCardAssignmentQuery and run again by of() for each batch of three
 * codes; the rows become TCardAssignment values whose holder is the index the caller's function
 * returns. Return and assignment moments are checked against their days, and the batches are
 * merged into one order by time.
 */
#include "CardAssignments.h"

#include "GDatutil.h"
#include "TConnection.h"

#include <algorithm>

TDateTime storedMoment(const QVariant &value)
{
    if (value.typeId() == QMetaType::QString)
        return qDateTimeToDateTime(TConnection::parseDateTimeText(value.toString()));
    return qDateTimeToDateTime(value.toDateTime());
}

namespace {

// storedMoment makes no test for null, so columns that may be empty are read through here.
std::optional<TDateTime> moment(const QVariant &value)
{
    return value.isNull() ? std::nullopt : std::optional(storedMoment(value));
}

} // namespace

TCardCodes storedCardCodes(TConnection &connection, bool secondCode)
{
    TCommand query(&connection);
    query.setCommandText(secondCode ? QStringLiteral("select distinct K.kod2 from PrirazeniKarty P, Karta K "
                                                     "where (K.kod = P.kodKarty) and (K.kod2 is not null)")
                                    : QStringLiteral("select distinct kodKarty from PrirazeniKarty"));
    TCardCodes codes;
    for (const QVariantList &row : query.executeRows())
        codes.add(row.at(0).toString().trimmed());
    return codes;
}

// Both statements return the same eight columns in the same order, the card code last, since of()
// reads them by position.
TCardAssignmentQuery::TCardAssignmentQuery(TConnection &connection, bool secondCode) : m_query(&connection)
{
    m_query.setCommandText(
        secondCode ? QStringLiteral("select P.rc, P.osobniCislo, P.datumNastupu, P.datumPrideleni, P.datumVraceni, "
                                    "P.casVraceni, P.casPrideleni, K.kod2 from PrirazeniKarty P, Karta K "
                                    "where (K.kod = P.kodKarty) and (K.kod2 in (:k1, :k2, :k3)) "
                                    "order by P.datumPrideleni, P.casPrideleni")
                   : QStringLiteral("select rc, osobniCislo, datumNastupu, datumPrideleni, datumVraceni, casVraceni, "
                                    "casPrideleni, kodKarty from PrirazeniKarty where (kodKarty in (:k1, :k2, :k3)) "
                                    "order by datumPrideleni, casPrideleni"));
}

// A return made in the program has its moment; one without (a date typed in)
// counts to the end of its day. So has the new assignment of a card that had
// a holder before; one without counts from the start of its day.
std::vector<TCardAssignment> TCardAssignmentQuery::of(const QStringList &codes, const THolderIndex &holderIndex)
{
    struct Row {
        TDateTime day;
        std::optional<TDateTime> at;
        TCardAssignment assignment;
    };
    std::vector<Row> rows;
    for (qsizetype from = 0; from < codes.size(); from += 3) {
        // A last batch that is not full repeats the final code: four codes run as (1, 2, 3) and
        // (4, 4, 4), and a repeated value in the list adds no rows.
        for (int k = 0; k < 3; ++k)
            m_query.parameters()
                .paramByName(QStringLiteral("k%1").arg(k + 1))
                .setValue(codes.at(std::min(from + k, codes.size() - 1)));
        for (const QVariantList &row : m_query.executeRows()) {
            const std::optional<TDateTime> returned = moment(row.at(4));
            std::optional<TDateTime> returnedAt = moment(row.at(5));
            // A moment of another day than the return's is not the return's,
            // nor one of another day than the assignment's the assignment's.
            if (!returned || (returnedAt && CutTime(*returnedAt) != CutTime(*returned)))
                returnedAt.reset();
            const TDateTime day = storedMoment(row.at(3));
            TDateTime assigned = day;
            const std::optional<TDateTime> assignedAt = moment(row.at(6));
            if (assignedAt && CutTime(*assignedAt) == CutTime(assigned))
                assigned = *assignedAt;
            // The raw assignment moment goes along as a sort key even when its day disagreed
            // above, because the statement orders by that column too.
            rows.push_back({day, assignedAt,
                            {row.at(7).toString().trimmed(), holderIndex(row.at(0), row.at(1), row.at(2)), assigned,
                             returned, returnedAt}});
        }
    }
    // Up to three codes come from one run, already ordered by the database; more need their
    // batches merged.
    if (codes.size() > 3)
        std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
            // A row without a moment gets -1e9 and so goes before the others of its day.
            return a.day != b.day ? a.day < b.day : a.at.value_or(-1e9) < b.at.value_or(-1e9);
        });
    std::vector<TCardAssignment> assignments;
    assignments.reserve(rows.size());
    for (Row &row : rows)
        assignments.push_back(std::move(row.assignment));
    return assignments;
}
