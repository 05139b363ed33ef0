/*
 * Reduces card codes to a shared identity and looks stored codes up by it. TCardCodes::add files
 * each code under its identity and, for long hexadecimal ones, under the first ten characters too;
 * cardsOf and candidatesOf read both indexes, the first insisting on a single card, the second
 * gathering every possibility.
 */
#include "CardIdentity.h"

namespace {

// Takes upper case only, so callers pass an identity, never a raw code.
bool isHexadecimal(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

} // namespace

QString cardIdentity(const QString &code)
{
    qsizetype end = code.size();
    while (end > 0 && code.at(end - 1) == u' ')
        --end;
    QString identity = code.left(end);
    for (QChar &c : identity)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - 32);
    return identity;
}

bool sameCard(const QString &a, const QString &b)
{
    return cardIdentity(a) == cardIdentity(b);
}

// The list may repeat itself: "12AB" gives "12AB", "12AB" and "12ab".
QStringList cardSpellings(const QString &code)
{
    QString upper = code, lower = code;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const char16_t u = code.at(i).unicode();
        if (u >= u'a' && u <= u'z')
            upper[i] = QChar(u - 32);
        else if (u >= u'A' && u <= u'Z')
            lower[i] = QChar(u + 32);
    }
    return {code, upper, lower};
}

void TCardCodes::add(const QString &storedCode)
{
    const QString identity = cardIdentity(storedCode);
    QStringList &codes = m_byIdentity[identity];
    if (!codes.contains(storedCode))
        codes << storedCode;
    const QStringView firstTen = QStringView(identity).left(kShortenedLength);
    // A code of exactly ten characters stays out, being found whole.
    if (identity.size() > kShortenedLength && isHexadecimal(firstTen)) {
        QStringList &longer = m_longerByFirstTen[firstTen.toString()];
        if (!longer.contains(identity))
            longer << identity;
    }
}

QStringList TCardCodes::cardsOf(const QString &punchKey) const
{
    const QString identity = cardIdentity(punchKey);
    const auto whole = m_byIdentity.constFind(identity);
    if (whole != m_byIdentity.constEnd())
        return *whole;
    if (identity.size() != kShortenedLength || !isHexadecimal(identity))
        return {};
    const QStringList longer = m_longerByFirstTen.value(identity);
    // Identities are counted, not spellings: one card stored in two cases still counts once, while
    // two cards sharing the ten characters give nothing.
    return longer.size() == 1 ? m_byIdentity.value(longer.first()) : QStringList();
}

QStringList TCardCodes::candidatesOf(const QString &punchKey) const
{
    const QString identity = cardIdentity(punchKey);
    QStringList codes = m_byIdentity.value(identity);
    // Unlike cardsOf, this goes on to the longer cards even after a whole match.
    if (identity.size() == kShortenedLength && isHexadecimal(identity))
        for (const QString &longer : m_longerByFirstTen.value(identity))
            codes << m_byIdentity.value(longer);
    return codes;
}
