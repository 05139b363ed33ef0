// The saved form of the configuration container, byte by byte, and its reader
// facing damaged input.
#include "ElementBlocks.h"
#include "Extended80.h"
#include "ScopedFullDisk.h"
#include "TGCcfStream.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QFile>
#include <QDir>
#include <cstring>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

using C = TGConfigurationContainer;

// Blanks go out before the conversion, so literals split over source lines may join with or
// without one between them. An empty text gives an empty array, which the table of damaged input
// uses as data of no bytes at all.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray bytesOf(const C &c)
{
    return c.saveToByteArray();
}

// The encoding of one String element holding the text.
QByteArray stringElement(const QString &text)
{
    // The pointer that owns the new element is a temporary and lives to the end of the full
    // expression, so the reference stays valid while bytesOf saves it.
    return bytesOf(*C::CreateString(text));
}

} // namespace

// The bytes are compared with literals and not through the reader: a change made alike in writer
// and reader would pass a round trip but fail here.
TEST(CcfStream, ContainersAsInTheFormat)
{
    C empty;
    EXPECT_EQ(bytesOf(empty), hex("02 00 01 08 02 00 00"));
    empty.setIsUnSortedContainer(true);
    // Being unsorted shows in a single byte, 09 in place of 08; the rest of the empty container is
    // the same.
    EXPECT_EQ(bytesOf(empty), hex("02 00 01 09 02 00 00"));

    C one;
    one.setInteger("A", 1, true);
    // The count goes from 00 to 01, then come the name (06, length 01, 41 for "A"), the Integer
    // element 02 02 02 01, and the 00 that ends the list.
    EXPECT_EQ(bytesOf(one), hex("02 00 01 08 02 01 06 01 41 02 02 02 01 00"));
}

// The third byte of a saved String tells the form of the text. The cases below stand on both sides
// of the rules that choose the form, because a wrong choice could still be read back and would go
// unnoticed in a round trip.
TEST(CcfStream, TextRule)
{
    // An empty text takes the 12 form with a count of zero, not the 06 form with a one-byte
    // length.
    EXPECT_EQ(stringElement(""), hex("02 04 12 00 00 00 00"));
    // 255 is the largest length that fits the single length byte of the 06 form.
    EXPECT_EQ(stringElement(QString(255, 'x')), hex("02 04 06 ff") + QByteArray(255, 'x'));
    // One character more needs the 0c form, whose length takes four bytes, lowest first: 256 is 00
    // 01 00 00.
    EXPECT_EQ(stringElement(QString(256, 'x')), hex("02 04 0c 00 01 00 00") + QByteArray(256, 'x'));
    // The 12 form counts UTF-16 code units, here one for the two bytes 0d 01 of U+010D.
    EXPECT_EQ(stringElement(u"č"_qs), hex("02 04 12 01 00 00 00 0d 01"));
    // The 14 form counts UTF-8 bytes, not characters: c4 8d for "č" and 78 for "x" make three.
    EXPECT_EQ(stringElement(u"čx"_qs), hex("02 04 14 03 00 00 00 c4 8d 78"));
    // More ASCII than characters from U+0800 up: UTF-8; otherwise UTF-16.
    EXPECT_EQ(stringElement(u"a€b"_qs).at(2), char(0x14));
    // One ASCII letter against two characters from U+0800 up leaves UTF-16 the shorter form: 6
    // bytes against 7.
    EXPECT_EQ(stringElement(u"a€€"_qs).at(2), char(0x12));
    // Two-byte letters such as "ž" cost the same in both encodings, so the five ASCII letters
    // decide for UTF-8.
    EXPECT_EQ(stringElement(u"žluťoučký"_qs).at(2), char(0x14));
    // With no ASCII at all the two counts are zero and equal, and a tie goes to UTF-16.
    EXPECT_EQ(stringElement(u"čšř"_qs).at(2), char(0x12));
    // A lone surrogate has no UTF-8 form; the text must survive as it is.
    const QString lone = QStringLiteral("abc") + QChar(0xD800);
    // By the counts alone "abc" would ask for UTF-8, where the surrogate would be replaced on
    // encoding. The comparison after reading fails if the writer doesn't make an exception for it.
    auto back = C::CreateString("");
    back->loadFromBytes(stringElement(lone));
    EXPECT_EQ(back->readAsString(), lone);
}

