// Dates and times as users and the program's own files write them, and the
// century of a two-digit year.
#include "UserDateText.h"

#include <gtest/gtest.h>

namespace {

// From 79 years back to 20 ahead: a birth date of "70" is 1970, not 2070.
TEST(UserDateText, TwoDigitYearsFallFrom79YearsBackTo20Ahead)
{
    const struct {
        int twoDigits, thisYear, year;
    } cases[] = {
        {26, 2026, 2026}, {46, 2026, 2046}, {47, 2026, 1947}, {0, 2026, 2000}, {99, 2026, 1999},
        {70, 2026, 1970}, {27, 2026, 2027}, {20, 2000, 2020}, {21, 2000, 1921}, {0, 2000, 2000},
        {99, 2000, 1999}, {79, 2059, 2079}, {80, 2059, 1980}, {0, 2079, 2000}, {0, 2080, 2100},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fullYearOfTwoDigits(c.twoDigits, c.thisYear), c.year) << c.twoDigits << " in " << c.thisYear;
}

TEST(UserDateText, ReadsTheExportsTheListsAndTheLocalesForms)
{
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const struct {
        const char *text;
        const QLocale *locale;
        const char *value; // "" for a text that is no date
    } cases[] = {
        {"01.01.2020 00:00:00", &czech, "2020-01-01 00:00:00.000"},
        {"01.02.2026", &czech, "2026-02-01 00:00:00.000"},
        {"01.02.26", &czech, "2026-02-01 00:00:00.000"},
        {"01.01.70", &czech, "1970-01-01 00:00:00.000"},
        {"28.03.27 02:30:00", &czech, "2027-03-28 02:30:00.000"},
        {" 1.2.2026   7:05 ", &czech, "2026-02-01 07:05:00.000"},
        {"14.12.2026 07:55:10,250", &czech, "2026-12-14 07:55:10.250"},
        // Full stops are day first whatever the locale; its own separator in its order.
        {"01.02.2026", &english, "2026-02-01 00:00:00.000"},
        {"2/1/26", &english, "2026-02-01 00:00:00.000"},
        {"1/2/2026", &czech, "2026-02-01 00:00:00.000"},
        {"31.02.2026", &czech, ""},
        {"01.02.026", &czech, ""},
        {"01.02-2026", &czech, ""},
        {"01.02.2026 24:00", &czech, ""},
        {"01.02.2026 7", &czech, ""},
        {"01.02.2026x", &czech, ""},
        {"01.02.", &czech, ""},
        {"2026-02-01", &czech, ""}, // ISO is read where the stored form is
    };
    for (const auto &c : cases) {
        const QDateTime dt = readUserDateTime(QString::fromLatin1(c.text), *c.locale, 2026);
        EXPECT_EQ(dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString() : std::string(),
                  c.value)
            << c.text;
    }
}

// A time alone, which a date column must not take for a date.
TEST(UserDateText, TimeAloneIsToldFromADate)
{
    const struct {
        const char *text;
        bool timeAlone;
    } cases[] = {
        {"08:30", true}, {" 8:30:00 ", true}, {"08:30:00,250", true}, {"08:30:00.1234567", true},
        {"08:30:00.", true}, {"\xef\xbc\x90\xef\xbc\x98:\xef\xbc\x93\xef\xbc\x90", true}, {"01.02.2026 08:30", false},
        {"2026-02-01 08:30", false}, {"01.02.26", false}, {"0830", false}, {"08:30x", false}, {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isTimeAloneText(QString::fromUtf8(c.text)), c.timeAlone) << c.text;
}

} // namespace
