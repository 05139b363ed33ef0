// Persons and templates to the terminal object on the simulated line: user
// numbers across passes, key rules, PINs, balances, access and templates.

#include "TarnikTerminalType.h"
#include "TarnikTestSupport.h"

#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Holds the values for one call of sendUserInfo. The with... methods return the object itself, so
// a test can name just the fields it cares about in one expression; the rest keep defaults that
// mean full access, no PIN, no balance and no template.
struct Person {
    explicit Person(const QString &key, const QString &last = {}, const QString &first = {})
        : key(key), last(last), first(first)
    {
    }
    Person &withPin(const QString &text) { pin = text; return *this; }
    // Clears full access as well, since the list describes a person who has none. An empty list is
    // a case of its own: neither full access nor any plan.
    Person &withPlans(const QString &list) { fullAccess = false; plans = list; return *this; }
    Person &withSaldo(double value) { saldo = value; return *this; }
    Person &withTemplate(const QByteArray &bytes) { templateBytes = bytes; return *this; }

    QString key;
    QString number;
    QString last, first;
    QString pin;
    bool fullAccess = true;
    QString plans;
    double saldo = 0;
    QByteArray templateBytes;
};

// Returns the terminal with an upload communication, reason 2, already open. Tests that care about
// closing call endCommunication themselves.
std::unique_ptr<SimTerminalObject> uploadTerminal(const QString &type, const QString &firmware,
                                                  const QString &params = QStringLiteral("Address=1"))
{
    auto object = terminalOnLine(type, firmware, params);
    object->api->beginCommunication(2, {});
    return object;
}

// One complete pass: announce the number of persons, send each one, then close. The flag for the
// last person is set by position, even if that person is going to be left out. With an empty list
// only the begin and the end are called.
void sendPass(TTarnikTerminalAPI &api, int infoType, const std::vector<Person> &persons)
{
    api.beginOfUserInfoSending(infoType, static_cast<int>(persons.size()));
    for (size_t i = 0; i < persons.size(); ++i) {
        const Person &p = persons[i];
        api.sendUserInfo(p.key, p.number, p.last, p.first, p.pin, 0x0F, 0, p.fullAccess, p.plans, p.saldo, {},
                         p.templateBytes.constData(), static_cast<int>(p.templateBytes.size()), i + 1 == persons.size());
    }
    api.endOfUserInfoSending();
}

// A user's number is given in the first pass and must be found again by key in later ones, or the
// extended record would land on another person.
TEST(TarnikUserUpload, NumbersStayTheSameAcrossPasses)
{
    auto object = uploadTerminal(QStringLiteral("TR200"), QStringLiteral("01.40"));
    const std::vector<Person> persons = {
        Person(QStringLiteral("000000000000000A"), QStringLiteral("Adam"), QStringLiteral("A")),
        Person(QStringLiteral("000000000000000B"), QStringLiteral("Bára"), QStringLiteral("B")),
        Person(QStringLiteral("000000000000000C"), QStringLiteral("Cyril"), QStringLiteral("C")),
    };
    sendPass(*object->api, 0, persons);
    // In the second pass C comes first, then A, then B, so numbers taken from the position would
    // be 1, 2, 3 instead of the expected 3, 1, 2.
    std::vector<Person> reordered = {persons[2], persons[0], persons[1]};
    reordered[1].key = reordered[1].key.toLower(); // keys compare without regard to case
    sendPass(*object->api, 1, reordered);
    const SimTerminal t = object->wire.line.terminal(1);
    ASSERT_EQ(t.users.size(), 3);
    ASSERT_EQ(t.extended.size(), 3);
    EXPECT_EQ(t.users[2].value(QStringLiteral("number")), QStringLiteral("3"));
    EXPECT_EQ(t.extended[0].value(QStringLiteral("number")), QStringLiteral("3"));
    EXPECT_EQ(t.extended[1].value(QStringLiteral("number")), QStringLiteral("1"));
    EXPECT_EQ(t.extended[2].value(QStringLiteral("number")), QStringLiteral("2"));
}

