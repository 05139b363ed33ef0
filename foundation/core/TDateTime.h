#pragma once
// A date and time as the system keeps it: days since 30 December 1899, the
// fraction being the time of day.
using TDateTime = double;
