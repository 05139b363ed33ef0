// The Ombrel driver through its exports: what it answers about itself, its
// parameters at registration, and the three exchange files.

#include "OmbrelTestKit.h"

#include <QDir>
#include <QFile>

namespace {

// Drives one registered terminal through the driver's exports and compares answers, error texts
// and output files with exact expected values. Each list travels as a begin, its rows and an end,
// and the target path receives the new list only at the end. params() points the three lists into
// the test's own work folder, while sendOperation and sendSaldo turn one row into an export call
// and its result into a bool. Times and balances are passed as fractions of a day.
class OmbrelExchange : public OmbrelDriver {
protected:
    // All three paths go into one arg() call, which fills the places in a single pass, so a
    // percent sign in a folder name is not mistaken for another place.
    QString params() const
    {
        return QStringLiteral("Operace=%1\r\nImplicitni casy=%2\r\nSaldo=%3")
            .arg(work.filePath(QStringLiteral("Operac01.Kyl")), work.filePath(QStringLiteral("StDoba01.Kyl")),
                 work.filePath(QStringLiteral("Saldo01.Kyl")));
    }
    bool sendOperation(int h, const QString &id, const QString &name, bool last)
    {
        // True goes in as -1, the same form in which the exports answer, and a zero result means
        // the call failed.
        return driver.sendOperation(h, u16(id), u16(name), 0, last ? -1 : 0) != 0;
    }
    bool sendSaldo(int h, const QString &key, const QString &last, const QString &first, double saldo)
    {
        const QString empty;
        // The balance is in days, so -0.5 stands for minus twelve hours. Only the key, the two
        // names and the balance vary between rows.
        return driver.sendUserInfo(h, u16(key), u16(empty), u16(last), u16(first), u16(empty), 0, 0, 0, u16(empty),
                                   saldo, u16(empty), nullptr, 0, 0) != 0;
    }
};

TEST_F(OmbrelExchange, AnswersWhatTheFamilyCanDo)
{
    TextBuffer defaults(4096);
    driver.getDeafutParams(defaults.data());
    // The defaults come parted by a bare CR, unlike the CRLF in params(). Only the beginning and
    // the end of the list are pinned here.
    EXPECT_TRUE(defaults.text().startsWith(QStringLiteral("Stahovat data mailem=false\rOperace=")));
    EXPECT_TRUE(defaults.text().endsWith(QStringLiteral("\rPocet znaku ID media=20")));
    TextBuffer types(2048);
    driver.getSupportedTypeCodeList(types.data());
    EXPECT_EQ(types.text(), QString());

    const int h = registerTerminal(QStringLiteral("T1"), params());
    // The flags start at 7 so that the zeros expected below can only come from the driver writing
    // them.
    std::int32_t yes = 0, flags[4] = {7, 7, 7, 7};
    EXPECT_TRUE(driver.operationsAreSupported(h, &yes) && yes == -1);
    EXPECT_TRUE(driver.defaultOperationTimesAreSupported(h, &yes) && yes == -1);
    EXPECT_TRUE(driver.historyReceivingSupported(h, &yes) && yes == -1);
    EXPECT_TRUE(driver.saldoIsSupported(h, &yes, &flags[0], &flags[1], &flags[2], &flags[3]) && yes == -1);
    EXPECT_EQ(std::vector<int>(flags, flags + 4), std::vector<int>(4, 0));
    // The variable still holds -1 from the call above, so a 0 here is an answer the driver wrote.
    EXPECT_TRUE(driver.LOGMessagesSupported(h, &yes) && yes == 0);
    TextBuffer test(4096);
    // The call succeeds although the terminal has no such test: the refusal is told in the text,
    // not in the result.
    EXPECT_TRUE(driver.testOfConnection(h, test.data()));
    EXPECT_EQ(test.text(), QStringLiteral("Terminál nepodporuje test spojení!"));
}

TEST_F(OmbrelExchange, NumberParameterThatIsNoNumberRefusesTheRegistration)
{
    // Mail download is not switched on in these parameters, yet the port is checked all the same,
    // and the error names both the parameter and the bad value.
    EXPECT_EQ(registrationError(QStringLiteral("T1"), QStringLiteral("POP3 port=sto deset")),
              QStringLiteral("Chybně zadán parametr: \"POP3 port\"!'sto deset' není platné celé číslo"));
}

TEST_F(OmbrelExchange, ThreeFilesInTheCodePageWithCRLF)
{
    const int h = registerTerminal(QStringLiteral("T1"), params());
    ASSERT_TRUE(driver.beginOfOperationsSending(h, 2));
    ASSERT_TRUE(sendOperation(h, QStringLiteral("1"), QStringLiteral("Příchod"), false));
    // The comma would split the row into one field too many, so it becomes a space; with the space
    // already after it the file shows two.
    ASSERT_TRUE(sendOperation(h, QStringLiteral("2"), QStringLiteral("Odchod, služebně"), true));
    ASSERT_TRUE(driver.endOfOperationsSending(h));
    // The bytes are Windows-1250. The literals are broken after some escapes because a following c
    // or e would be read as another hex digit.
    EXPECT_EQ(readBytes(work.filePath(QStringLiteral("Operac01.Kyl"))),
              QByteArray("1,P\xF8\xED" "chod\r\n2,Odchod  slu\x9E" "ebn\xEC\r\n"));

    ASSERT_TRUE(driver.beginOfDefaultOperationTimesSending(h, 1));
    // 7/24 + 5/1440 of a day is 07:05. The row holds that time and the operation; the 0.5 and the
    // 3 leave no trace in it.
    ASSERT_TRUE(driver.sendDefaultOperationTime(h, u16(QStringLiteral("1")), 7.0 / 24 + 5.0 / 1440, 0.5, 3, -1));
    ASSERT_TRUE(driver.endOfDefaultOperationTimesSending(h));
    EXPECT_EQ(readBytes(work.filePath(QStringLiteral("StDoba01.Kyl"))), QByteArray("07:05,1\r\n"));

    // The 2 selects the list of balances, and the 3 is the number of persons to come.
    ASSERT_TRUE(driver.beginOfUserInfoSending(h, 2, 3));
    ASSERT_TRUE(sendSaldo(h, QStringLiteral("123"), QStringLiteral("Novák"), QStringLiteral("Jan"), -0.5));
    // The line break inside the first name must not end the row, so CRLF turns into one space. 1.5
    // days come out as 36:00: the hours run on past 24.
    ASSERT_TRUE(sendSaldo(h, QStringLiteral("124"), QStringLiteral("Dvořák"), QStringLiteral("Petr\r\nml."), 1.5));
    // 0.1 of a day is 2.4 hours, written as 2:24.
    ASSERT_TRUE(sendSaldo(h, QStringLiteral("125"), QStringLiteral("Malá"), QStringLiteral("Eva"), 0.1));
    ASSERT_TRUE(driver.endOfUserInfoSending(h));
    EXPECT_EQ(readBytes(work.filePath(QStringLiteral("Saldo01.Kyl"))),
              QByteArray("123,Nov\xE1k_Jan,0:00,-12:00,0,0:00\r\n"
                         "124,Dvo\xF8\xE1k_Petr ml.,0:00,36:00,0,0:00\r\n"
                         "125,Mal\xE1_Eva,0:00,2:24,0,0:00\r\n"));
}

TEST_F(OmbrelExchange, PersonListOtherThanBalancesWritesNothing)
{
    const int h = registerTerminal(QStringLiteral("T1"), params());
    // With 0 instead of 2 the three calls still succeed, so the host can run its usual sequence,
    // but no file is created.
    ASSERT_TRUE(driver.beginOfUserInfoSending(h, 0, 1));
    ASSERT_TRUE(sendSaldo(h, QStringLiteral("123"), QStringLiteral("Novák"), QStringLiteral("Jan"), 1));
    ASSERT_TRUE(driver.endOfUserInfoSending(h));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("Saldo01.Kyl"))));
}

