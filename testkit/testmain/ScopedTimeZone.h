#pragma once
// Runs a piece of a test in another time zone of the machine: sets TZ for the
// life of the object and puts the previous setting back. Each test case runs
// in a process of its own, so no other test sees the change.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone)
    {
        if (const char *old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> m_old;
};

// Zones with a spring gap of an hour on either side of the year, none, and half an hour.
inline constexpr const char *kTestTimeZones[] = {"Europe/Prague", "America/New_York", "UTC", "Australia/Lord_Howe"};