// An Integer is saved in the narrowest signed width that holds it. The rows sit on both sides of
// each limit, so that a comparison off by one shows: 127 takes one byte of value, 128 takes two,
// 32768 takes four.
TEST(CcfStream, IntegerWidths)
{
    const struct {
        qint32 value;
        // Counts the tag together with the value, so 2 means a tag and one byte.
        int bytes;
    } rows[] = {{127, 2}, {128, 3}, {-128, 2}, {-129, 3}, {32767, 3}, {32768, 5}, {-32769, 5}};
    for (const auto &row : rows) {
        const QByteArray b = bytesOf(*C::CreateInteger(row.value));
        // The two bytes taken off stand before the tag in each saved Integer.
        EXPECT_EQ(b.size() - 2, row.bytes) << row.value;
        C back;
        // Starts from 0, a value that is not in the table, so a load that changed nothing can't
        // pass.
        auto e = C::CreateInteger(0);
        e->loadFromBytes(b);
        EXPECT_EQ(e->readAsInteger(), row.value);
    }
}

TEST(CcfStream, FloatsAndEmptyBinaryObject)
{
    // The ten bytes of an extended number, lowest first: the significand with its leading one
    // written out (the 80), then sign and exponent, 3fff for 1.0.
    EXPECT_EQ(bytesOf(*C::CreateFloat(1.0)), hex("02 03 05 00 00 00 00 00 00 00 80 ff 3f"));
    // A null pointer with a length of zero is a valid empty object and is saved with the length
    // 00.
    EXPECT_EQ(bytesOf(*C::CreateBinaryObject(nullptr, 0)), hex("02 06 02 00"));
    EXPECT_EQ(bytesOf(*C::CreateBinaryObject("ab", 2)), hex("02 06 02 02 61 62"));
}

TEST(CcfStream, ExtendedConversionAgreesWithTheHardware)
{
    // On x86-64 a long double is the same 80-bit format: it is the oracle.
    static_assert(sizeof(long double) >= 10);
    // The fixed seed gives the same numbers in each run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    auto check = [](double d) {
        const long double ld = d;
        Extended80 hw;
        // Ten bytes are copied, not sizeof(long double), since the rest of the type is padding
        // with no defined content.
        std::memcpy(hw.data(), &ld, 10);
        EXPECT_EQ(doubleToExtended(d), hw) << d;
        const double back = extendedToDouble(hw);
        // NaN is unequal to itself and its payload may change on the way, so being NaN is enough.
        // The others are compared as bit patterns, because == would take -0.0 for 0.0.
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(back));
        else
            EXPECT_EQ(std::bit_cast<quint64>(back), std::bit_cast<quint64>(d)) << d;
    };
    // Edges that random patterns hardly ever hit: both zeros, the smallest subnormal (4.9e-324),
    // the smallest normal (2.2250738585072014e-308), a subnormal between them, the largest finite
    // value, the infinities and NaN.
    for (double d : {0.0, -0.0, 1.0, -1.5, 45000.5, 1e300, 4.9e-324, 2.2250738585072014e-308, 1e-310,
                     std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        check(d);
    for (int i = 0; i < 20000; ++i) {
        // Random bits rather than a random number in a range: this spreads the values over the
        // exponents and brings in negative numbers, and now and then a NaN.
        const double d = std::bit_cast<double>(rng.generate64());
        check(d);
        // Arbitrary extended values round to nearest as the hardware does.
        Extended80 any;
        const quint64 sig = rng.generate64();
        // The upper two bytes hold the sign in the top bit and the exponent in the other 15, hence
        // the mask 0x7FFF below.
        const quint16 top = quint16(rng.generate());
        std::memcpy(any.data(), &sig, 8);
        std::memcpy(any.data() + 8, &top, 2);
        long double ld;
        // Clears the padding as well, since the copy after it fills ten bytes and leaves the rest.
        std::memset(&ld, 0, sizeof ld);
        std::memcpy(&ld, any.data(), 10);
        // With a nonzero exponent the top bit of the significand has to be set. With a zero
        // exponent a clear bit is a proper zero or subnormal, so those values go on to the
        // comparison.
        if ((top & 0x7FFF) != 0 && !(sig >> 63))
            continue; // unnormal encodings: invalid operands to the hardware
        const double expected = double(ld);
        const double got = extendedToDouble(any);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::bit_cast<quint64>(got), std::bit_cast<quint64>(expected)) << sig << " " << top;
    }
}

