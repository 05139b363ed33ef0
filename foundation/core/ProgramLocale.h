#pragma once
// The conventions of dates and numbers of the program and the unattended
// reader: the system's, and Czech where the system sets none (no LANG, or the
// plain C locale, as a service runs), so that a date never comes out in
// English beside the program's Czech texts, in a window or in the event log.

#include <QLocale>

QLocale programLocale(const QLocale &system);
