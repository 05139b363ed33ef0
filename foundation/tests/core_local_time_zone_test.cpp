#include "LocalTimeZone.h"

#include "ScopedTimeZone.h"

#include <QDateTime>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

// The local wall-clock texts of moments across a year, as the machine's zone gives them.
std::string localTexts()
{
    std::string out;
    for (qint64 day = 0; day < 365; day += 7)
        out += QDateTime::fromMSecsSinceEpoch((19358 + day) * 86400000LL + 1800000).toString(Qt::ISODate).toStdString() + ' ';
    return out;
}

TEST(LocalTimeZone, UnsetZoneNamesTheSystemFileAndConvertsAsBefore)
{
    ScopedTimeZone restore("UTC"); // puts the test's own setting back
    unsetenv("TZ");
    tzset();
    const std::string unset = localTexts();
    pinLocalTimeZone();
    ASSERT_NE(std::getenv("TZ"), nullptr);
    EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
    EXPECT_EQ(localTexts(), unset);
}

TEST(LocalTimeZone, ZoneTheUserSetStays)
{
    for (const char *zone : {"Europe/Prague", "", ":/usr/share/zoneinfo/America/New_York"}) {
        ScopedTimeZone scoped(zone);
        pinLocalTimeZone();
        EXPECT_STREQ(std::getenv("TZ"), zone);
    }
}

} // namespace
