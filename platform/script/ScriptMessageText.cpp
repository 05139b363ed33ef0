/*
 * Turns the script engine's English messages into the texts shown to the user. A table pairs each
 * engine message with a catalogue text; on first use its entries become anchored regular
 * expressions, kept for the life of the process. A message is tried against them in table order,
 * and the values captured from the first match are translated where they are known words and set
 * into the translated text. A message that matches nothing comes back unchanged, and the variant
 * for runtime messages then hands it whole to gtr.
 */
#include "ScriptMessageText.h"

#include "GTranslate.h"

#include <QRegularExpression>

#include <vector>

namespace {

// The engine's texts, %1 and %2 standing for what a message names, and the
// system's text for each (the message identifier of the catalogues).
struct Text {
    // Compared with the message letter for letter, case included, so a change of wording in the
    // engine needs the same change here, or the message is shown untranslated.
    const char *engine;
    // Serves as the key given to gtr. It needs the same %n as the engine text, since the captured
    // values are put in their places; their order may differ.
    const char *system;
};

// The first matching entry wins. Entries that begin alike, such as the ones for a valid date and
// for a valid date and time, do not get in each other's way, because a pattern has to cover the
// whole message. An entry that starts and ends with open text, like the first one, matches much
// more, so check new messages against it.
const Text kTexts[] = {
    // compiling
    {"%1 expected but %2 found", "Očekáváno: %1, nalezeno: %2"},
    {"'%1' is a procedure and gives no value", "'%1' je procedura a nevrací hodnotu"},
    {"'array of const' is only allowed for parameters", "'array of const' je dovoleno jen u parametrů"},
    {"A range is allowed only in sets and case labels", "Rozsah je dovolen jen v množinách a návěštích case"},
    {"Array type required", "Očekáváno pole"},
    {"BREAK or CONTINUE outside of loop", "BREAK nebo CONTINUE mimo cyklus"},
    {"Cannot assign to a read-only property", "Do vlastnosti jen pro čtení nelze přiřadit"},
    {"Class does not have a default property", "Třída nemá výchozí vlastnost"},
    {"Class type required", "Očekávána třída"},
    {"Constant expression expected", "Očekáván konstantní výraz"},
    {"Constant object cannot be passed as var parameter", "Konstantu nelze předat jako parametr var"},
    {"Constructors are called on the class: %1", "Konstruktor se volá na třídě: %1"},
    {"Data type too large", "Datový typ je příliš velký"},
    {"Declaration of '%1' does not match its forward declaration",
     "Deklarace '%1' neodpovídá její předběžné deklaraci"},
    {"Declaring classes and records is not supported", "Deklarace tříd a záznamů nejsou podporovány"},
    {"Declaring methods is not supported", "Deklarace metod nejsou podporovány"},
    {"Default value not allowed for var parameters", "Parametr var nemůže mít výchozí hodnotu"},
    {"Default value required for '%1'", "Parametr '%1' musí mít výchozí hodnotu"},
    {"Duplicate case label", "Opakované návěští case"},
    {"Expression expected, but procedure found", "Očekáván výraz, nalezena procedura"},
    {"Expression too long", "Příliš dlouhý výraz"},
    {"Expression expected, but type found: '%1'", "Očekáván výraz, nalezen typ: '%1'"},
    {"FOR ... IN is not supported", "FOR ... IN není podporováno"},
    {"For loop control variable must be simple local variable",
     "Řídicí proměnná cyklu for musí být jednoduchá lokální proměnná"},
    {"Function or procedure expected", "Očekávána funkce nebo procedura"},
    {"INHERITED is not supported", "INHERITED není podporováno"},
    {"Illegal character in input file: '%1' (#$%2)", "Nedovolený znak ve zdrojovém textu: '%1' (#$%2)"},
    {"Identifier redeclared: '%1'", "Identifikátor je deklarován podruhé: '%1'"},
    {"Illegal assignment to for-loop variable '%1'", "Nedovolené přiřazení do řídicí proměnné cyklu for '%1'"},
    {"Including script files is not supported", "Vkládání souborů skriptu není podporováno"},
    {"Incompatible types", "Neslučitelné typy"},
    {"Incompatible types: '%1' and '%2'", "Neslučitelné typy: '%1' a '%2'"},
    {"Integer constant too large", "Celočíselná konstanta je příliš velká"},
    {"Invalid character code", "Neplatný kód znaku"},
    {"Invalid floating point constant", "Neplatná konstanta s desetinnou čárkou"},
    {"Invalid hexadecimal number", "Neplatné šestnáctkové číslo"},
    {"Labels and GOTO are not supported", "Návěští a GOTO nejsou podporovány"},
    {"Left side cannot be assigned to", "Do levé strany nelze přiřadit"},
    {"Low bound exceeds high bound", "Dolní mez je větší než horní"},
    {"Nesting too deep", "Příliš hluboké vnoření"},
    {"Not enough actual parameters", "Málo skutečných parametrů"},
    {"Only one variable can be initialized", "Inicializovat lze jen jednu proměnnou"},
    {"Number of elements (%1) differs from declaration (%2)", "Počet prvků (%1) neodpovídá deklaraci (%2)"},
    {"Operator not applicable to this operand type", "Operátor nelze použít na tento typ operandu"},
    {"Ordinal type required", "Očekáván ordinální typ"},
    {"Pointer types are not supported", "Typy ukazatelů nejsou podporovány"},
    {"Pointers are not supported", "Ukazatele nejsou podporovány"},
    {"Record, object or class type required", "Očekáván záznam, objekt nebo třída"},
    {"Set type expected", "Očekávána množina"},
    {"Sets may have at most 256 elements", "Množina může mít nejvýše 256 prvků"},
    {"Statement expected", "Očekáván příkaz"},
    {"Statement expected, but expression found", "Očekáván příkaz, nalezen výraz"},
    {"Too many actual parameters", "Příliš mnoho skutečných parametrů"},
    {"Too many indexes", "Příliš mnoho indexů"},
    {"Type expected", "Očekáván typ"},
    {"Type of expression must be BOOLEAN", "Výraz musí být typu BOOLEAN"},
    {"Types of actual and formal var parameters must be identical",
     "Typy skutečného a formálního parametru var musí být shodné"},
    {"Undeclared identifier: '%1'", "Nedeklarovaný identifikátor: '%1'"},
    {"Unexpected text after the declaration", "Nečekaný text za deklarací"},
    {"Unexpected text after the end of the program", "Nečekaný text za koncem programu"},
    {"Unexpected text after the type", "Nečekaný text za typem"},
    {"Unsatisfied forward or external declaration: '%1'", "Chybí tělo předběžně deklarované rutiny: '%1'"},
    {"Unterminated comment", "Neukončený komentář"},
    {"Unterminated string", "Neukončený řetězec"},
    {"Variable required", "Očekávána proměnná"},
    {"Width and precision specifiers are not supported", "Určení šířky a přesnosti není podporováno"},
    {"Wrong number of arguments for '%1'", "Chybný počet argumentů pro '%1'"},
    {"Wrong number of parameters specified for call to \"%1\"", "Chybný počet parametrů při volání \"%1\""},
    // running
    {"'%1' is not a valid boolean value", "'%1' není platná logická hodnota"},
    {"'%1' is not a valid date", "'%1' není platné datum"},
    {"'%1' is not a valid date and time", "'%1' není platné datum a čas"},
    {"'%1' is not a valid floating point value", "'%1' není platné číslo"},
    {"'%1' is not a valid integer value", "'%1' není platné celé číslo"},
    {"'%1' is not a valid time", "'%1' není platný čas"},
    {"Access violation: the object is nil", "Objekt neexistuje (nil)"},
    {"Access violation: the object was freed", "Objekt již byl uvolněn"},
    {"An empty text cannot be passed as a Char", "Prázdný text nelze předat jako znak"},
    {"Arithmetic overflow", "Přetečení při výpočtu"},
    {"Cannot open file \"%1\". %2", "Soubor \"%1\" nelze otevřít. %2"},
    {"Could not convert variant of type (%1) into type (%2)", "Hodnotu typu (%1) nelze převést na typ (%2)"},
    {"Division by zero", "Dělení nulou"},
    {"Floating point division by zero", "Dělení nulou"},
    {"Floating point overflow", "Přetečení čísla s desetinnou čárkou"},
    {"Format '%1' invalid or incompatible with argument", "Formát '%1' je neplatný nebo neodpovídá argumentu"},
    {"Format '%1': width or precision above %2", "Formát '%1': šířka nebo přesnost je větší než %2"},
    {"Invalid class typecast", "Neplatný převod třídy"},
    {"Invalid date and time value: %1", "Neplatné datum a čas: %1"},
    {"Invalid floating point operation", "Neplatná operace s číslem"},
    {"Invalid pointer operation", "Neplatná operace s ukazatelem"},
    {"Invalid typecast", "Neplatný převod typu"},
    {"Invalid variant operation (%1, %2)", "Neplatná operace s hodnotami (%1, %2)"},
    {"List index out of bounds (%1)", "Index seznamu je mimo rozsah (%1)"},
    {"No argument for format '%1'", "Chybí argument pro formát '%1'"},
    {"Operation not allowed on sorted list", "Operace není u seřazeného seznamu dovolena"},
    {"Out of memory", "Nedostatek paměti"},
    {"Range check error", "Hodnota je mimo rozsah"},
    {"Re-raising an exception only allowed in exception handler",
     "Výjimku lze znovu vyvolat jen v obsluze výjimky"},
    {"Script stopped", "Skript byl zastaven"},
    {"Script terminated", "Skript překročil povolený počet kroků"},
    {"Stack overflow", "Přetečení zásobníku"},
    {"Stream write error", "Chyba zápisu do proudu"},
    {"String list does not allow duplicates", "Seznam nepřipouští opakované položky"},
    {"The script is already running", "Skript již běží"},
    {"Unknown exception", "Neznámá výjimka"},
    // registering the host's routines and classes
    {"A constructor belongs to a class: %1", "Konstruktor patří třídě: %1"},
    {"CONSTRUCTOR expected: %1", "Očekáván konstruktor: %1"},
    {"No script class is registered for %1", "Pro %1 není registrována třída skriptu"},
};

// What the engine's messages name in words of their own ("identifier expected
// but end of file found").
const Text kWords[] = {
    {"end of file", "konec souboru"},
    {"identifier", "identifikátor"},
    {"Identifier", "identifikátor"},
    {"integer constant", "celočíselná konstanta"},
    {"real constant", "reálná konstanta"},
    {"string constant", "řetězcová konstanta"},
    {"Expression", "výraz"},
    {"Statement", "příkaz"},
    {"PROCEDURE or FUNCTION", "PROCEDURE nebo FUNCTION"},
};

// Translates a captured value only when it equals a listed word exactly. Symbols such as ';', type
// names and identifiers from the script are normally not in the list and pass through as they are.
QString wordText(const QString &value)
{
    // The comparison respects case, which is why a word the engine writes in two ways has two
    // entries. The engine words are read as Latin-1, so they should stay plain ASCII.
    for (const Text &w : kWords)
        if (value == QLatin1String(w.engine))
            return gtr(w.system);
    return value;
}

// One entry of kTexts made ready for matching. The system pointer refers to the table's string
// literal, which lives as long as the program, so nothing has to be copied or freed.
struct Pattern {
    QRegularExpression engine; // anchored; a group for each %n, in order
    QList<int> order;          // the %n of each group
    const char *system;
};

// Builds one pattern for each table entry, in the same order, as the lookup relies on the first
// match. For "List index out of bounds (%1)" the text before %1 is escaped, a group replaces the
// placeholder, and the closing bracket and the end anchor follow; the message with (5) then yields
// "5".
std::vector<Pattern> makePatterns()
{
    std::vector<Pattern> patterns;
    // Only %1 and %2 are recognised; any other number would stay in the pattern as literal text.
    static const QRegularExpression placeholder(QStringLiteral("%([12])"));
    for (const Text &t : kTexts) {
        const QString engine = QString::fromUtf8(t.engine);
        QString expression = QStringLiteral("^");
        QList<int> order;
        // Start of the part of the engine text that has not been copied into the expression yet.
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(engine); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // Fixed text is escaped because the messages contain brackets, dots and other
            // characters with a meaning in regular expressions.
            expression += QRegularExpression::escape(engine.mid(at, m.capturedStart() - at));
            // The group is greedy and may be empty. With two values the first takes as much as it
            // can: "Incompatible types: 'A' and 'B' and 'C'" gives A' and 'B for %1 and C for %2.
            expression += QStringLiteral("(.*)");
            // Remembers which %n this group stands for, since groups are numbered by position and
            // not by placeholder.
            order.append(m.captured(1).toInt());
            at = m.capturedEnd();
        }
        // Adds what follows the last placeholder, or the whole text when there is none. The anchor
        // keeps a short message from matching the beginning of a longer one.
        expression += QRegularExpression::escape(engine.mid(at)) + u'$';
        // The option lets a value contain line breaks; without it the dot would stop at the first
        // one and the message would go untranslated.
        patterns.push_back({QRegularExpression(expression, QRegularExpression::DotMatchesEverythingOption),
                            order, t.system});
    }
    return patterns;
}

} // namespace

