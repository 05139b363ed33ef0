// The configuration container's tree: names, contexts, typed values, copies.
#include "NameCollation.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QCollator>
#include <QLocale>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using C = TGConfigurationContainer;

// Lists the container's own children in their order, wherever its context points.
QStringList names(const C &c)
{
    QStringList out;
    for (int i = 0; i < c.currentGetCountOfElements(); ++i)
        out << c.currentGetNameOfElement(i);
    return out;
}

// Returns the message instead of throwing, so that a test compares it in one line. If nothing is
// thrown, the placeholder text fails that comparison. Exceptions not derived from TGException pass
// through and fail the test.
template <class F>
QString messageOf(F &&f)
{
    try {
        f();
    } catch (const TGException &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

} // namespace

TEST(Container, NamesSortInCzechOrderIgnoringCase)
{
    C c;
    for (const char16_t *name : {u"i", u"ch", u"h", u"B", u"a", u"č", u"c", u"Ž", u"z"})
        c.currentSetInteger(QString::fromUtf16(name), 1, true);
    // "ch" is a letter of its own after "h", and "č" and "Ž" come after their plain letters. "B"
    // stands between "a" and "c", where an order by character codes would put it first.
    EXPECT_EQ(names(c), (QStringList{"a", "B", "c", "č", "h", "ch", "i", "z", "Ž"}));
}

TEST(Container, SameNameInOtherCaseIsTheSameElementUnderTheFirstSpelling)
{
    C c;
    c.setString("Jmeno", "first", true);
    // Finds the element made a line above and writes into it; the spelling of the name given here
    // is dropped.
    c.setString("JMENO", "second", true);
    ASSERT_EQ(c.getCountOfElements(), 1);
    EXPECT_EQ(c.getNameOfElement(0), "Jmeno");
    EXPECT_EQ(c.getString("jmeno"), "second");
    // The name is taken by the very element to be renamed. It is refused all the same, so this
    // call can't change the letter case of a name.
    EXPECT_EQ(messageOf([&] { c.currentRenameItem("Jmeno", "JMENO"); }),
              "Chyba v metodě currentRenameItem !\rPrvek: \"Jmeno\" nelze přejmenovat na: \"JMENO\", v tomto kontextu "
              "již prvek s takovým jménem existuje!");
}

TEST(Container, SetContextPathsWithAnySeparatorsReachTheSameContainer)
{
    C c;
    // Makes the three containers in one call and returns the innermost. The separators may be
    // mixed within one path.
    C *reached = c.setContext("a/b\\c", true);
    for (const char *path : {"a/b/c", "/a//b/c/", "|a\\\\b||c", "a|b/c"}) {
        // Leading, trailing and doubled separators add no empty names. With create false a path
        // that split differently would raise an error and not make a second branch.
        EXPECT_EQ(c.setContext(path, false), reached) << path;
        EXPECT_EQ(c.context(), reached);
        // Moving the context of the root also moves that of the container "a" on the way, down to
        // the same innermost container.
        EXPECT_EQ(c.currentFindElement("a")->context(), reached);
    }
    // A path without any names leads back to the container itself.
    for (const char *path : {"", "/", "\\\\|//"})
        EXPECT_EQ(c.setContext(path, false), &c) << path;
}

TEST(Container, FindContextGoesWhereSetContextGoesWithoutRaising)
{
    C c;
    C *reached = c.setContext("a/b\\c", true);
    // setString writes into the context, so without this step "s" would land in a/b/c and the
    // paths "s" and "s/t" would test nothing.
    c.setContext("", false);
    c.setString("s", "text", true);
    // The null rows cover a missing name, a path longer than the tree, a String at the end of the
    // path and a String on the way.
    const struct {
        const char *path;
        const C *found;
    } cases[] = {{"", &c}, {"/", &c}, {"a|b/c", reached}, {"/a//b/c/", reached}, {"A/B/C", reached},
                 {"a/x", nullptr}, {"a/b/c/d", nullptr}, {"s", nullptr}, {"s/t", nullptr}};
    for (const auto &k : cases) {
        EXPECT_EQ(c.findContext(k.path), k.found) << k.path;
        EXPECT_EQ(c.context(), &c) << "the context stays: " << k.path;
        if (k.found)
            EXPECT_EQ(c.setContext(k.path, false), k.found) << k.path;
        else
            EXPECT_THROW(c.setContext(k.path, false), TGException) << k.path;
        // The setContext call above may have moved the context, and the next round expects it at
        // the root.
        c.setContext("", false);
    }
}

TEST(Container, SetContextFailures)
{
    C c;
    EXPECT_EQ(messageOf([&] { c.setContext("x/y", false); }),
              "Chyba v metodě setContext ! - Zadaný kontext neexistuje");
    C *y = c.setContext("x/y", true);
    EXPECT_TRUE(y->isContainer());
    EXPECT_FALSE(y->IsUnSortedContainer());
    // Back to the root first, since "s" must stand beside "x" and not inside "y".
    c.setContext("", true);
    c.setString("s", "text", true);
    // Even with create true the String is not replaced and the message is the same. This is unlike
    // currentChildContainer, which puts a container in a value's place.
    for (bool create : {false, true})
        EXPECT_EQ(messageOf([&] { c.setContext("s/t", create); }),
                  "Chyba v metodě setContext ! - Nelze vytvořit nový kontext, protože existuje již jiný prvek s tímto "
                  "jménem!");
}

// A value equal to the default is not stored: the setter returns -1 and removes an element that
// was there. Otherwise it returns the element's index.
TEST(Container, DefaultSettersStoreOnlyDifferences)
{
    C c;
    EXPECT_EQ(c.setIntegerDefault("n", 5, 5), -1);
    EXPECT_EQ(c.getCountOfElements(), 0);
    EXPECT_EQ(c.setIntegerDefault("n", 6, 5), 0);
    EXPECT_EQ(c.getInteger("n"), 6);
    // Setting 5 back to the default 5 deletes the stored 6, so the count returns to zero.
    EXPECT_EQ(c.setIntegerDefault("n", 5, 5), -1);
    EXPECT_EQ(c.getCountOfElements(), 0);
    // "A" is not "a" here, so it is stored; unlike names, values are compared with regard to case.
    EXPECT_EQ(c.setStringDefault("s", "A", "a"), 0); // letter case counts
}

TEST(Container, GettersTellAbsentFromMistyped)
{
    C c;
    c.setString("s", "x", true);
    // The default stands in for a missing element only. An element of another type raises an
    // error, so that a mix-up of types isn't hidden behind the default.
    EXPECT_EQ(c.getIntegerDefault("absent", 7), 7);
    EXPECT_EQ(messageOf([&] { c.getIntegerDefault("s", 7); }),
              "Hodnota prvku: \"s\" v daném kontextu je jiného typu!");
    EXPECT_EQ(messageOf([&] { c.getInteger("absent"); }), "Prvek: \"absent\" v daném kontextu neexistuje!");
    EXPECT_EQ(messageOf([&] { c.currentGetBinaryObject("s"); }),
              "Hodnota prvku: \"s\" v daném kontextu není typu BinaryObject!");
    EXPECT_TRUE(c.getBinaryObjectDefault("absent").isEmpty());
    // The binary getter departs from the rule above: a String under the name gives the empty
    // default and no error.
    EXPECT_TRUE(c.getBinaryObjectDefault("s").isEmpty());
    // The last argument allows the element to be made, but not an existing one to change its type.
    EXPECT_EQ(messageOf([&] { c.setInteger("s", 1, true); }),
              "Hodnotu prvku: \"s\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
    EXPECT_EQ(messageOf([&] { c.setInteger("new", 1, false); }),
              "Hodnotu prvku: \"new\" nelze nastavit. V akt. kontextu takový prvek neexistuje!");
}

TEST(Container, OperationsOnTheWrongKindOfElement)
{
    auto s = C::CreateString("x");
    EXPECT_EQ(messageOf([&] { s->currentGetCountOfElements(); }),
              "Chyba v metodě currentGetCountOfElements !\rTato instance třídy: TGConfigurationContainer není "
              "kontejnerem, nebo nemá nastaven obsah!");
    // Methods without "current" in the name work on the context, which a data element doesn't
    // have, so the message differs from the one above.
    EXPECT_EQ(messageOf([&] { s->getInteger("a"); }),
              "Chyba v metodě getInteger !\rTato Instance třídy: TGConfigurationContainer nemá nastaven aktuální "
              "kontext!");
    EXPECT_EQ(messageOf([&] { s->setIsUnSortedContainer(true); }),
              "Chyba při nastavení vlastnosti: IsUnSortedContainer, Datovému prvku nelze tuto vlastnost nastavit!");
    C c;
    EXPECT_EQ(messageOf([&] { c.readAsInteger(); }),
              "Chyba v metodě readAsInteger !\rTato instance třídy: TGConfigurationContainer není datovým prvkem, ale "
              "kontejnerem.\r\n Tuto metodu nelze kontejnerem volat!");
    // An EListError, which messageOf can catch because it derives from TGException; the next line
    // checks the exact type.
    EXPECT_EQ(messageOf([&] { c.currentGetNameOfElement(3); }), "List index out of bounds (3)");
    EXPECT_THROW(c.currentGetNameOfElement(3), EListError);
    // The container is empty, so index 0 would be wrong as well, but the message speaks of
    // sorting: that check comes first.
    EXPECT_EQ(messageOf([&] { c.currentMove(0, 0); }),
              "Chyba v metodě currentMove ! Tato metoda nemůže být volána řazeným kontejnerem!");
}

TEST(Container, ConversionTable)
{
    // The decimal comma in the texts below comes from this locale. It is set for the whole
    // process, so tests that run later in it see it too.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    EXPECT_TRUE(C::CreateString("tRuE")->readAsBoolean());
    // Text counts as true when it is the word "true" in any letter case; a "1" is false.
    EXPECT_FALSE(C::CreateString("1")->readAsBoolean());
    // A negative Integer reads as false, unlike in C++, where any nonzero number is true.
    EXPECT_FALSE(C::CreateInteger(-3)->readAsBoolean());
    // The fraction is cut off toward zero, giving -2, where rounding or rounding down would give
    // -3.
    EXPECT_EQ(C::CreateFloat(-2.9)->readAsInteger(), -2);
    EXPECT_EQ(C::CreateBoolean(true)->readAsString(), "True");
    EXPECT_EQ(C::CreateFloat(1.5)->readAsString(), "1,5");
    EXPECT_DOUBLE_EQ(C::CreateString("2,25")->readAsFloat(), 2.25);
    EXPECT_EQ(C::CreateString("42")->readAsInteger(), 42);
    EXPECT_THROW(C::CreateString("x")->readAsInteger(), EConvertError);

    auto s = C::CreateString("");
    s->writeAsFloat(1.5);
    // Writing a Float into a String gives two decimals, "1,50", while reading a Float element as
    // text gives the short "1,5".
    EXPECT_EQ(s->readAsString(), "1,50");
    auto i = C::CreateInteger(0);
    i->writeAsFloat(7.9);
    EXPECT_EQ(i->readAsInteger(), 7);

    // The whole part counts days and the fraction is the time of day, so .5 is noon.
    const TDateTime noon = 45000.5; // 15.3.2023 12:00
    auto d = C::CreateDateTime(noon);
    EXPECT_EQ(d->readAsString(), "15.03.2023 12:00:00");
    // At midnight the time is left out of the text.
    EXPECT_EQ(C::CreateDateTime(45000.0)->readAsString(), "15.03.2023");
    auto text = C::CreateString("");
    text->writeAsDateTime(noon);
    auto back = C::CreateDateTime(0);
    back->writeAsString(text->readAsString());
    // The text goes down to seconds, so a time of whole seconds such as noon comes back unchanged.
    EXPECT_DOUBLE_EQ(back->readAsDateTime(), noon);

    // Pairs a call with its message. The lambdas hold "d" and "b" by reference, so the table must
    // not outlive them.
    struct Bad {
        std::function<void()> call;
        const char *message;
    };
    auto b = C::CreateBinaryObject(nullptr, 0);
    const Bad bad[] = {
        {[&] { d->readAsBoolean(); }, "Chyba - Prvek typu DateTime neleze vyjádřit Boolean hodnotou!"},
        {[&] { b->readAsString(); }, "Chyba - Prvek typu BinaryObject neleze vyjádřit String hodnotou!"},
        {[&] { C::CreateInteger(1)->readAsDateTime(); }, "Chyba - Prvek typu integer nelze vyjádřit jako TDateTime!"},
        {[&] { d->writeAsInteger(1); }, "Chyba pri přiřazení - Nelze přiřadit Integer hodnotu do prvku typu DateTime!"},
        {[&] { C::CreateBoolean(true)->writeAsDateTime(1); },
         "Chyba pri přiřazení - Nelze přiřadit DateTime hodnotu do prvku typu Boolean!"},
        {[&] { b->writeAsFloat(1); }, "Chyba pri přiřazení - Nelze přiřadit Float hodnotu do prvku typu BinaryObject!"},
    };
    for (const Bad &row : bad)
        EXPECT_EQ(messageOf(row.call), QString::fromUtf8(row.message));
}

TEST(Container, UnsortedKeepsOrderAndMoves)
{
    C c;
    c.setIsUnSortedContainer(true);
    for (const char *n : {"c", "a", "b"})
        c.currentSetInteger(n, 0, true);
    EXPECT_EQ(names(c), (QStringList{"c", "a", "b"}));
    // The second index is the place after the move: "c" is taken out and put in again at 2, and
    // the two others move up.
    c.currentMove(0, 2);
    EXPECT_EQ(names(c), (QStringList{"a", "b", "c"}));
    c.currentMove(0, 2);
    EXPECT_EQ(names(c), (QStringList{"b", "c", "a"}));
    EXPECT_EQ(c.currentRenameItem("c", "z"), 1); // in place
    // Turning the flag off sorts the children at once; "b", "z", "a" become "a", "b", "z".
    c.setIsUnSortedContainer(false);
    EXPECT_EQ(names(c), (QStringList{"a", "b", "z"}));
}

// The same two children are added in opposite orders. Sorted containers bring them into one order
// and are equal; unsorted ones keep them as added and differ.
TEST(Container, EqualityDependsOnOrderOnlyWhenUnsorted)
{
    for (bool unsorted : {false, true}) {
        C a, b;
        a.setIsUnSortedContainer(unsorted);
        b.setIsUnSortedContainer(unsorted);
        a.currentSetInteger("x", 1, true);
        a.currentSetInteger("y", 2, true);
        b.currentSetInteger("y", 2, true);
        b.currentSetInteger("x", 1, true);
        EXPECT_EQ(a.currentIsEqual(b), !unsorted);
    }
}

TEST(Container, CopyToMergesOrReplaces)
{
    C source;
    source.setInteger("n", 1, true);
    source.setUnSortedContext("list", true)->currentSetString("k", "v", true);
    // The call above left the context in "list"; this takes it back to the root.
    source.setContext("", false);

    C target;
    target.setString("old", "stays", true);
    // With true the target is emptied first. If "old" stayed, the two would not be equal.
    source.currentCopyTo(target, true);
    EXPECT_TRUE(target.currentIsEqual(source));

    C clash;
    clash.setString("n", "text", true);
    // With false the source is merged into what is there, and the rule of the setters holds: an
    // Integer can't be written over a String of the same name.
    EXPECT_EQ(messageOf([&] { source.currentCopyTo(clash, false); }),
              "Hodnotu prvku: \"n\" nelze nastavit. Prvek tohoto jména v akt. kontextu je jiného typu!");
}

TEST(Container, ChildContainerIsFoundMadeOrTakesAValuesPlace)
{
    C c;
    c.currentSetInteger("value", 7, true);
    EXPECT_EQ(c.currentChildContainer("value", false), nullptr);
    EXPECT_EQ(c.currentGetInteger("value"), 7) << "without create a value stays";
    EXPECT_EQ(c.currentChildContainer("missing", false), nullptr);
    EXPECT_EQ(names(c), QStringList{"value"});

    // With create true the Integer is given up and an empty container takes its name; the 7 is
    // lost.
    C *made = c.currentChildContainer("value", true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isContainer());
    made->currentSetInteger("inner", 1, true);
    // An existing container is returned as it is, with its content, and not made anew.
    EXPECT_EQ(c.currentChildContainer("VALUE", true), made) << "found again, in any letter case";
    EXPECT_EQ(c.currentChildContainer("value", false)->currentGetInteger("inner"), 1);
    EXPECT_EQ(names(c), QStringList{"value"});
}

TEST(Container, DeleteEmptyContainersKeepsData)
{
    C c;
    c.setContext("a/b", true);
    c.setContext("", false);
    c.setInteger("n", 1, true);
    // "a" holds nothing but the empty "b", so it must go as well: a container left empty by the
    // deletion of its children counts as empty.
    c.deleteEmptyContainers();
    EXPECT_EQ(names(c), QStringList{"n"});
}

TEST(Container, DeletingEmptyContainersThatHoldTheContextFallsBackToTheContainer)
{
    C c;
    c.setContext("a/b", true);
    c.deleteEmptyContainers(); // a and b go, b being the context
    EXPECT_EQ(c.context(), &c);
    EXPECT_EQ(c.getCountOfElements(), 0);

    C d;
    d.setContext("a/b", true);
    // Goes through "a" directly, because the context is "b" and the Integer has to stand beside
    // it.
    d.currentFindElement("a")->currentSetInteger("n", 1, true);
    d.deleteEmptyContainers(); // b goes, a stays with its Integer
    EXPECT_EQ(d.context(), &d);
    EXPECT_EQ(d.getCountOfElements(), 1);

    C e;
    e.setContext("a/b", true)->currentSetInteger("n", 1, true);
    // Paths start at the container and not at its context, so "x" becomes a neighbour of "a" and
    // is the empty one to be deleted.
    e.setContext("x", true);
    e.setContext("a/b", false);
    e.deleteEmptyContainers(); // the context survives and stays
    EXPECT_EQ(e.getCountOfElements(), 1);
    // "n" exists only in a/b, so finding it shows that the context still points there. The count
    // above could not tell, as the root also holds one child.
    EXPECT_EQ(e.getInteger("n"), 1);
}

TEST(Container, RemovingTheContextFallsBackToTheContainer)
{
    C c;
    c.setContext("a/b", true);
    // Takes away "a" and with it "b", the context, although the deletion names neither the context
    // nor its direct path.
    c.currentDeleteItem("a");
    EXPECT_EQ(c.context(), &c);
    c.setInteger("n", 1, true); // would write into freed memory otherwise
    EXPECT_EQ(c.currentGetCountOfElements(), 1);
}

TEST(Container, BinaryObjectsThroughStreams)
{
    C c;
    // The length is given because the first byte is zero; without it the text would end there and
    // the array would be empty.
    QByteArray bytes("\x00\x01\x02", 3);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    in.seek(2); // read from the start whatever the position
    c.currentSetBinaryObject("b", in, true);
    EXPECT_EQ(c.currentGetBinaryObject("b"), bytes);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    c.getBinaryObject("b", out);
    EXPECT_EQ(out.data(), bytes);
    // An empty value equals the empty default, so the stored object is deleted and -1 returned, as
    // with the other default setters.
    EXPECT_EQ(c.currentSetBinaryObjectDefault("b", {}), -1);
    EXPECT_EQ(c.getCountOfElements(), 0);
}

// Only letter case makes two names one; characters the collator passes over do not.
TEST(Container, NamesDifferInAnythingButLetterCase)
{
    struct Case {
        const char16_t *a, *b;
        bool same;
    } cases[] = {
        {u"Žluťoučký kůň", u"ŽLUŤOUČKÝ KŮŇ", true},
        {u"Chata", u"cHATA", true},
        {u"Osoba", u"Os\u00ADoba", false},  // soft hyphen
        {u"Osoba", u"Osoba\u200B", false},  // zero-width space
        {u"Osoba", u"\u0001Osoba", false},  // control character
        {u"Osoba", u"Ｏsoba", false},        // full-width letter
        {u"Terminál", u"Terminal", false},
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf16(c.a), b = QString::fromUtf16(c.b);
        SCOPED_TRACE(b.toStdString());
        EXPECT_EQ(compareNames(a, b) == 0, c.same);
        EXPECT_EQ(sameNames(a, b), c.same);
        // Swapping the names must swap the sign, or sorting and searching would not agree. Signs
        // are compared, since the size of the result carries no meaning.
        EXPECT_EQ((compareNames(a, b) > 0) - (compareNames(a, b) < 0), -((compareNames(b, a) > 0) - (compareNames(b, a) < 0)));
    }

    C c;
    c.currentSetString(QStringLiteral("Osoba"), QStringLiteral("tabulka"), true);
    // A negative index means not found. Were the soft hyphen passed over, this would find "Osoba"
    // and the next line would overwrite its value.
    EXPECT_LT(c.currentIndexOf(QStringLiteral("Os\u00ADoba")), 0);
    c.currentSetString(QStringLiteral("Os\u00ADoba"), QStringLiteral("jiná"), true);
    c.currentSetString(QStringLiteral("\u200BOsoba"), QStringLiteral("třetí"), true);
    EXPECT_EQ(c.currentGetCountOfElements(), 3);
    EXPECT_EQ(c.getString(QStringLiteral("OSOBA")), QStringLiteral("tabulka"));
    // What the container saves it loads again, names and all.
    C loaded;
    // The reader refuses equal names in a sorted container, so the three lookalikes load only if
    // it compares names as the setters do.
    loaded.loadFromBytes(c.saveToByteArray());
    EXPECT_EQ(names(loaded), names(c));
}

TEST(Container, NameOrderOfPlainNamesAgreesWithTheCzechCollator)
{
    // Names of letters, digits and underscores take a shortcut; it must order as the collator does.
    QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(7);
    // Has "c" and "h" in both cases, so that "ch" comes up in its various spellings.
    const QString alphabet = QStringLiteral("abcHhCz09AZ_i");
    auto randomName = [&] {
        QString s;
        // Draws lengths from 0 to 5, so empty names and names that begin another name occur too.
        for (int i = rng.bounded(0, 6); i > 0; --i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomName(), b = randomName();
        const int expected = collator.compare(a, b);
        const int got = compareNames(a, b);
        ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << a.toStdString() << " " << b.toStdString();
    }
}

TEST(Container, NamesThatDifferFirstInAPlainLetterOrderAsTheCzechCollatorOrdersThem)
{
    // Names that part at a plain letter take a shortcut too, whatever follows:
    // accents, "ch", spaces, combining marks and other characters around it.
    QCollator collator{QLocale(QLocale::Czech, QLocale::CzechRepublic)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QRandomGenerator rng(11);
    // The combining caron after a "c" makes "č" in two characters, which the collator takes for
    // the single "č".
    const QString alphabet = QStringLiteral("cChHx č-\u030C");
    auto randomName = [&] {
        // The common beginning "Ra" puts the first difference inside the name, where the
        // characters before and after it matter.
        QString s = QStringLiteral("Ra");
        for (int i = rng.bounded(0, 5); i > 0; --i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 20000; ++i) {
        const QString a = randomName(), b = randomName();
        const int expected = collator.compare(a, b);
        // Such a tie is "Rač" with one "č" against "Rac" followed by the combining caron: equal to
        // the collator, yet two different names here.
        if (expected == 0)
            continue; // a tie is broken apart from the collator
        const int got = compareNames(a, b);
        ASSERT_EQ((got > 0) - (got < 0), (expected > 0) - (expected < 0)) << a.toStdString() << " " << b.toStdString();
    }
}

TEST(Container, SortingRefusesNamesThatCompareEqualAndChangesNothing)
{
    // A stream may bring an unsorted container with names that differ only in
    // case; sorted, it could never be read again.
    C c;
    c.loadFromBytes(QByteArray::fromHex("0200010902030601620202020106014102020202060161020202030" "0"));
    // The saved bytes before the attempt; the same bytes afterwards show that flag, order and
    // values are untouched.
    const QByteArray before = c.saveToByteArray();
    try {
        c.setIsUnSortedContainer(false);
        ADD_FAILURE() << "sorted with a duplicate";
    } catch (const TGContainerException &e) {
        // The message gives both spellings, in the order in which they stood in the container.
        EXPECT_EQ(e.message(), "Chyba při nastavení vlastnosti: IsUnSortedContainer, Kontejner obsahuje prvky shodného "
                               "jména: \"A\" a \"a\"!");
    }
    EXPECT_TRUE(c.IsUnSortedContainer());
    EXPECT_EQ(names(c), (QStringList{"b", "A", "a"}));
    EXPECT_EQ(c.saveToByteArray(), before);

    // Removes "a", the later of the two equal names, after which the same change of the flag
    // succeeds.
    c.currentDelete(2);
    c.setIsUnSortedContainer(false);
    EXPECT_EQ(names(c), (QStringList{"A", "b"}));
    C loaded;
    loaded.loadFromBytes(c.saveToByteArray());
    // Sorted and without duplicates, the container now passes the check that the reader makes on
    // sorted data.
    EXPECT_TRUE(loaded.currentIsEqual(c));
}
