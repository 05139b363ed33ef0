#pragma once
// The folder of the running program, where its files lie beside it
// (kvorix.CCF, data.db, drivers/, locale/ ...).

#include <QString>

// The folder of the running executable without a trailing separator, as the
// kernel knows it (/proc/self/exe), or the folder last given to setProgramFolder.
// Nothing from the environment decides it.
QString programFolder();

// The file beside the program named like the executable (or as
// setProgramName says), with the extension given (".CCF", ".sdf"):
// /opt/kvorix/kvorix.CCF.
QString programSiblingFile(const QString &extension);

// Makes the files beside the program those of the program named so: a helper
// program that works with another's files (kvorix-reader with kvorix.CCF and
// kvorix.sdf). An empty text returns to the executable's own name.
void setProgramName(const QString &name);

// Makes programFolder answer this folder from now on; an empty text returns to
// the executable's folder. For a program that runs against a prepared folder,
// such as a test beside its fixture files.
void setProgramFolder(const QString &folder);