// Finds the entry for a complete engine message and fills in its translation. "';' expected but
// end of file found" matches the first entry with the values ';' and "end of file"; the second is
// a listed word and is translated before both go into the text.
QString scriptMessageText(const QString &engineMessage)
{
    // Built once, on the first call; C++ makes the initialisation of a local static safe when
    // threads arrive together. The patterns keep only the catalogue keys, so gtr is still asked
    // for every message.
    static const std::vector<Pattern> patterns = makePatterns();
    for (const Pattern &p : patterns) {
        const QRegularExpressionMatch m = p.engine.match(engineMessage);
        if (!m.hasMatch())
            continue;
        // Two slots are enough because the placeholder expression admits only 1 and 2.
        QString values[2];
        // Group 0 is the whole match, so the values start at group 1. The stored placeholder
        // number, less one, picks the slot: a text with %2 before %1 would still fill them
        // correctly.
        for (qsizetype i = 0; i < p.order.size(); ++i)
            values[p.order[i] - 1] = wordText(m.captured(int(i) + 1));
        const QString text = gtr(p.system);
        // The number of captured groups decides how the text is filled; a third placeholder would
        // need a further slot and a further case.
        switch (p.order.size()) {
        case 0: return text;
        // Uses the first slot, so an entry with a single placeholder has to call it %1.
        case 1: return text.arg(values[0]);
        // Both values go in by one call, which replaces them in a single pass. With two chained
        // calls, a first value that itself contained "%2" would be taken for a placeholder.
        default: return text.arg(values[0], values[1]);
        }
    }
    return engineMessage;
}

// For messages raised while a script runs, which may carry a text outside the engine's table. The
// table is tried first, because a message with values already filled in can be recognised only by
// pattern.
QString scriptRuntimeMessageText(const QString &message)
{
    const QString shown = scriptMessageText(message);
    // An unchanged text is the sign that no entry matched; the whole message then becomes the
    // catalogue key. A translation that happens to equal the message takes this path too.
    return shown == message ? gtr(message) : shown;
}
