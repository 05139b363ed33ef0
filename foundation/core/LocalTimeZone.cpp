#include "LocalTimeZone.h"

#include <cstdlib>
#include <ctime>

void pinLocalTimeZone()
{
    if (std::getenv("TZ"))
        return;
    // The leading colon: a file of zone data, here the one the system uses.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
