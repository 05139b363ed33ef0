// Shorthand date and time entry into fields, with today 20 June 2024 and the
// Czech formats; the time display; which fields get which handlers.

#include "DateEntry.h"

#include "CzechFormats.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"

#include <QTemporaryDir>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Opens a table with a date and a time field in a temporary SQLite file and types texts into them
// as a user would. The tests go through enter, which sets a known value, hands the text to the
// field and answers what was stored or the error's message. The handlers come from
// installDateEntry and complete short entries from a fixed today, which SetUp puts in place and
// TearDown removes.
class DateEntry : public testing::Test {
protected:
    void SetUp() override
    {
        // Noon, half a day past the date: a today with a time part must still store a plain date
        // for "+".
        setDateEntryToday([] { return EncodeDate(2024, 6, 20) + 0.5; });
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.path()
                                             + QStringLiteral("/d.db"));
        conn->execute(QStringLiteral("create table T (id integer primary key, Datum date, Cas time)"));
        ds.setConnection(conn.get());
        ds.setSQL(QStringLiteral("select * from T"));
        ds.open();
        ds.insert();
        date = &ds.fieldByName(QStringLiteral("Datum"));
        time = &ds.fieldByName(QStringLiteral("Cas"));
        // Error messages name the field by its label. The time field gets none, so its messages
        // say "Cas".
        date->setDisplayLabel(QStringLiteral("Datum nástupu"));
        // Comes after the open, when the data set has its fields to attach the handlers to.
        installDateEntry(ds);
    }
    // The replaced today is not part of the fixture and would otherwise stay for the tests that
    // follow.
    void TearDown() override { setDateEntryToday({}); }
    // The value stored for the typed text, or the error's message.
    QString enter(TField *field, const char *text)
    {
        // A value none of the typed texts gives: if it is still there the entry was refused, and a
        // null afterwards means the entry cleared it.
        field->setValue(dateTimeToQDateTime(EncodeDate(2000, 1, 1)));
        try {
            field->setText(QString::fromUtf8(text));
        } catch (const TGException &e) {
            return e.message();
        }
        if (field->isNull())
            return QStringLiteral("null");
        return field->asQDateTime().toString(field == date ? QStringLiteral("d.M.yyyy") : QStringLiteral("H:mm:ss"));
    }
    // Members go in reverse order: the data set before its connection, the connection before the
    // folder with its file, and the Czech formats last.
    CzechFormats czech;
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    TDataSet ds;
    TField *date = nullptr;
    TField *time = nullptr;
};