TEST(TarnikUserUpload, KeysPinsAndBalances)
{
    // Type 4: five-character keys, padded.
    auto fingers = uploadTerminal(QStringLiteral("TR200F"), QStringLiteral("02.20"));
    // Five characters are filled up on the right with zeros to the sixteen the record holds: 12345
    // and eleven zeros.
    sendPass(*fingers->api, 0, {Person(QStringLiteral("12345"), QStringLiteral("Nová"), QStringLiteral("Eva"))});
    EXPECT_EQ(fingers->wire.line.terminal(1).users[0].value(QStringLiteral("key")), QStringLiteral("1234500000000000"));
    fingers->api->beginOfUserInfoSending(0, 1);
    // Taken after the pass was begun, so the comparison below shows that sendUserInfo itself wrote
    // nothing for the refused person.
    const QByteArray before = fingers->wire.written;
    EXPECT_EQ(failureOf([&] {
                  // Four characters, one too few. On this type the call throws at once, whereas
                  // persons with bad sixteen-character keys, tested further down, are skipped and
                  // reported at the end.
                  fingers->api->sendUserInfo(QStringLiteral("1234"), {}, QStringLiteral("Nová"), QStringLiteral("Eva"),
                                             {}, 0, 0, true, {}, 0, {}, nullptr, 0, true);
              }),
              QStringLiteral("Chyba při přenosu uživatelů do terminálu: T1.\rUživatel: Eva Nová má chybně zadáno číslo "
                             "identifikačního klíče.\rČíslo identifikačního klíče musí mít velikost 5 znaků!"));
    EXPECT_EQ(fingers->wire.written, before);

    // PINs: a non-numeric one stops the pass unless PINs are suppressed.
    auto pins = uploadTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"));
    pins->api->beginOfUserInfoSending(0, 1);
    EXPECT_EQ(failureOf([&] {
                  // The message names the person by the number "77", the second argument, and not
                  // by the key.
                  pins->api->sendUserInfo(QStringLiteral("0000000000000001"), QStringLiteral("77"), {}, {},
                                          QStringLiteral("abc"), 0, 0, true, {}, 0, {}, nullptr, 0, true);
              }),
              QStringLiteral("Chyba při posílání informací uživatelů. Osoba s o.č.: '77' má nastavený nečíselný PIN!"));
    auto suppressed = uploadTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"),
                                     QStringLiteral("Address=1\rSuppress pins=ano"));
    // With suppressed PINs the bad text "abc" is no error. The record carries 0000 in its place.
    sendPass(*suppressed->api, 0, {Person(QStringLiteral("0000000000000001")).withPin(QStringLiteral("abc")).withSaldo(1.5)});
    // value(0) returns an empty record if no user arrived, so a failed upload shows as failed
    // comparisons and not as a read past the end of the list.
    const kvorix::testkit::tarniksim::SimRecord user = suppressed->wire.line.terminal(1).users.value(0);
    EXPECT_EQ(user.value(QStringLiteral("pin")), QStringLiteral("0000"));
    // The balance is given in days and goes out in hours: 1.5 times 24 is 36, written as 036.00.
    EXPECT_EQ(user.value(QStringLiteral("balance")), QStringLiteral("036.00"));
    // The mask 0x0F that sendPass gives to each person, as eight hexadecimal digits.
    EXPECT_EQ(user.value(QStringLiteral("relays")), QStringLiteral("0000000F"));
    EXPECT_EQ(user.value(QStringLiteral("plans")), QStringLiteral("full"));
}

TEST(TarnikUserUpload, AccessOfPersonsWithoutFullAccess)
{
    auto object = uploadTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"));
    sendPass(*object->api, 0,
             {Person(QStringLiteral("0000000000000001")).withPlans(QStringLiteral("0;3")),
              Person(QStringLiteral("0000000000000002")).withPlans(QString())});
    const auto users = object->wire.line.terminal(1).users;
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].value(QStringLiteral("plans")), QStringLiteral("0;3"));
    EXPECT_EQ(users[0].value(QStringLiteral("relays")), QStringLiteral("0000000F"));
    // Without plans the count 0 would mean full access: the person gets no relay.
    EXPECT_EQ(users[1].value(QStringLiteral("relays")), QStringLiteral("00000000"));
}