TEST(CcfStream, ReaderAcceptsOtherWritersForms)
{
    C c;
    // Int64 and double numbers, an odd Boolean tag, a child type code of 130
    // (an Integer), a single-byte text in the ANSI code page.
    c.loadFromBytes(hex("02 00 01 08 02 04"
                        "06 01 61 02 03 13 05 00 00 00 00 00 00 00"
                        "06 01 62 02 05 15 00 00 00 00 00 00 f8 3f"
                        "06 01 63 02 01 07"
                        "06 01 64 03 82 00 02 07"
                        "00"));
    // The number is stored as a whole 5 in eight bytes, yet has to come out through the Float
    // getter.
    EXPECT_EQ(c.getFloat("a"), 5.0);
    EXPECT_EQ(c.getDateTime("b"), 1.5);
    // The tag 07 is none of those the writer uses for a Boolean here; it reads as false and raises
    // nothing.
    EXPECT_FALSE(c.getBoolean("c"));
    EXPECT_EQ(c.getInteger("d"), 7);

    auto s = C::CreateString("");
    // The form 06 that the writer uses for ASCII is read as Windows-1250 when bytes from 0x80 up
    // appear in it.
    s->loadFromBytes(hex("02 04 06 02 e8 9a")); // č and š in Windows-1250
    EXPECT_EQ(s->readAsString(), u"čš"_qs);
}

// Each row breaks one thing in otherwise well-formed data and expects the exact message. Sizes
// such as ff ff ff 7f have to be reported as data that end too soon: a failed allocation would
// throw something that the catch below doesn't take.
TEST(CcfStream, DamagedInputRaisesTheReadErrors)
{
    const QString notElement =
        "Chyba čtení - Na akt. pozici není požadovaný prvek. Data nejsou platného formátu, nebo jsou poškozena!";
    const struct {
        const char *bytes;
        QString message;
    } rows[] = {
        {"02 04 12 00 00 00 00", notElement},                                  // a String, not a container
        {"02 00 01 08 02 01 06 01 41 02 07 00", notElement},                   // child type 7
        {"02 00 02 08 02 00 00", "Neplatná hodnota v uložených datech."},                   // no list tag
        {"02 00 01 08 02 00 05", "Neplatná hodnota v uložených datech."},                   // no end of list
        {"02 00 01 08 02 01 02 01 02 02 02 01 00", "Neplatná hodnota v uložených datech."}, // a name that is no text
        {"02 00 01 08 02 01 06 01 41 02 03 06 00 00", "Neplatná hodnota v uložených datech."},
        {"02 00 01 08 02 01 06", "Chyba čtení dat: data končí dříve, než mají."},
        {"02 00 01 08 04 ff ff ff 7f", "Chyba čtení dat: data končí dříve, než mají."},                   // a count beyond the data
        {"02 00 01 08 02 01 06 01 41 02 06 04 ff ff ff 7f", "Chyba čtení dat: data končí dříve, než mají."}, // a huge blob
        {"02 00 01 08 02 01 12 ff ff ff 7f", "Chyba čtení dat: data končí dříve, než mají."},            // a huge text
        {"02 00 01 08 02 01 0c 00 00 00 80", "Chyba čtení dat: data končí dříve, než mají."},            // a negative length
        {"02 00 01 08 02 02 06 01 41 02 02 02 01 06 01 61 02 02 02 01 00",
         "String list does not allow duplicates"},
        {"", "Chyba čtení dat: data končí dříve, než mají."},
    };
    for (const auto &row : rows) {
        // A new container for each row, so that what a failed read leaves behind can't touch the
        // next one.
        C c;
        try {
            c.loadFromBytes(hex(row.bytes));
            ADD_FAILURE() << row.bytes;
        } catch (const TGException &e) {
            // The duplicate row raises an EListError, which arrives here through its base
            // TGException.
            EXPECT_EQ(e.message(), row.message) << row.bytes;
        }
    }
    C unsorted; // an unsorted container accepts both entries
    // The bytes of the duplicate row, "A" and "a", with the flag 09 in place of 08.
    unsorted.loadFromBytes(hex("02 00 01 09 02 02 06 01 41 02 02 02 01 06 01 61 02 02 02 01 00"));
    EXPECT_EQ(unsorted.currentGetCountOfElements(), 2);
}