TEST_F(DateEntry, Dates)
{
    // Missing parts come from today: "5" takes June 2024, "0503" and "5 3" take the year. Digits
    // without separators are read in pairs from the left, with two or four for the year. Blanks or
    // bare separators clear the field.
    const std::pair<const char *, const char *> cases[] = {
        {"5", "5.6.2024"},          {"0503", "5.3.2024"},      {"050324", "5.3.2024"},
        {"05032023", "5.3.2023"},   {"5 3", "5.3.2024"},       {"5/3/23", "5.3.2023"},
        {"+", "20.6.2024"},         {"*", "20.6.2024"},        {"15.3.2024 10:00", "15.3.2024"},
        {"1.2.2024", "1.2.2024"},   {"  ", "null"},            {"..", "null"},
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(enter(date, typed), QString::fromUtf8(stored)) << typed;
}

TEST_F(DateEntry, BadDatesKeepTheValueAndSayWhy)
{
    const QString prefix = QStringLiteral("Pole \"Datum nástupu\" má chybně zadané datum!\r");
    // June 2024 has no day 31, no month has a day 0, and "3102" would be 31 February.
    for (const char *typed : {"31", "0", "1a", "3102"}) {
        const QString message = enter(date, typed);
        EXPECT_TRUE(message.startsWith(prefix)) << typed << " " << qPrintable(message);
        EXPECT_EQ(date->asQDateTime().date(), QDate(2000, 1, 1)) << typed;
    }
    // Seven digits fit none of the digit forms, so the message quotes the entry as typed.
    EXPECT_EQ(enter(date, "1503202"), prefix + QStringLiteral("Hodnotu \"1503202\" nelze převést na datum!"));
    // The reason in the system's words, whatever part of the date is wrong.
    EXPECT_EQ(enter(date, "Pe.tr.2026"), prefix + QStringLiteral("'Pe.tr.2026' není platné datum"));
    EXPECT_EQ(enter(date, "1a"), prefix + QStringLiteral("'1a' není platné datum"));
    // The hour is completed with minutes before it is checked, so the message shows 25:00 and not
    // 25.
    EXPECT_EQ(enter(time, "25"), QStringLiteral("Pole \"Cas\" má chybně zadaný čas!\r'25:00' není platný čas"));
}

TEST_F(DateEntry, Times)
{
    // With three digits the first alone is the hour, "730" is 7:30; with five the last alone is
    // the second, "07305" is 7:30:05.
    const std::pair<const char *, const char *> cases[] = {
        {"7", "7:00:00"},     {"730", "7:30:00"},     {"0730", "7:30:00"}, {"07305", "7:30:05"},
        {"073015", "7:30:15"}, {"7 30", "7:30:00"},    {"7.30.15", "7:30:15"}, {"7:45", "7:45:00"},
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(enter(time, typed), QString::fromUtf8(stored)) << typed;
    EXPECT_EQ(enter(time, "1234567"),
              QStringLiteral("Pole \"Cas\" má chybně zadaný čas!\rHodnotu \"1234567\" nelze převést na čas!"));
    EXPECT_TRUE(enter(time, "25").startsWith(QStringLiteral("Pole \"Cas\" má chybně zadaný čas!\r")));
}

TEST_F(DateEntry, TimeDisplay)
{
    // Seconds are shown only when they are not zero, as the next value shows.
    time->setAsDateTime(EncodeTime(7, 5, 0, 0));
    EXPECT_EQ(time->displayText(), QStringLiteral("7:05"));
    time->setAsDateTime(EncodeTime(17, 5, 9, 0));
    EXPECT_EQ(time->text(), QStringLiteral("17:05:09"));
    // Midnight is displayed as an empty text, the same as a null.
    time->setAsDateTime(0);
    EXPECT_EQ(time->displayText(), QString());
    time->clear();
    EXPECT_EQ(time->displayText(), QString());
}

TEST(DateEntryHandlers, ChosenByTypeAndFormat)
{
    TDataSet ds;
    TField &plain = ds.addField(QStringLiteral("A"), TFieldType::DateTime);
    TField &withTime = ds.addField(QStringLiteral("B"), TFieldType::TimeStamp);
    // A format with both a date and a time gets no shorthand handler.
    withTime.setDisplayFormat(QStringLiteral("dd.mm.yyyy hh:nn"));
    TField &timeOnly = ds.addField(QStringLiteral("C"), TFieldType::DateTime);
    timeOnly.setDisplayFormat(QStringLiteral(" hh:nn"));
    TField &hoursUpper = ds.addField(QStringLiteral("D"), TFieldType::DateTime);
    // Upper-case HH is not taken for hours, so this field counts as a plain date.
    hoursUpper.setDisplayFormat(QStringLiteral("dd.mm.yyyy HH"));
    TField &own = ds.addField(QStringLiteral("E"), TFieldType::Date);
    // Set before the installation, to show that neither installing nor removing touches it.
    own.onSetText = [](TField &f, const QString &) { f.setValue(QVariant()); };
    TField &text = ds.addField(QStringLiteral("F"), TFieldType::String);
    installDateEntry(ds);
    EXPECT_EQ(dateEntryKindOf(plain), TDateEntryKind::Date);
    EXPECT_EQ(dateEntryKindOf(withTime), TDateEntryKind::None);
    EXPECT_EQ(dateEntryKindOf(timeOnly), TDateEntryKind::Time);
    EXPECT_EQ(dateEntryKindOf(hoursUpper), TDateEntryKind::Date);
    // A date needs only the entry handler; a time field also gets one for its display.
    EXPECT_TRUE(plain.onSetText && !plain.onGetText);
    EXPECT_TRUE(!withTime.onSetText);
    EXPECT_TRUE(timeOnly.onSetText && timeOnly.onGetText);
    EXPECT_FALSE(text.onSetText);
    removeDateEntry(ds);
    EXPECT_FALSE(plain.onSetText || timeOnly.onSetText || timeOnly.onGetText);
    EXPECT_TRUE(own.onSetText); // a handler of its own stays
}

} // namespace
