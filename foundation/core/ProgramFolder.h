#pragma once
// The folder of the running program, where its files lie beside it
// (kvorix.CCF, data.db, drivers/, locale/ ...).

#include <QString>

// The folder of the running executable without a trailing separator. The
// environment variable KVORIX_PROGRAM_DIR, when set and not empty, takes its
// place, so that tests can run against a prepared folder.
QString programFolder();