TEST(CcfStream, SortedContainerReadOutOfOrderComesOutSorted)
{
    // Another writer may list a sorted container's children in any order.
    C c;
    // The children come as c, a, b with the values 3, 1, 2, and must be found afterwards both by
    // index and by name.
    c.loadFromBytes(hex("02 00 01 08 02 03"
                        "06 01 63 02 02 02 03"
                        "06 01 61 02 02 02 01"
                        "06 01 62 02 02 02 02 00"));
    EXPECT_EQ(c.currentGetNameOfElement(0), "a");
    EXPECT_EQ(c.currentGetNameOfElement(2), "c");
    EXPECT_EQ(c.currentIndexOf("b"), 1);
    EXPECT_EQ(c.getInteger("c"), 3);

    // A duplicate after the order broke is refused; what was read before stays, sorted.
    C dup;
    try {
        // The third child, "C", equals "c" without regard to case. Reading stops there, so "b"
        // never gets in and two children remain.
        dup.loadFromBytes(hex("02 00 01 08 02 04"
                              "06 01 63 02 02 02 03"
                              "06 01 61 02 02 02 01"
                              "06 01 43 02 02 02 09"
                              "06 01 62 02 02 02 02 00"));
        ADD_FAILURE();
    } catch (const EListError &e) {
        EXPECT_EQ(e.message(), "String list does not allow duplicates");
    }
    ASSERT_EQ(dup.currentGetCountOfElements(), 2);
    EXPECT_EQ(dup.currentGetNameOfElement(0), "a");
    // Still the 3 of the first "c"; the 9 of the refused duplicate must not overwrite it.
    EXPECT_EQ(dup.getInteger("c"), 3);

    // Many children in reverse order.
    QByteArray many = hex("02 00 01 08 04");
    const qint32 count = 200000;
    // Copied as it lies in memory, which matches the format's lowest byte first only on a
    // little-endian machine.
    many.append(reinterpret_cast<const char *>(&count), 4);
    // In reverse order each child belongs in front of those read before it. A reader that put them
    // in place one by one would shift the whole list 200000 times.
    for (int i = count - 1; i >= 0; --i) {
        // Padding to seven digits makes the order of the names the order of the numbers, so
        // "0123456" must land at index 123456.
        const QByteArray name = QByteArray::number(i).rightJustified(7, '0');
        many.append(char(0x06)).append(char(name.size())).append(name).append(hex("02 01 08"));
    }
    many.append(char(0));
    C big;
    big.loadFromBytes(many);
    ASSERT_EQ(big.currentGetCountOfElements(), count);
    EXPECT_EQ(big.currentGetNameOfElement(0), "0000000");
    EXPECT_EQ(big.currentIndexOf("0123456"), 123456);
}

// Each round of the loop opens a container of one child named "a", and the next round is that
// child; nothing is ever closed. A reader that called itself for each level without a limit would
// go 100000 calls deep.
TEST(CcfStream, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += hex("02 00 01 08 02 01 06 01 61");
    C c;
    EXPECT_THROW(c.loadFromBytes(deep), TGContainerException);
}

