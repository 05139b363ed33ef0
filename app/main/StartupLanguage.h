#pragma once
// The language the program starts in, from its command line: the first
// argument that begins with "/LANG:" or "-LANG:" (any letter case) ends the
// search; the two characters after the colon are the language ("-LANG:czech"
// gives "cz"). Anything but exactly two characters there keeps the default
// language, and no later argument is looked at.

#include "ProgramLocale.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The code as typed; empty when the default language stays.
QString startLanguageCode(const QStringList &arguments);
// Switches the catalogues to that language (Qt's own texts follow); answers
// whether a language was chosen.
bool applyStartLanguage(const QStringList &arguments);

