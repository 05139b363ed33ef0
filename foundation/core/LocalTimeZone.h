#pragma once
// The machine's time zone named once for the whole process. Without TZ the C
// library looks at /etc/localtime again at every conversion to or from local
// time (mktime calls tzset, which checks and may re-read the file each time),
// several times the cost of the conversion itself; with TZ naming that same
// file it reads the file once. A TZ the user set, empty included, stays.
//
// Call it first in main(), before any thread starts and before Qt reads the zone.
void pinLocalTimeZone();