TEST(CcfStream, WhatIsWrittenCanBeReadAgainAtAnyDepth)
{
    // Containers nested to the reader's limit save and load; one level more is
    // refused by the writer, and a file saved before stays as it was.
    QTemporaryDir dir;
    const QString file = dir.filePath("deep.ccf");
    C tree;
    C *innermost = &tree;
    // Each call works on the container made by the last one, so the tree grows by one level per
    // step, down to kMaxNesting levels below the root.
    for (int level = 1; level <= C::kMaxNesting; ++level)
        innermost = innermost->setContext(QStringLiteral("a"), true);
    innermost->currentSetInteger(QStringLiteral("leaf"), 7, true);
    tree.saveToFile(file);
    C loaded;
    loaded.loadFromFile(file);
    EXPECT_TRUE(loaded.currentIsEqual(tree));

    // One level beyond the limit. The container loaded above is left alone and serves as the
    // picture of the file for the last comparison.
    innermost->setContext(QStringLiteral("b"), true);
    const QString refused = QStringLiteral("Chyba zápisu - Kontejner je vnořen hlouběji než 1000 úrovní, takový nelze "
                                           "uložit!");
    try {
        tree.saveToByteArray();
        ADD_FAILURE() << "a tree the reader refuses was written";
    } catch (const TGContainerException &e) {
        EXPECT_EQ(e.message(), refused);
    }
    // The refusal must come before the saved file is replaced; the reading below proves that it
    // still holds the earlier tree.
    EXPECT_THROW(tree.saveToFile(file), TGContainerException);
    C again;
    again.loadFromFile(file);
    EXPECT_TRUE(again.currentIsEqual(loaded));
}

TEST(CcfStream, NamesOfEveryLengthAndFormComeBackAsWritten)
{
    // Short names are kept inside the element, long ones apart: both read back
    // from every text form, in sorted and unsorted containers, and after renames.
    const QString names[] = {
        QString(),
        QStringLiteral("a"),
        QString(16, u'x'),
        QString(17, u'x'),
        QString(16, u'ř'),                        // UTF-16
        QString(17, u'ř'),
        QStringLiteral("Čtečka") + QString(10, u'c'), // UTF-8, 16 code units
        QStringLiteral("Čtečka") + QString(11, u'c'),
        QString(300, u'n'),                       // a four-byte length
        QStringLiteral("😀") + QString(15, u'e'),  // a surrogate pair at the limit
    };
    for (bool unsorted : {false, true}) {
        C tree;
        tree.setIsUnSortedContainer(unsorted);
        int value = 0;
        // Each name gets its own number, so two elements that swapped names are noticed and not
        // just a missing one.
        for (const QString &name : names)
            tree.currentSetInteger(name, ++value, true);
        C loaded;
        loaded.loadFromBytes(tree.saveToByteArray());
        ASSERT_TRUE(loaded.currentIsEqual(tree)) << unsorted;
        value = 0;
        for (const QString &name : names) {
            const int at = loaded.currentIndexOf(name);
            ASSERT_GE(at, 0) << name.size();
            EXPECT_EQ(loaded.currentGetNameOfElement(at), name);
            EXPECT_EQ(loaded.currentGetInteger(name), ++value);
        }
        // The prefix adds eight code units, so a name of 16 moves from inside the element to
        // outside, and the renaming back brings it in again. The returned index is where the
        // element stands after the renaming, which in a sorted container may be a new place.
        for (const QString &name : names) {
            const int at = loaded.currentRenameItem(name, QStringLiteral("renamed ") + name);
            EXPECT_EQ(loaded.currentGetNameOfElement(at), QStringLiteral("renamed ") + name);
        }
        for (const QString &name : names)
            loaded.currentRenameItem(QStringLiteral("renamed ") + name, name);
        EXPECT_TRUE(loaded.currentIsEqual(tree)) << unsorted;
    }

    // Names in the single-byte code page, short and long.
    C ansi;
    // Two names in the 06 form, of 2 and of 20 bytes (hex 14), one on each side of the length kept
    // inside the element. The container is unsorted, so the indexes below follow the order of the
    // bytes.
    ansi.loadFromBytes(hex("02 00 01 09 02 02 06 02 e8 9a 02 02 02 01 06 14") + QByteArray(20, char(0xe8))
                       + hex("02 02 02 02 00"));
    EXPECT_EQ(ansi.currentGetNameOfElement(0), u"čš"_qs);
    EXPECT_EQ(ansi.currentGetNameOfElement(1), QString(20, u'č'));
}