TEST_F(OmbrelExchange, MissingOrUnusablePathsFailWithTheirTexts)
{
    // One terminal covers two kinds of bad path: empty ones for operations and balances, and an
    // existing folder for the default times.
    const int h = registerTerminal(QStringLiteral("T1"), QStringLiteral("Operace=\r\nImplicitni casy=%1\r\nSaldo=")
                                                             .arg(work.path()));
    EXPECT_FALSE(driver.beginOfOperationsSending(h, 1));
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Není zadaná cesta k souboru do kterého se má vygenerovat seznam "
                                                  "operací (parametr: Operace)!"));
    EXPECT_FALSE(driver.beginOfUserInfoSending(h, 2, 1));
    // The balance error puts a line with the path, here empty, before the cause; the operations
    // error above consists of the cause alone.
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chyba při otevření/vytvoření souboru: '', pro vygenerování salda!\r"
                                                  "Není zadaná cesta k souboru do kterého se má vygenerovat saldo "
                                                  "(parametr: Saldo)!"));
    // A folder is refused, not emptied or written into.
    EXPECT_FALSE(driver.beginOfDefaultOperationTimesSending(h, 1));
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chyba při otevření/vytvoření souboru: '%1', pro vygenerování "
                                                  "seznamu časů implicitních operací!\rCesta nevede na soubor, ale na "
                                                  "složku nebo zařízení!")
                                       .arg(work.path()));
    // A row sent after a refused begin fails too, and its own text replaces the one the begin left
    // in lastError.
    EXPECT_FALSE(driver.sendDefaultOperationTime(h, u16(QStringLiteral("1")), 0.25, 0.5, 0, -1));
    EXPECT_TRUE(driver.lastError(h).startsWith(
        QStringLiteral("Chyba při zápisu času implicitní operace do souboru: '%1' !\r").arg(work.path())));
    EXPECT_TRUE(QDir(work.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(OmbrelExchange, NextBeginStartsTheFileAnewAfterAFailedSending)
{
    const int h = registerTerminal(QStringLiteral("T1"), params());
    ASSERT_TRUE(driver.beginOfOperationsSending(h, 2));
    ASSERT_TRUE(sendOperation(h, QStringLiteral("1"), QStringLiteral("Příchod"), false));
    // The host gives up without the end; the next sending starts afresh.
    ASSERT_TRUE(driver.beginOfOperationsSending(h, 1));
    // Only this row may reach the file. Had the second begin continued the first sending,
    // operation 1 would stand before it.
    ASSERT_TRUE(sendOperation(h, QStringLiteral("9"), QStringLiteral("Oběd"), true));
    ASSERT_TRUE(driver.endOfOperationsSending(h));
    EXPECT_EQ(readBytes(work.filePath(QStringLiteral("Operac01.Kyl"))), QByteArray("9,Ob\xEC" "d\r\n"));
    EXPECT_FALSE(driver.endOfOperationsSending(h)); // nothing open any more
    EXPECT_TRUE(driver.lastError(h).startsWith(QStringLiteral("Chyba při uzavření souboru: '")));
}

TEST_F(OmbrelExchange, SendingThatBreaksOffLeavesTheFileAsItWas)
{
    const QString operations = work.filePath(QStringLiteral("Operac01.Kyl"));
    const QString balances = work.filePath(QStringLiteral("Saldo01.Kyl"));
    const QByteArray oldOperations("1,P\xF8\xED" "chod\r\n2,Odchod\r\n");
    const QByteArray oldBalances("123,Nov\xE1k_Jan,0:00,-12:00,0,0:00\r\n");
    // Both lists exist beforehand, so that a lost or emptied file shows up as a difference in
    // bytes.
    writeBytes(operations, oldOperations);
    writeBytes(balances, oldBalances);
    int h = registerTerminal(QStringLiteral("T1"), params());

    // The terminal system never finds a list half written: until the end it
    // finds the old one.
    ASSERT_TRUE(driver.beginOfOperationsSending(h, 3));
    ASSERT_TRUE(sendOperation(h, QStringLiteral("5"), QStringLiteral("Lékař"), false));
    // The row was accepted but is not visible at the target path, where a reader still gets the
    // whole old list.
    EXPECT_EQ(readBytes(operations), oldOperations);
    // The host gives up and begins another list: the operations stay whole.
    ASSERT_TRUE(driver.beginOfUserInfoSending(h, 2, 2));
    EXPECT_EQ(readBytes(operations), oldOperations);
    ASSERT_TRUE(sendSaldo(h, QStringLiteral("124"), QStringLiteral("Malá"), QStringLiteral("Eva"), 0.5));
    // The terminal goes away before the end of the balances.
    ASSERT_EQ(driver.unRegisterTerminal(h), -1);
    EXPECT_EQ(readBytes(balances), oldBalances);
    // Hidden and system files are listed too, so a leftover working file would show even under a
    // dot name. Sorting by name fixes the order for the comparison.
    const QStringList everyFile = QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    EXPECT_EQ(everyFile, (QStringList{"Operac01.Kyl", "Saldo01.Kyl"}));

    // A list that is ended replaces the old one whole.
    h = registerTerminal(QStringLiteral("T1"), params());
    ASSERT_TRUE(driver.beginOfOperationsSending(h, 1));
    ASSERT_TRUE(sendOperation(h, QStringLiteral("9"), QStringLiteral("Oběd"), true));
    ASSERT_TRUE(driver.endOfOperationsSending(h));
    EXPECT_EQ(readBytes(operations), QByteArray("9,Ob\xEC" "d\r\n"));
    // A successful end must leave no extra file behind either.
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"Operac01.Kyl", "Saldo01.Kyl"}));
}

} // namespace
