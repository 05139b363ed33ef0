// The Tarnik parameter form without its window: how each key is read and
// written, and which controls each terminal type uses.

#include "TarnikParameterForm.h"
#include "TarnikTypeCapabilities.h"

#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::tarnik;
namespace K = TarnikKey;

namespace {

// The fixed part every stored text ends with when nothing else is set.
const QString resetFlags = QStringLiteral("Reset tcp converter=false\r\nReset only before generating=false\r\n");

// Takes a text through load and store on a fresh form, with edit playing the user's changes in
// between. A refusal is not caught here, so an unexpected one fails the test that called it.
QString stored(const QString &in, const std::function<void(TarnikParameterForm &)> &edit = {})
{
    TarnikParameterForm form;
    form.load(ParameterList::fromText(in));
    if (edit)
        edit(form);
    return form.store().text();
}

// The value a key is written with (empty when it has no line).
QString written(const QString &in, const QString &key, const std::function<void(TarnikParameterForm &)> &edit = {})
{
    // Parses the stored text again, so a case can check one key without spelling out the lines all
    // the others produce. A missing line and an empty value look the same to the caller.
    return ParameterList::fromText(stored(in, edit)).value(key);
}

// Returns the message of the refusal, or an empty text when the form could be stored. key is
// written only on a refusal, so callers pass a fresh string for each case. Only
// ParameterFieldError is caught; another exception would fail the test.
QString failure(const QString &in, const std::function<void(TarnikParameterForm &)> &edit, QString *key = nullptr)
{
    TarnikParameterForm form;
    form.load(ParameterList::fromText(in));
    edit(form);
    try {
        form.store();
    } catch (const ParameterFieldError &e) {
        if (key)
            *key = e.key();
        return e.message();
    }
    return {};
}

TEST(TarnikParameterForm, AnEmptyTextWritesTheDefaultsInTheFixedOrder)
{
    // With nothing loaded, only kinds that always write leave a line: the delays with their
    // defaults, the flags and the day mask. Addresses, times, dates and free texts have none. "No
    // command delays" is the one flag that comes out true, because its missing value counts as on.
    EXPECT_EQ(stored(QString()),
              QStringLiteral("Send record delay=100\r\nSend to finger record delay=100\r\n") + resetFlags
                  + QStringLiteral("Switch to receiving delay=0\r\nNo command delays=true\r\nDays of week=0\r\n"
                                   "Threaded history writing=false\r\nSuppress pins=false\r\n"
                                   "ID medium is substring of key=false\r\nTemplate core detection=false\r\n"
                                   "Show finger print image=false\r\n"));
}

TEST(TarnikParameterForm, KeysAreReadAndWrittenByTheirRules)
{
    // Each case loads a single line and looks at a single key. The pairs show where blanks
    // survive: " 007 " as an address is trimmed, parsed and written as 7, while " 5" as a relay
    // mask is within range and keeps its blank. "reset TCP converter" also shows that keys are
    // found whatever their case.
    struct Case {
        const char *name;
        QString in;
        QString key;
        QString out; // empty: no line
    } cases[] = {
        {"address trimmed to its number", QStringLiteral("Address= 007 "), K::Address, QStringLiteral("7")},
        {"blank address not written", QStringLiteral("Address=  "), K::Address, QString()},
        {"finger head address", QStringLiteral("Finger head address=+3"), K::FingerHeadAddress, QStringLiteral("3")},
        {"blank record delay is 100", QStringLiteral("Send record delay= "), K::SendRecordDelay, QStringLiteral("100")},
        {"record delay trimmed", QStringLiteral("Send record delay= 250 "), K::SendRecordDelay, QStringLiteral("250")},
        {"blank receive switch delay is 0", QString(), K::SwitchToReceivingDelay, QStringLiteral("0")},
        {"blank converter reset delay not written", QStringLiteral("Delay after converter reset="),
         K::DelayAfterConverterReset, QString()},
        {"no command delays missing: on", QString(), K::NoCommandDelays, QStringLiteral("true")},
        {"no command delays FaLsE: off", QStringLiteral("No command delays=FaLsE"), K::NoCommandDelays,
         QStringLiteral("false")},
        {"no command delays NOT: off", QStringLiteral("No command delays=not"), K::NoCommandDelays,
         QStringLiteral("false")},
        {"no command delays 0: on", QStringLiteral("No command delays=0"), K::NoCommandDelays, QStringLiteral("true")},
        {"flag word ano", QStringLiteral("reset TCP converter=ano"), K::ResetTcpConverter, QStringLiteral("true")},
        {"flag any other word", QStringLiteral("Suppress pins=1"), K::SuppressPins, QStringLiteral("false")},
        {"time read leniently", QStringLiteral("Unlock time from=7:5"), K::UnlockTimeFrom, QStringLiteral("07:05")},
        {"time with seconds", QStringLiteral("Unlock time to= 18:30:15 "), K::UnlockTimeTo, QStringLiteral("18:30")},
        {"empty time not written", QStringLiteral("Unlock time to="), K::UnlockTimeTo, QString()},
        {"days 65: Monday and Sunday", QStringLiteral("Days of week=65"), K::DaysOfWeek, QStringLiteral("65")},
        {"days above the week dropped", QStringLiteral("Days of week=255"), K::DaysOfWeek, QStringLiteral("127")},
        {"days not a number", QStringLiteral("Days of week=x"), K::DaysOfWeek, QStringLiteral("0")},
        {"relays as typed", QStringLiteral("Permanently closed relays= 5"), K::PermanentlyClosedRelays,
         QStringLiteral(" 5")},
        {"summer change trimmed as typed", QStringLiteral("Summer time change date time= 25.3.2012 2:00 "),
         K::SummerTimeChange, QStringLiteral("25.3.2012 2:00")},
        {"winter change of a two-digit year as typed", QStringLiteral("Winter time change date time=28.10.12 3:0"),
         K::WinterTimeChange, QStringLiteral("28.10.12 3:0")},
        {"blank summer change not written", QStringLiteral("Summer time change date time=   "), K::SummerTimeChange,
         QString()},
        {"prefix read trimmed", QStringLiteral("Add prefix to ID medium= AB "), K::IdMediumPrefix, QStringLiteral("AB")},
        {"log file as typed", QStringLiteral("Log file= /var/log/t.log"), K::LogFile, QStringLiteral(" /var/log/t.log")},
        {"quality as typed", QStringLiteral("Minimal template quality=60"), K::MinimalTemplateQuality,
         QStringLiteral("60")},
        {"unknown key dropped", QStringLiteral("IP address=10.0.0.1"), QStringLiteral("IP address"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The unknown key expects an empty text because the form asks the list only for the keys
        // of its own table, so a foreign line never reaches the output.
        EXPECT_EQ(written(c.in, c.key), c.out);
    }
}

TEST(TarnikParameterForm, DayBoxesFollowTheBitsOfTheMask)
{
    TarnikParameterForm form;
    // 65 is 64 + 1, bits 6 and 0, so only the first and last boxes may be ticked.
    form.load(ParameterList::fromText(QStringLiteral("Days of week=65")));
    // All seven boxes are checked, the clear ones too, so a shifted bit cannot go unnoticed; the
    // streamed number tells which day failed.
    for (int day = 0; day < 7; ++day)
        EXPECT_EQ(form.flag(TarnikParameterForm::dayKey(day)), day == 0 || day == 6) << day;
    // The boxes are cleared after loading, so the mask has to be rebuilt from the flags and not
    // copied from the text: 65 - 1 - 64 = 0. The zero is still written as a line of its own,
    // unlike a blank address or time.
    EXPECT_EQ(written(QStringLiteral("Days of week=65"), K::DaysOfWeek,
                      [](TarnikParameterForm &f) {
                          f.setFlag(TarnikParameterForm::dayKey(0), false);
                          f.setFlag(TarnikParameterForm::dayKey(6), false);
                      }),
              QStringLiteral("0"));
}

TEST(TarnikParameterForm, AValueThatCannotBeReadNamesItsFieldAndCause)
{
    // Each expected message is the field's sentence, a carriage return and the parser's cause. The
    // cause quotes the trimmed text, which is why three blanks in a time field appear as ''. The
    // two dates fail for different reasons: one is written in another format, the other names 31
    // February, a day that does not exist.
    struct Case {
        QString key;
        QString value;
        QString message;
    } cases[] = {
        {K::Address, QStringLiteral("x"), QStringLiteral("Chybně zadaná adresa terminálu!\r'x' není platné celé číslo")},
        {K::FingerHeadAddress, QStringLiteral("1a"),
         QStringLiteral("Chybně zadaná adresa čtecí hlavy terminálu!\r'1a' není platné celé číslo")},
        {K::UnlockTimeFrom, QStringLiteral("   "),
         QStringLiteral("Chybně zadaný: 'čas od' pro celkové časové okno spínání!\r'' není platný čas")},
        {K::UnlockTimeTo, QStringLiteral("25:00"),
         QStringLiteral("Chybně zadaný: 'čas do' pro celkové časové okno spínání!\r'25:00' není platný čas")},
        {K::SummerTimeChange, QStringLiteral("3/25/2012 2:00 AM"),
         QStringLiteral("Chybně zadán parametr: \"Datum a čas přechodu na letní čas\"!\r'3/25/2012 2:00 AM' není platné datum a čas")},
        {K::WinterTimeChange, QStringLiteral("31.2.2012"),
         QStringLiteral("Chybně zadán parametr: \"Datum a čas přechodu na zimní čas\"!\r'31.2.2012' není platné datum a čas")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QString key;
        // The value is set directly on an empty form, as if typed into the field, so it is storing
        // that has to refuse it. The other fields stay blank and raise nothing, which leaves the
        // field under test as the only possible cause.
        EXPECT_EQ(failure(QString(), [&](TarnikParameterForm &f) { f.setText(c.key, c.value); }, &key), c.message);
        // The key matters as much as the message, since it tells the dialog which field should
        // receive the focus.
        EXPECT_EQ(key, c.key);
    }
}

// A number too long or too large for its field is refused, as the driver would
// refuse it, never cut or blanked; blank keeps its usual meaning.
TEST(TarnikParameterForm, NumbersOutOfTheirFieldsRangeAreRefused)
{
    // The placeholders take the limits of the field under test, so a wrong limit in the form's
    // table shows up as a different message.
    const QString range = QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (%1 - %2) !");
    // A value can be refused in two ways. 2147483648 does not fit a 32-bit integer and fails as no
    // number at all, whereas 10000 is read and then falls outside 0 to 9999. The limits themselves
    // belong to the range: 9999 and 255 are accepted. The two ID medium fields start at 1, so 0 is
    // refused for the first character. A leading blank, as in " 70", does no harm.
    struct Case {
        QString key;
        QString value;
        QString message; // empty: written as it stands
    } cases[] = {
        {K::SendRecordDelay, QStringLiteral("2147483648"),
         QStringLiteral("Chybně zadán parametr: \"Prodleva mezi odesíláním záznamů do term.\"!\r'2147483648' není platné celé číslo")},
        {K::SendRecordDelay, QStringLiteral("10000"),
         QStringLiteral("Chybně zadán parametr: \"Prodleva mezi odesíláním záznamů do term.\"!\r") + range.arg(0).arg(9999)},
        {K::SendRecordDelay, QStringLiteral("9999"), {}},
        {K::SendToFingerRecordDelay, QStringLiteral("-1"),
         QStringLiteral("Chybně zadán parametr: \"Prodleva mezi odesíláním záznamů pro unifinger\"!\r")
             + range.arg(0).arg(9999)},
        {K::SwitchToReceivingDelay, QStringLiteral("99999999999999"),
         QStringLiteral("Chybně zadán parametr: \"Prodleva před přepnutím na příjem\"!\r'99999999999999' není platné celé číslo")},
        {K::DelayAfterConverterReset, QStringLiteral("1000000"),
         QStringLiteral("Chybně zadán parametr: \"Prodleva po resetování převodníku\"!\r") + range.arg(0).arg(999999)},
        {K::PermanentlyClosedRelays, QStringLiteral("256"),
         QStringLiteral("Chybně zadán parametr: \"Trvale sepnutá relé (bit. maska)\"!\r") + range.arg(0).arg(255)},
        {K::PermanentlyClosedRelays, QStringLiteral("255"), {}},
        {K::IdMediumFirstCharacter, QStringLiteral("0"),
         QStringLiteral("Chybně zadán parametr: \"Index počátku ID média v kódu\"!\r") + range.arg(1).arg(99)},
        {K::IdMediumLength, QStringLiteral("100"),
         QStringLiteral("Chybně zadán parametr: \"Počet znaků ID média v kódu\"!\r") + range.arg(1).arg(99)},
        {K::MinimalTemplateQuality, QStringLiteral("101"),
         QStringLiteral("Chybně zadán parametr: \"Minimální požadovaná kvalita šablony\"!\r") + range.arg(0).arg(100)},
        {K::MinimalTemplateQuality, QStringLiteral(" 70"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.key + u'=' + c.value).toStdString());
        QString key;
        const QString message = failure(QString(), [&](TarnikParameterForm &f) { f.setText(c.key, c.value); }, &key);
        EXPECT_EQ(message, c.message);
        // An accepted value leaves the key empty, so the key is compared only where a refusal is
        // expected.
        if (!c.message.isEmpty())
            EXPECT_EQ(key, c.key);
    }
}

// A terminal selected on its line takes only an address the selection's two
// digits reach: blank, negative and three digits are refused, naming the range.
TEST(TarnikParameterForm, TheAddressOfATerminalOnItsLineIsAnAddressTheLineReaches)
{
    // A blank address gets this text alone, because it is refused before anything is parsed. The
    // other refusals add a second carriage return and the cause: the range for -1 and 100, the
    // unreadable number for x.
    const QString refused = QStringLiteral("Chybně zadaná adresa terminálu!\rAdresa terminálu na lince je číslo od 0 do 99.");
    // 0 and 99 are the ends of the range and both are accepted, the latter with blanks around it.
    const struct {
        const char *value;
        QString message; // empty: written as the number
    } cases[] = {
        {"", refused},
        {"   ", refused},
        {"-1", refused + QStringLiteral("\rHodnota parametru terminálu je mimo povolený rozsah (0 - 99) !")},
        {"100", refused + QStringLiteral("\rHodnota parametru terminálu je mimo povolený rozsah (0 - 99) !")},
        {"x", refused + QStringLiteral("\r'x' není platné celé číslo")},
        {"0", {}},
        {" 99 ", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        QString key;
        const QString message = failure(QString(),
                                        [&](TarnikParameterForm &f) {
                                            // The requirement is off in a new form and loading
                                            // does not change it, so it has to be set here. It may
                                            // come before or after the text, because both are
                                            // looked at only when storing.
                                            f.setAddressRequired(true);
                                            f.setText(K::Address, QLatin1String(c.value));
                                        },
                                        &key);
        EXPECT_EQ(message, c.message);
        if (!c.message.isEmpty())
            EXPECT_EQ(key, K::Address);
    }
    // Checks the written value as well as the acceptance: the text is trimmed and parsed to 99, so
    // the leading zero disappears. The requirement is switched on after loading, which is early
    // enough.
    EXPECT_EQ(written(QStringLiteral("Address= 099"), K::Address,
                      [](TarnikParameterForm &f) { f.setAddressRequired(true); }),
              QStringLiteral("99"));
}

TEST(TarnikTypeCapabilities, EachTypeUsesItsControls)
{
    // The columns stand in the order of the comparisons below, with 1 for a capability the type
    // has. "tr200" shows that the case of the name does not matter. The unknown name and the empty
    // one must come out with no capability at all, the same as TR100, which is known but needs
    // none of these controls.
    struct Case {
        const char *type;
        bool idMediumHead, otherReaderHead, noServicePanel, timeWindow, clockChange, fingerprintHead, uniFinger,
            quality, core, image, display;
    } cases[] = {
        {"TR100", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},   {"tr200", 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0},
        {"TR200F", 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0},  {"TR400F", 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0},
        {"TR500", 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1},   {"TR500F", 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0},
        {"CRH11", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},   {"DKH10", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"FRH10", 0, 1, 1, 0, 0, 0, 0, 1, 0, 1, 0},   {"FRU10", 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0},
        {"XY", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},      {"", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const TarnikTypeCapabilities t = TarnikTypeCapabilities::of(QString::fromLatin1(c.type));
        // Every capability is compared for every type, the absent ones too, so one granted to a
        // wrong type fails just like a missing one. A new member of the struct needs both a column
        // above and a comparison here, or it stays untested.
        EXPECT_EQ(t.idMediumHead, c.idMediumHead);
        EXPECT_EQ(t.otherReaderHead, c.otherReaderHead);
        EXPECT_EQ(t.noServicePanel, c.noServicePanel);
        EXPECT_EQ(t.switchingTimeWindow, c.timeWindow);
        EXPECT_EQ(t.clockChange, c.clockChange);
        EXPECT_EQ(t.fingerprintHead, c.fingerprintHead);
        EXPECT_EQ(t.uniFingerDelay, c.uniFinger);
        EXPECT_EQ(t.templateQuality, c.quality);
        EXPECT_EQ(t.coreDetection, c.core);
        EXPECT_EQ(t.fingerprintImage, c.image);
        EXPECT_EQ(t.display, c.display);
    }
}

} // namespace