TEST(TarnikUserUpload, PersonsWithBadKeysAreLeftOutAndReportedWhenTheCommunicationEnds)
{
    // Builds the expected message: the opening sentence, one line for each person left out, and
    // the closing sentence with the required length.
    const auto report = [](const QString &persons) {
        return QStringLiteral("Chyba při přenosu uživatelů do terminálu: T1.") + persons
            + QStringLiteral("\rČíslo identifikačního klíče musí mít velikost 16 znaků! Uvedení uživatelé nebyli do "
                             "terminálu přeneseni.");
    };
    // Kept apart because the same line is expected in two separate reports. It shows the name and,
    // in brackets, the key as given.
    const QString shortKeyLine = QStringLiteral("\rUživatel: Jan Krátký (123) má chybně zadáno číslo identifikačního klíče.");
    auto object = uploadTerminal(QStringLiteral("TR100"), {});
    const Person shortKey(QStringLiteral("123"), QStringLiteral("Krátký"), QStringLiteral("Jan"));
    // The passes go on past the person left out; the rest of the upload may follow.
    const std::vector<Person> persons = {
        Person(QStringLiteral("0000000000000001"), QStringLiteral("Malá"), QStringLiteral("Jana")), shortKey,
        Person(QStringLiteral("0000000000000002"), QStringLiteral("Velký"), QStringLiteral("Petr")),
        Person(QStringLiteral("45"), QStringLiteral("Dlouhý"), QStringLiteral("Karel"))};
    sendPass(*object->api, 0, persons);
    sendPass(*object->api, 1, persons);
    // The last person left out, the transfers were still closed and counted;
    // nor does the person left out get an extended record.
    SimTerminal t = object->wire.line.terminal(1);
    // Two of the four persons announced are stored, and the check byte counter below confirms that
    // the shorter transfers were accepted.
    EXPECT_EQ(t.users.size(), 2);
    EXPECT_EQ(t.extended.size(), 2);
    // The person skipped between the two must not shift the numbering between the passes.
    EXPECT_EQ(t.extended[1].value(QStringLiteral("number")), t.users[1].value(QStringLiteral("number")));
    EXPECT_EQ(t.uploadCheckByteFailures, 0);
    // The passes themselves did not throw; the report comes on closing. Each person is named once
    // although both passes left them out.
    EXPECT_EQ(failureOf([&] { object->api->endCommunication(); }),
              report(shortKeyLine + QStringLiteral("\rUživatel: Karel Dlouhý (45) má chybně zadáno číslo identifikačního klíče.")));

    // Everybody left out: no transfer is begun and no counter reset, so the
    // terminal keeps the users and records it had; the persons are told all the same.
    object->api->beginCommunication(2, {});
    // Marks where this communication's upload starts, because the earlier passes did write #DLL.
    const QByteArray before = object->wire.written;
    sendPass(*object->api, 0, {shortKey});
    sendPass(*object->api, 1, {shortKey});
    EXPECT_FALSE(object->wire.written.mid(before.size()).contains("#DLL"));
    const SimTerminal kept = object->wire.line.terminal(1);
    // Compared with the state saved in t before this communication: deleting must wait until there
    // is a valid person to send.
    EXPECT_EQ(kept.users, t.users);
    EXPECT_EQ(kept.extended, t.extended);
    EXPECT_EQ(failureOf([&] { object->api->endCommunication(); }), report(shortKeyLine));
    // Told once: the next communication starts with nothing to tell.
    object->api->beginCommunication(2, {});
    EXPECT_TRUE(failureOf([&] { object->api->endCommunication(); }).isEmpty());
}

// An announced count of 0 asks for the users to be deleted. That differs from the test above,
// where persons were announced but none had a valid key, and the users stayed.
TEST(TarnikUserUpload, ZeroPersonsStillEmptyTheTerminal)
{
    auto object = uploadTerminal(QStringLiteral("TR500"), QStringLiteral("02.10"));
    object->wire.line.changeTerminal(1, [](SimTerminal &t) { t.users.resize(5); });
    sendPass(*object->api, 0, {});
    EXPECT_TRUE(object->wire.line.terminal(1).users.isEmpty());
    EXPECT_FALSE(object->wire.written.contains("#DLL"));
}

TEST(TarnikUserUpload, TemplatesAndThePlansAfterThem)
{
    auto object = uploadTerminal(QStringLiteral("TR500F"), QStringLiteral("02.10"),
                                 QStringLiteral("Address=1\rSend to finger record delay=7"));
    // A template already sits in the module under 99; its absence after the pass proves the
    // deletion.
    object->wire.line.changeModule(1, [](SimFingerModule &m) { m.templates << qMakePair(99u, QByteArray(384, 'x')); });
    const QByteArray tpl(384, '\x33');
    // Pass type 3 carries templates. The key is turned into the module's user number, so "00012"
    // is stored under 12.
    sendPass(*object->api, 3, {Person(QStringLiteral("00012")).withTemplate(tpl), Person(QStringLiteral("00013"))});
    const auto templates = object->wire.line.module(1).templates;
    ASSERT_EQ(templates.size(), 1) << "deleted at the begin; a person without a template sends nothing";
    EXPECT_EQ(templates[0].first, 12u);
    EXPECT_EQ(templates[0].second, tpl);
    // The simulated clock lists the sleeps asked for, and the delay of 7 from the parameter text
    // must be among them exactly twice.
    EXPECT_EQ(std::count(object->clock.sleeps.begin(), object->clock.sleeps.end(), 7), 2);

    // The deletion released the terminal: the plans go to it selected again.
    object->api->beginOfAccessPlansSending(1);
    object->api->sendAccessPlan(0, 0, EncodeTime(12, 0, 0, 0), 1, 0, true);
    object->api->endOfAccessPlansSending();
    EXPECT_EQ(object->wire.line.terminal(1).accessPlans.size(), 1);

    object->api->beginOfUserInfoSending(3, 1);
    EXPECT_EQ(failureOf([&] {
                  // The key contains a letter and cannot be turned into a number for the module,
                  // so the call fails although the template itself has the same size as the one
                  // accepted above.
                  object->api->sendUserInfo(QStringLiteral("A12"), {}, {}, {}, {}, 0, 0, true, {}, 0, {}, tpl.constData(),
                                            384, true);
              }),
              QStringLiteral("Chyba při převodu čísla karty \"A12\" na identifikátor uživatele!"));
}

} // namespace
