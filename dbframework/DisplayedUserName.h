#pragma once
// The name a user is shown by. A database without named users logs everybody
// in as the implicit user "¤", which means nothing to a reader: there the name
// the person is logged into the computer with is shown instead (status bar,
// report lists, journals, who holds a terminal). What is stored keeps "¤".

#include <QString>

QString displayedUserName(const QString &userName);
