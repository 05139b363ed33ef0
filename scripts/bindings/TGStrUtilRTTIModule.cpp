/*
 * Registers the text functions, most of which pass their arguments straight to a GStrUtil routine.
 * Where padding or replacing can make the result much longer than the input, the binding first
 * works out a length and hands it to checkStringLength, so the check comes before the text is
 * built. The word functions turn their delimiter string into a set with wordDelims on each call.
 * CenterStr is put together here from two padding routines.
 */
#include "TGStrUtilRTTIModule.h"

#include "BindingTable.h"
#include "GStrUtil.h"

using C = TScriptCall;

namespace {

// Appended to the help of the word functions. It is built during start-up, so a static object in
// another source file must not construct this module: the text might not exist yet.
const QString kDelimsHelp =
    QStringLiteral("<WordDelims> je množina oddělovačů slov (každé písmeno v řetězci <WordDelims> je oddělovač).");

// A padded text of n characters may be built.
int padLength(C &c, int i)
{
    // The check gives no result to test, so it can only refuse a length by throwing. Because the
    // bindings call this function inside the argument list of the padding routine, a refused
    // length means that routine is never entered.
    const int n = c.asInteger(i);
    c.checkStringLength(n);
    return n;
}

} // namespace

TGStrUtilRTTIModule::TGStrUtilRTTIModule(TScriptUnit &unit)
{
    // An entry's declaration and its lambda belong together: the lambda reads by position, so
    // inserting or moving a parameter in the declaration means renumbering the reads beside it.
    registerBindings(
        unit, QStringLiteral("G String functions"),
        {
            {u"function ReplaceStr(S, srch, replace: String): String"_qs,
             u"Vrací řetězec, kde každý výskyt <srch> ve řetězci <S> je nahrazen řetezcem <replace>. Je case-insensitive."_qs,
             [](C &c) {
                 // Each occurrence may grow the text by the replacement.
                 const QString s = c.asString(0), srch = c.asString(1), rep = c.asString(2);
                 // The bound assumes as many matches as fit side by side, each growing by the
                 // difference in length. With 7 characters, a search text of 3 and a replacement
                 // of 5 it is 7 + 7/3 * 2 = 11, the whole-number division giving 2 matches. An
                 // empty search text would divide by zero, and a replacement that is not longer
                 // cannot lengthen the text, so both skip the check.
                 if (!srch.isEmpty() && rep.size() > srch.size())
                     c.checkStringLength(s.size() + s.size() / srch.size() * (rep.size() - srch.size()));
                 return TScriptValue(ReplaceStr(s, srch, rep));
             }},
            {u"function TranslateStr(S,fromStr,toStr:String): String"_qs,
             u"Nahradí znaky v <S> ktere obsahuje <fromStr>, odpovídajícími znaky z <toStr>. Př: <S>:='abcdef' <fromStr>:='abd' <toStr>='xyz' vysledek='xyczef'."_qs,
             [](C &c) { return TScriptValue(TranslateStr(c.asString(0), c.asString(1), c.asString(2))); }},
            {u"function FilterStr(str,subStr:String): String"_qs,
             u"Odstraní z řetězce <str> všechny podřetězce <subStr>."_qs,
             [](C &c) { return TScriptValue(FilterStr(c.asString(0), QStringList{c.asString(1)})); }},
            {u"function DelAllSpaces(S: String): String"_qs, u"Vrací řetězec, kde jsou odstraněny všechny mezery."_qs,
             [](C &c) { return TScriptValue(DelAllSpaces(c.asString(0))); }},
            {u"function DelChars(S: String; Chr: Char): String"_qs, u"Vrací řetězec s odstraněnými znaky <Chr>."_qs,
             [](C &c) { return TScriptValue(DelChars(c.asString(0), c.asChar(1))); }},
            {u"function DelStartSpaces(S: String): String;"_qs,
             u"Vrací řetězec s odstraněnými počátečními mezerami z řetězce <S>."_qs,
             [](C &c) { return TScriptValue(DelStartSpaces(c.asString(0))); }},
            {u"function DelStartCountOfChars(CountOfChars: Integer; Chr: Char; S: string): string"_qs,
             u"Vrací řetězec, kde na začátku odstraní počet <CountOfChars> znaků <Chr> ze <S>."_qs,
             [](C &c) { return TScriptValue(DelStartCountOfChars(c.asInteger(0), c.asChar(1), c.asString(2))); }},
            {u"function DelEndSpaces(S: String): String"_qs, u"Vrací řetězec s odstraněnými koncovými mezerami ze <S>."_qs,
             [](C &c) { return TScriptValue(DelEndSpaces(c.asString(0))); }},
            {u"function DelStartEndSpaces(S: string): string"_qs,
             u"Vrací řetězec kde odstraní počáteční i koncové mezery ze <S>."_qs,
             [](C &c) { return TScriptValue(DelStartEndSpaces(c.asString(0))); }},
            {u"function DelDoubleSpaces(S: String): String"_qs, u"Zkonvertuje všechny vícenásobné mezery na jednoduché."_qs,
             [](C &c) { return TScriptValue(DelDoubleSpaces(c.asString(0))); }},
            {u"function TabToSpace(S: String; Numb: Byte): String"_qs,
             u"Konvertuje všechny Tab-znaky(#9) v <S> na <Numb>-počet mezer."_qs,
             [](C &c) {
                 const QString s = c.asString(0);
                 // Only the low eight bits are kept, as the declared Byte suggests: 260 becomes 4
                 // and 256 becomes 0. Narrowing before the check makes the check and the
                 // conversion use the same number.
                 const quint8 n = quint8(c.asInteger(1));
                 // The tab that each run of spaces replaces is not subtracted, so this is an upper
                 // bound: a, tab, b with 4 spaces is counted as 3 + 4 = 7, while the result has 6
                 // characters. The product is taken in 64 bits.
                 c.checkStringLength(s.size() + qint64(s.count(u'\t')) * n);
                 return TScriptValue(TabToSpace(s, n));
             }},
            {u"function NPos(C: Char; S: string; N: Byte): Byte"_qs,
             u"Vrací pozici <N>-tého výskytu znaku <C> v <S>. Vrací 0, pokud znak neexistuje."_qs,
             [](C &c) { return TScriptValue(int(NPos(c.asChar(0), c.asString(1), quint8(c.asInteger(2))))); }},
            {u"function BuildStr(C: Char; N: Integer): String"_qs, u"Vrací řetězec o délce <N> naplněný znaky <C>"_qs,
             [](C &c) { return TScriptValue(BuildStr(c.asChar(0), padLength(c, 1))); }},
            {u"function AddCharsLeft(C: Char; S: string; N: Integer): String"_qs,
             u"Vrací řetězec <S> doplněný zepředu znaky <C> do celkové požadované délky <N>."_qs,
             [](C &c) { return TScriptValue(AddCharsLeft(c.asChar(0), c.asString(1), padLength(c, 2))); }},
            {u"function AddCharsRight(C: Char; S: String; N: Integer): String"_qs,
             u"Vrací řetězec <S> doplněný zezadu znaky <C> do celkové požadované délky <N>."_qs,
             [](C &c) { return TScriptValue(AddCharsRight(c.asChar(0), c.asString(1), padLength(c, 2))); }},
            {u"function LeftStrRightSpaces(S: String; N: Integer): String"_qs,
             u"Vrací řetězec doplněný zprava mezerami do délky <N>."_qs,
             [](C &c) { return TScriptValue(LeftStrRightSpaces(c.asString(0), padLength(c, 1))); }},
            {u"function RightStrLeftSpaces(S: string; N: Integer): string"_qs,
             u"Vrací řetězec doplněný zleva mezerami do délky <N>."_qs,
             [](C &c) { return TScriptValue(RightStrLeftSpaces(c.asString(0), padLength(c, 1))); }},
            {u"function CenterStr(S: String; Len: Integer): string"_qs,
             u"Vrací řetězec vycentrovaný (doplněný zepředu a zezadu mezerami) podle celkového počtu znaků <Len>. Pokud je počet přidaných mezer lichý, větší počet je na začátku."_qs,
             [](C &c) {
                 // The odd space goes in front.
                 const QString s = c.asString(0);
                 // The length is checked before the early return, so a refused Len is refused even
                 // when S would need no padding.
                 const int len = padLength(c, 1);
                 // A text that already has Len characters or more comes back whole, not cut. Past
                 // this point at least one space is missing.
                 if (s.size() >= len)
                     return TScriptValue(s);
                 // Adding 1 before halving rounds the front share up. For 3 characters and Len 8,
                 // 5 spaces are missing and (5 + 1) / 2 = 3 go in front; with 4 missing, (4 + 1) /
                 // 2 = 2.
                 const int before = int(len - s.size() + 1) / 2;
                 // The back is filled up to the full length instead of by a second count, so the
                 // rounding above cannot change the total: 3 spaces and 3 characters make 6, and
                 // AddCharsRight supplies the last 2.
                 return TScriptValue(AddCharsRight(u' ', BuildStr(u' ', before) + s, len));
             }},
            {u"function CompStr(S1, S2: String): Integer"_qs,
             u"Porovná <S1> a <S2>, case-sensitive.\r\n Vrací : \r\n-1 : <S1> < <S2>\r\n0 : <S1> = <S2>\r\n1 : <S1> > <S2>"_qs,
             [](C &c) { return TScriptValue(CompStr(c.asString(0), c.asString(1))); }},
            {u"function CopyToMyChar(S: String; MyChar: Char): string"_qs,
             u"Vrací podřetězec z <S> od začátku do prvního výskytu znaku <MyChar> bez tohoto znaku."_qs,
             [](C &c) { return TScriptValue(CopyToMyChar(c.asString(0), c.asChar(1))); }},
            {u"function CopyToSpace(S: String): string"_qs,
             u"Vrací podřetězec z <S> od začátku do prvního výskytu mezery. Pokud není žádná mezera, vrací celý <S>."_qs,
             [](C &c) { return TScriptValue(CopyToSpace(c.asString(0))); }},
            {u"function FirstCharsUpper(S,WordDelims: String): String"_qs,
             u"Vrací řetězec <S>, kde první znaky každého slova jsou převedena na velká písmena, všechna ostatní písmena jsou malá. "_qs
                 + kDelimsHelp,
             [](C &c) { return TScriptValue(FirstCharsUpper(c.asString(0), wordDelims(c.asString(1)))); }},
            {u"function WordCount(S, WordDelims: string): Integer"_qs, u"Vrací počet slov v <S>. "_qs + kDelimsHelp,
             [](C &c) { return TScriptValue(WordCount(c.asString(0), wordDelims(c.asString(1)))); }},
            {u"function WordPosition(N: Integer; S,WordDelims: String): Integer"_qs,
             u"Vrací pozici prvního znaku <N>-tého slova řetězce <S>. "_qs + kDelimsHelp
                 + u" Číslování slov začíná od 1. Číslování pozic začíná od 1."_qs,
             [](C &c) {
                 // The word number is passed on without a shift, since scripts count words from 1.
                 // Each character of the delimiter string is a delimiter by itself, so a comma
                 // followed by a space separates words at either of them, not only at the pair.
                 return TScriptValue(WordPosition(c.asInteger(0), c.asString(1), wordDelims(c.asString(2))));
             }},
            {u"function ExtractWord(N: Integer; S,WordDelims: string): string"_qs,
             u"Vrací <N>-té slovo řetězce <S>. "_qs + kDelimsHelp + u" Číslování slov začíná od 1."_qs,
             [](C &c) {
                 // The number comes first and the text second, as in WordPosition and
                 // DeleteNthWord. WordIndex and IsWordPresent have no number, so there the
                 // delimiters are still argument 2 but the first two arguments are both texts.
                 return TScriptValue(ExtractWord(c.asInteger(0), c.asString(1), wordDelims(c.asString(2))));
             }},
            {u"function DeleteNthWord(N: Integer; S,WordDelims: String): string"_qs,
             u"Vrací řetězec, ve kterém je odstraněno <N>-té slovo. "_qs + kDelimsHelp + u" Číslování slov začíná od 1."_qs,
             [](C &c) {
                 // A caller that removes several words should go from the highest number down,
                 // because removing a word renumbers those behind it.
                 return TScriptValue(DeleteNthWord(c.asInteger(0), c.asString(1), wordDelims(c.asString(2))));
             }},
            {u"function WordIndex(const S: String; const _word: String; WordDelims: String): Integer;"_qs,
             u"Vrací pořadí slova _word v řetězci <S>. "_qs + kDelimsHelp
                 + u" Číslování slov začíná od 1. Pokud není slovo nalezeno, vrací -1."_qs,
             [](C &c) { return TScriptValue(WordIndex(c.asString(0), c.asString(1), wordDelims(c.asString(2)))); }},
            {u"function StringPos(SubStr,S: string; CaseSensitive: Boolean): Integer"_qs,
             u"Vrací pozici prvního znaku ze <SubStr> ve <S>. Pokud není nalezen vrací 0. Pokud <CaseSensitive>=false pak vyhledávaní nerozlišuje velká a malá písmena."_qs,
             [](C &c) { return TScriptValue(StringPos(c.asString(0), c.asString(1), c.asBoolean(2))); }},
            {u"function IsWordPresent(W, S, WordDelims: string): Boolean"_qs,
             u"Vrací true  pokud slovo <W> existuje v <S>. "_qs + kDelimsHelp,
             [](C &c) {
                 // The last argument is fixed to true: the script declaration has three
                 // parameters, so scripts have no way to choose it.
                 return TScriptValue(IsWordPresent(c.asString(0), c.asString(1), wordDelims(c.asString(2)), true));
             }},
            {u"function LastChar(S: String): Char"_qs, u"Vrací poslední znak ze <S>."_qs,
             [](C &c) {
                 // An empty text has no last character: an empty text, not a fault.
                 const QString s = c.asString(0);
                 // LastChar is called only when there is at least one character. Both branches are
                 // QString, so the script receives a text of length one or zero instead of a
                 // character code.
                 return TScriptValue(s.isEmpty() ? QString() : QString(LastChar(s)));
             }},
            {u"function GetMD5Hash(const S: String): String"_qs, u"Vrací MD5 hash hodnotu."_qs,
             [](C &c) { return TScriptValue(GetMD5Hash(c.asString(0))); }},
        });
}
