#pragma once
// Where files the user saves (exports of lists and reports) are offered by
// default: the user's documents folder, never the folder the program happens
// to run in.

#include <QString>

// The user's documents folder, or the home folder when the system names none or
// it does not exist.
QString userDocumentsFolder();
// A file of that name in it: the name a save dialog offers first.
QString userDocumentsFile(const QString &fileName);
