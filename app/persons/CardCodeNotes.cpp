/*
 * Works out which remarks a card code deserves at the firm's terminals. The class reads terminals
 * and currently held cards once, in its constructor; each request then filters out the person's
 * own cards and passes the rest to cardCodeNotes(). That function asks for each terminal's ways,
 * groups terminals with equal rules, and writes the notes per group. Because the data is a
 * snapshot, cards assigned later are not seen until a new object is made.
 */
#include "CardCodeNotes.h"

#include "TLoggedSQL.h"

#include <map>
#include <tuple>

namespace {

// Accepts ASCII digits and letters only, in either case. Empty text passes, so the length has to
// be checked by the caller.
bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// A shortened key: the code's first digits characters, which must be
// hexadecimal, behind zeros zeros.
struct KeyRule {
    int digits = 0;
    int zeros = 0;
    // The identifier the terminal holds; empty when the code gives none.
    QString identifier(const QString &code) const
    {
        // The length is tested first, since left() of a shorter code would return the whole of it
        // and could pass as hexadecimal.
        if (code.size() < digits || !isHexDigits(QStringView(code).left(digits)))
            return {};
        // With 8 digits and 2 zeros, "a1b2c3d4e5" gives "00A1B2C3D4". Upper case makes codes that
        // differ only in letter case compare equal.
        return (QString(zeros, u'0') + code.left(digits)).toUpper();
    }
};

QString family(const QString &name, const QStringList &codes)
{
    return QStringLiteral("%1 (%2)").arg(name, codes.join(QStringLiteral(", ")));
}

void shortenedKeyNotes(QStringList &notes, const QString &who, const KeyRule &rule, const QString &code,
                       const QList<TCardHolder> &others)
{
    const QString id = rule.identifier(code);
    // identifier() is empty both for a short code and for a non-hexadecimal one; testing the
    // length first picks the right message.
    if (code.size() < rule.digits) {
        notes << QStringLiteral("%1: kód nelze poslat, je kratší než %2 znaků.").arg(who).arg(rule.digits);
        return;
    }
    if (id.isEmpty()) {
        notes << QStringLiteral("%1: kód nelze poslat, jeho prvních %2 znaků musí být šestnáctkové číslice (0–9, A–F).")
                     .arg(who)
                     .arg(rule.digits);
        return;
    }
    if (code.size() > rule.digits)
        notes << QStringLiteral("%1: karta se pozná jen podle prvních %2 znaků, jako %3.").arg(who).arg(rule.digits).arg(id);
    // The id is not empty here, so a held card whose code gives no identifier cannot match it.
    for (const TCardHolder &other : others)
        if (rule.identifier(other.code.trimmed()) == id)
            notes << QStringLiteral("%1: karta se nerozliší od karty %2 osoby %3, nepošle se ani jedna.")
                         .arg(who, other.code.trimmed(), other.name);
}

} // namespace

QStringList cardCodeNotes(const QString &code, const QList<TCardTerminal> &terminals, const QList<TCardHolder> &others,
                          const TTerminalWaysOf &waysOf)
{
    const QString trimmed = code.trimmed();
    QStringList notes;
    if (trimmed.isEmpty())
        return notes;
    // Terminals of one driver and one rule are told together, in the order
    // of the drivers' names and then of the rules.
    struct Group {
        QString driver;
        QStringList codes;
    };
    std::map<std::tuple<QString, int, int, int>, Group> groups;
    for (const TCardTerminal &t : terminals) {
        const TTerminalWays ways = waysOf(t.driver.trimmed(), t.type.trimmed(), t.params);
        // A driver that declares neither rule takes the code as it stands and adds no note.
        if (ways.keyHexDigits <= 0 && ways.keyLength <= 0)
            continue;
        // The driver's name is folded to lower case in the key, so spellings that differ in case
        // share a group; the note shows the first spelling met.
        Group &group = groups[{t.driver.trimmed().toLower(), ways.keyZeros, ways.keyHexDigits, ways.keyLength}];
        if (group.driver.isEmpty())
            group.driver = t.driver.trimmed();
        group.codes << t.code.trimmed();
    }
    for (const auto &[rule, group] : groups) {
        const auto &[driver, zeros, digits, length] = rule;
        const QString who = family(group.driver, group.codes);
        if (digits > 0)
            shortenedKeyNotes(notes, who, KeyRule{digits, zeros}, trimmed, others);
        // Independent of the shortened key: a group with both rules can yield notes from each.
        if (length > 0 && trimmed.size() != length)
            notes << QStringLiteral("%1: kód nelze poslat, musí mít %2 znaků.").arg(who).arg(length);
    }
    return notes;
}

TCardCodeNotes::TCardCodeNotes(TLoggedSQL &sql)
{
    for (const QVariantList &row :
         sql.rows(QStringLiteral("select Kod, Driver, C_TerminalType, Parametry from Terminal order by Kod")))
        m_terminals.append({row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()});
    // Without terminals no note can arise, so the holders are not read.
    if (m_terminals.isEmpty())
        return;
    for (const QVariantList &row :
         sql.rows(QStringLiteral("select PK.KodKarty, O.Jmeno, O.Prijmeni, PK.RC from PrirazeniKarty PK, Osoba O "
                                 "where (O.RC = PK.RC) and (PK.DatumVraceni is null) order by PK.KodKarty")))
        m_holders.append({row[0].toString(), (row[1].toString().trimmed() + u' ' + row[2].toString().trimmed()).trimmed(),
                          row[3].toString().trimmed()});
}

QStringList TCardCodeNotes::notesFor(const QString &code, const QString &rc) const
{
    QList<TCardHolder> others;
    // An empty RC, that of a new person, excludes nobody. Otherwise the person's own cards are
    // left out, or a code would be reported as clashing with itself.
    for (const TCardHolder &holder : m_holders)
        if (rc.trimmed().isEmpty() || holder.rc != rc.trimmed())
            others << holder;
    return cardCodeNotes(code, m_terminals, others);
}
