#pragma once
// The folder of the running program, where its files lie beside it
// (kvorix.CCF, data.db, drivers/, locale/ ...).

#include <QString>

// The folder of the running executable without a trailing separator, as the
// kernel knows it (/proc/self/exe), or the folder last given to setProgramFolder.
// Nothing from the environment decides it.
QString programFolder();

// The name the program's files are named after: the executable's base name,
// or the name last given to setProgramName.
QString programName();
// The file beside the program named like it, with the extension given
// (".CCF", ".sdf"): /opt/kvorix/kvorix.CCF.
QString programSiblingFile(const QString &extension);

// Makes the program's files those of the program named so: a program of the
// package that works with another's files (kvorix-reader with kvorix.CCF and
// kvorix.sdf, wherever the layout puts them). An empty text returns to the
// executable's own name.
void setProgramName(const QString &name);

// Makes programFolder answer this folder from now on; an empty text returns to
// the executable's folder. For a program that runs against a prepared folder,
// such as a test beside its fixture files.
void setProgramFolder(const QString &folder);
