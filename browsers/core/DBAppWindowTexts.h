#pragma once
// The failure text the database application's main window shows, explained
// when it is a duplicate key. (The connection string shown to an
// administrator is connectionStringForDisplay of TConnectionString.h.)

#include <QString>

class TGException;

// A database failure whose row was refused for a key another row holds gets
// "Záznam se stejným kódem již v tabulce existuje!" and an empty line before
// its own message (on every database the program runs on); others stay.
QString explainedErrorMessage(const TGException &error);
