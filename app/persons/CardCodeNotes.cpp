#include "CardCodeNotes.h"

#include "TLoggedSQL.h"

#include <QRegularExpression>
#include <map>

namespace {

bool isHexDigits(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

// A flag of the driver parameters as the drivers read it (missing: off).
bool paramFlag(const QString &params, const QString &name)
{
    for (const QString &line : params.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(eq + 1);
        for (const char *yes : {"YES", "TRUE", "ANO"})
            if (value.compare(QLatin1String(yes), Qt::CaseInsensitive) == 0)
                return true;
        return value == QLatin1String("1");
    }
    return false;
}

// The Orvel card rule: how many leading characters make the card, and
// whether "00" goes before them (the Tarnik id format).
struct OrvelRule {
    bool tarnikFormat = false;
    int used() const { return tarnikFormat ? 8 : 10; }
    // The 10 hex digits the terminal holds; empty when the code gives none.
    QString identifier(const QString &code) const
    {
        if (code.size() < used() || !isHexDigits(QStringView(code).left(used())))
            return {};
        return ((tarnikFormat ? QStringLiteral("00") : QString()) + code.left(used())).toUpper();
    }
};

// The key length a Tarnik terminal type takes for its persons; 0 for a type
// that takes no persons (a reader head) or is unknown.
int tarnikKeyLength(const QString &type)
{
    static const char *const withFingers[] = {"TR200F", "TR400F", "TR500F"};
    static const char *const others[] = {"TR100", "TR110", "TR120", "TR200", "TR210",
                                         "TR400", "TR410", "TR300", "TR500"};
    for (const char *name : withFingers)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return 5;
    for (const char *name : others)
        if (type.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return 16;
    return 0;
}

QString family(const QString &name, const QStringList &codes)
{
    return QStringLiteral("%1 (%2)").arg(name, codes.join(QStringLiteral(", ")));
}

} // namespace

QStringList cardCodeNotes(const QString &code, const QList<TCardTerminal> &terminals, const QList<TCardHolder> &others)
{
    const QString trimmed = code.trimmed();
    QStringList notes;
    if (trimmed.isEmpty())
        return notes;
    // Terminals of one rule are told together.
    std::map<bool, QStringList> orvel;
    std::map<int, QStringList> tarnik;
    for (const TCardTerminal &t : terminals) {
        if (t.driver.trimmed().compare(QLatin1String("Orvel"), Qt::CaseInsensitive) == 0)
            orvel[paramFlag(t.params, QStringLiteral("Tarnik id format"))] << t.code.trimmed();
        else if (t.driver.trimmed().compare(QLatin1String("Tarnik"), Qt::CaseInsensitive) == 0)
            if (const int length = tarnikKeyLength(t.type.trimmed()))
                tarnik[length] << t.code.trimmed();
    }
    for (const auto &[tarnikFormat, codes] : orvel) {
        const OrvelRule rule{tarnikFormat};
        const QString who = family(QStringLiteral("Orvel"), codes);
        const QString id = rule.identifier(trimmed);
        if (trimmed.size() < rule.used()) {
            notes << QStringLiteral("%1: kód nelze poslat, je kratší než %2 znaků.").arg(who).arg(rule.used());
            continue;
        }
        if (id.isEmpty()) {
            notes << QStringLiteral("%1: kód nelze poslat, jeho prvních %2 znaků musí být šestnáctkové číslice (0–9, A–F).")
                         .arg(who)
                         .arg(rule.used());
            continue;
        }
        if (trimmed.size() > rule.used())
            notes << QStringLiteral("%1: karta se pozná jen podle prvních %2 znaků, jako %3.")
                         .arg(who)
                         .arg(rule.used())
                         .arg(id);
        for (const TCardHolder &other : others)
            if (rule.identifier(other.code.trimmed()) == id)
                notes << QStringLiteral("%1: karta se nerozliší od karty %2 osoby %3, nepošle se ani jedna.")
                             .arg(who, other.code.trimmed(), other.name);
    }
    for (const auto &[length, codes] : tarnik)
        if (trimmed.size() != length)
            notes << QStringLiteral("%1: kód nelze poslat, musí mít %2 znaků.")
                         .arg(family(QStringLiteral("Tarnik"), codes))
                         .arg(length);
    return notes;
}

TCardCodeNotes::TCardCodeNotes(TLoggedSQL &sql)
{
    for (const QVariantList &row :
         sql.rows(QStringLiteral("select Kod, Driver, C_TerminalType, Parametry from Terminal order by Kod")))
        m_terminals.append({row[0].toString(), row[1].toString(), row[2].toString(), row[3].toString()});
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
    for (const TCardHolder &holder : m_holders)
        if (rc.trimmed().isEmpty() || holder.rc != rc.trimmed())
            others << holder;
    return cardCodeNotes(code, m_terminals, others);
}