// An element taken out of a loaded tree must stay valid when the tree is gone. The counts of
// cachedBytes then show that its memory returns to the cache and is used again.
TEST(CcfStream, ElementsOfLargeReadingsOutliveTheirTreeAndTheirBlocksComeBack)
{
    C source;
    // The numbers are padded to four digits, so in the sorted tree the index equals the value:
    // index 4000 holds 4000.
    for (int i = 0; i < 5000; ++i)
        source.currentSetInteger(QStringLiteral("n%1").arg(i, 4, 10, QLatin1Char('0')), i, true);
    const QByteArray bytes = source.saveToByteArray();

    C::Ptr kept;
    {
        C tree;
        tree.loadFromBytes(bytes);
        kept = tree.currentRemove(4000);
        // Index 3000 lies below the removed 4000, so it still means n3000 at this point.
        tree.currentDelete(3000);
        EXPECT_EQ(tree.currentGetInteger(QStringLiteral("n4999")), 4999);
        EXPECT_EQ(kept->readAsInteger(), 4000);
    }
    EXPECT_EQ(kept->readAsInteger(), 4000);
    // Taken while the kept element still holds on to its block; the count has to grow once that
    // element is freed.
    const std::size_t withKept = ElementBlocks::cachedBytes();
    // The join makes sure that the element is freed before the next count is taken. The growth
    // seen from this thread shows that the cache is shared between threads.
    std::thread([&] { kept.reset(); }).join(); // the last element of its block, freed elsewhere
    const std::size_t cached = ElementBlocks::cachedBytes();
    EXPECT_GT(cached, withKept);

    {
        C again;
        again.loadFromBytes(bytes);
        EXPECT_LT(ElementBlocks::cachedBytes(), cached) << "the next large reading takes the cached blocks";
        EXPECT_TRUE(again.currentIsEqual(source));
    }
    // With the second tree gone, the count is back at exactly the earlier value, so nothing was
    // lost or cached twice.
    EXPECT_EQ(ElementBlocks::cachedBytes(), cached);
}

TEST(CcfStream, DeviceIsLeftJustAfterTheElement)
{
    C first, second;
    // Ten thousand bytes of UTF-16, enough to show a reader that fetches ahead and doesn't put the
    // position back.
    first.setString("name", QString(5000, u'ř'), true);
    second.setInteger("n", 9, true);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    first.saveToStream(buffer);
    const qint64 firstEnd = buffer.pos();
    second.saveToStream(buffer);
    buffer.write("tail");
    buffer.seek(0);

    C a, b;
    a.loadFromStream(buffer);
    // Two elements and foreign bytes follow each other with nothing between them, so the next read
    // depends on this position being exact.
    EXPECT_EQ(buffer.pos(), firstEnd);
    b.loadFromStream(buffer);
    EXPECT_TRUE(a.currentIsEqual(first));
    EXPECT_TRUE(b.currentIsEqual(second));
    EXPECT_EQ(buffer.read(4), "tail");
}

namespace {

QString randomName(QRandomGenerator &rng)
{
    static const char16_t alphabet[] = u"abcchdeěfghijklmnopqrřsštuůvwxyzžABČ €_0123";
    QString s;
    // The upper bound is excluded: 1 to 11 characters, never an empty name.
    const int n = rng.bounded(1, 12);
    // The array ends with a zero, and taking one off its size keeps that zero out of the names.
    for (int i = 0; i < n; ++i)
        s += QChar(alphabet[rng.bounded(int(std::size(alphabet) - 1))]);
    return s;
}

// Fills the container and, for each child container, calls itself one level deeper. The result
// depends on nothing but the state of the generator, so a seed fixes the whole tree.
void fillRandom(C &c, QRandomGenerator &rng, int depth)
{
    if (rng.bounded(4) == 0)
        c.setIsUnSortedContainer(true);
    // Up to 11 children in the upper levels and at most 2 below depth 3. As about one child in
    // seven is a container, the recursion dies out.
    const int n = rng.bounded(depth > 3 ? 3 : 12);
    for (int i = 0; i < n; ++i) {
        // The index makes equal names rare but not impossible: "a1" with 0 and "a" with 10 both
        // give "a10". The check after it skips such a name, which could otherwise meet an element
        // of another type.
        const QString name = randomName(rng) + QString::number(i);
        if (c.currentIndexOf(name) >= 0)
            continue;
        switch (rng.bounded(7)) {
        case 0: {
            auto child = C::Create();
            fillRandom(*child, rng, depth + 1);
            c.currentAddItem(name, std::move(child));
            break;
        }
        case 1: c.currentSetBoolean(name, rng.bounded(2), true); break;
        case 2: c.currentSetInteger(name, qint32(rng.generate()), true); break;
        case 3: c.currentSetFloat(name, rng.generateDouble() * 1e6 - 5e5, true); break;
        case 4: c.currentSetString(name, randomName(rng) + randomName(rng), true); break;
        case 5: c.currentSetDateTime(name, rng.generateDouble() * 50000, true); break;
        default: {
            // From 0 to 299 bytes, so empty objects occur as well as lengths that don't fit one
            // byte.
            QByteArray bytes(rng.bounded(0, 300), Qt::Uninitialized);
            for (char &b : bytes)
                b = char(rng.generate());
            c.currentSetBinaryObject(name, bytes, true);
        }
        }
    }
}

} // namespace

