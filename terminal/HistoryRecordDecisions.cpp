#include "HistoryRecordDecisions.h"

#include "CardIdentity.h"
#include "ControlCharacters.h"
#include "GDatutil.h"

#include <algorithm>
#include <cmath>

namespace {

// The longest operation code the program keeps and gives to its terminals.
constexpr int kLongestOperationCode = 10;
// The longest card code the database keeps (the column of a card's code and
// of a punch's card).
constexpr int kLongestCardCode = 25;
// A terminal's clock a little ahead of the database's is no news.
constexpr double kAheadTolerance = 10.0 / (24 * 60);
// A record from before the last read by less may be a spool's stored late.
constexpr double kBeforeLastReadTolerance = 1.0;
// A clock that lost its time starts again at the beginning of its calendar
// (1.1.2000): a stamp before the next year is such a clock's, whether or not
// the terminal was ever read before.
const TDateTime kResetClocksYearEnd = EncodeDate(2001, 1, 1);

bool isHexadecimal(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F');
    });
}

// Whether the assignment holds the card at the moment, and whether by a
// return still to come (which goes before an open assignment).
enum class THold { No, Open, UntilReturn };
THold holdAt(const TCardAssignment &a, TDateTime moment)
{
    if (a.assigned > moment)
        return THold::No;
    if (a.returnedAt)
        return moment <= *a.returnedAt ? THold::UntilReturn : THold::No;
    if (a.returned && *a.returned < CutTime(moment))
        return THold::No;
    return THold::Open;
}

// The holder of one card (every assignment of its identity) at the moment.
std::optional<int> holderOfCard(const std::vector<const TCardAssignment *> &card, TDateTime moment)
{
    std::optional<int> open;
    for (const TCardAssignment *a : card) {
        const THold hold = holdAt(*a, moment);
        if (hold == THold::UntilReturn)
            return a->holder;
        if (hold == THold::Open && !open)
            open = a->holder;
    }
    return open;
}

} // namespace

TStampVerdict judgeRecordStamp(const QString &keyID, const QString &operationID, TDateTime stamp, TDateTime now,
                               std::optional<TDateTime> lastRead)
{
    using enum TStampVerdict::TFate;
    if (holdsControlCharacter(keyID))
        return {KeptAside, QStringLiteral("kód karty obsahuje řídicí znak")};
    // Spaces after the code are no part of it (the column drops them).
    qsizetype keyLength = keyID.size();
    while (keyLength > 0 && keyID.at(keyLength - 1) == u' ')
        --keyLength;
    if (keyLength > kLongestCardCode)
        return {KeptAside, QStringLiteral("kód karty je delší než kód kterékoli karty (%1 znaků)").arg(kLongestCardCode)};
    if (holdsControlCharacter(operationID) || operationID.size() > kLongestOperationCode)
        return {KeptAside, QStringLiteral("takový kód operace žádný terminál neposílá")};
    bool number = false;
    if (operationID.trimmed().toLongLong(&number) < 0 && number)
        return {KeptAside, QStringLiteral("záporný kód operace žádný terminál neposílá")};
    if (stamp == 0)
        return {};
    if (!std::isfinite(double(stamp)) || stamp < EncodeDate(1950, 1, 1) || stamp >= EncodeDate(2100, 1, 1))
        return {KeptAside, QStringLiteral("takové datum hodiny žádného terminálu neukazují")};
    if (stamp > now + kAheadTolerance)
        return {ClockDoubted, QStringLiteral("hodiny terminálu jdou napřed (nebo hodiny serveru databáze, u souborové "
                                             "databáze tohoto počítače, jdou pozadu): záznam nese čas po svém načtení"),
                QStringLiteral("Hodiny terminálu šly napřed")};
    if (lastRead && stamp < *lastRead - kBeforeLastReadTolerance)
        return {ClockDoubted, QStringLiteral("hodiny terminálu se vrátily: záznam nese čas před posledním "
                                             "načtením terminálu (nastavené nebo vybité hodiny)"),
                QStringLiteral("Hodiny terminálu byly vráceny")};
    if (stamp < kResetClocksYearEnd)
        return {ClockDoubted, QStringLiteral("hodiny terminálu se vrátily: záznam nese čas z doby, kdy hodiny "
                                             "terminálu začínají po ztrátě času (vybitá baterie)"),
                QStringLiteral("Hodiny terminálu byly vráceny")};
    return {};
}

QString visibleRecordStamp(TDateTime stamp)
{
    if (std::isfinite(double(stamp)) && stamp >= EncodeDate(1, 1, 1) && stamp < EncodeDate(9999, 12, 31) + 1.0)
        return dateTimeToQDateTime(stamp).toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    return QString::number(double(stamp), 'g', 17);
}

std::optional<int> cardHolderAt(const std::vector<TCardAssignment> &assignments, const QString &punchKey,
                                TDateTime moment)
{
    const QString key = cardIdentity(punchKey);
    // The assignments of each card, by its identity, in their order.
    std::map<QString, std::vector<const TCardAssignment *>> cards;
    for (const TCardAssignment &a : assignments)
        cards[cardIdentity(a.code)].push_back(&a);
    if (const auto whole = cards.find(key); whole != cards.end())
        if (const std::optional<int> holder = holderOfCard(whole->second, moment))
            return holder;
    if (key.size() != TCardCodes::kShortenedLength || !isHexadecimal(key))
        return std::nullopt;
    std::optional<int> found;
    for (const auto &[identity, card] : cards) {
        if (identity.size() <= key.size() || !identity.startsWith(key))
            continue;
        const std::optional<int> holder = holderOfCard(card, moment);
        if (!holder)
            continue;
        if (found)
            return std::nullopt; // two held cards the terminal cannot tell apart
        found = holder;
    }
    return found;
}

qint64 TTakenSeconds::nextAfterTaken(const QString &key, qint64 at)
{
    auto [run, fresh] = m_runs.try_emplace(key, TRun{at, at});
    if (!fresh) {
        if (at >= run->second.first && at <= run->second.last + 1000)
            run->second.last = std::max(run->second.last, at);
        else
            run->second = {at, at};
    }
    return run->second.last + 1000;
}