TEST(CcfStream, RandomTreesRoundTripThroughMemoryDevicesAndFiles)
{
    QRandomGenerator rng(42);
    QTemporaryDir dir;
    for (int round = 0; round < 40; ++round) {
        C tree;
        fillRandom(tree, rng, 0);
        const QByteArray bytes = tree.saveToByteArray();
        C fromBytes;
        fromBytes.loadFromBytes(bytes);
        ASSERT_TRUE(fromBytes.currentIsEqual(tree));
        // Saving what was read must give the same bytes, which catches a difference in the saved
        // form that currentIsEqual might not see.
        EXPECT_EQ(fromBytes.saveToByteArray(), bytes);

        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        tree.saveToStream(buffer);
        EXPECT_EQ(buffer.data(), bytes);

        const QString file = dir.filePath("tree.ccf");
        tree.saveToFile(file);
        C fromFile;
        // Loading replaces the content: this element must be gone, or the comparison with the tree
        // fails.
        fromFile.setInteger("stale", 1, true);
        fromFile.loadFromFile(file);
        EXPECT_TRUE(fromFile.currentIsEqual(tree));
    }
}

TEST(CcfStream, FileErrorsNameTheFileAndKeepTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("settings.CCF");
    C c;
    c.setInteger("n", 1, true);
    c.saveToFile(file);

    C other;
    try {
        other.loadFromFile(dir.filePath("missing.CCF"));
        ADD_FAILURE();
    } catch (const TGException &e) {
        // Only the beginning is compared, up to the carriage return that follows the file's name.
        EXPECT_TRUE(e.message().startsWith(
            "Chyba při načítání souboru: \"" + dir.filePath("missing.CCF") + "\" !\r"));
    }
    // Read inside a lambda so that the file is closed again before the saves below try to replace
    // it.
    const QByteArray saved = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(saved.isEmpty());
    // Writes that fail half-way on a full disk: one large write, and many
    // small ones whose end still waits in the file's buffer when it is
    // committed (the file left cut to the limit replaced the old one).
    const struct {
        const char *what;
        // In bytes. The first case writes 1 MiB against 64 KiB; in the second, 200 names and texts
        // of at least 14 characters together go well past 1024.
        rlim_t limit;
        std::function<void(C &)> fill;
    } cases[] = {
        {"one large write", 64 * 1024, [](C &c) { c.setBinaryObject("big", QByteArray(1 << 20, 'x'), true); }},
        {"small writes", 1024, [](C &c) {
             for (int i = 0; i < 200; ++i)
                 c.setString(QStringLiteral("hodnota%1").arg(i), QStringLiteral("text %1").arg(i), true);
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        C bigger;
        k.fill(bigger);
        try {
            // Lives inside the try block, so unwinding destroys it before the catch runs, and the
            // reading back happens without it.
            ScopedFullDisk full(k.limit);
            bigger.saveToFile(file);
            ADD_FAILURE() << "saved on a full disk";
        } catch (const TGException &e) {
            EXPECT_TRUE(e.message().startsWith("Chyba při ukládání souboru: \""));
        }
        QFile back(file);
        ASSERT_TRUE(back.open(QIODevice::ReadOnly));
        EXPECT_EQ(back.readAll(), saved);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.CCF"}); // no temporary left
    }
}
