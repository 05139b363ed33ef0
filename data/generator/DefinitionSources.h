#pragma once
// Reading the readable sources of the shipped definition files (JSON) into the
// configuration containers that the program reads.

#include "TDateTime.h"
#include "TGException.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class TGConfigurationContainer;

KVORIX_EXCEPTION(EDefinitionSourceError, TGException)

namespace DefinitionSources {

// "yyyy-MM-dd hh:mm:ss" as days since 30 December 1899.
TDateTime parseTimeStamp(const QString &text);

QJsonObject readJsonFile(const QString &fileName);

// The structure definition file: the application header of applicationFile and
// one table per JSON file of tablesDir, with their default records. Every table
// is checked (names, numbers, types, keys, references); a fault raises.
void buildStructureFile(const QString &applicationFile, const QString &tablesDir, TGConfigurationContainer &sdf);

// The reports file: its JSON taken key by key.
void buildReportsFile(const QString &applicationFile, TGConfigurationContainer &rdf);

// Copies a JSON value under a name: objects become sorted containers, texts
// Strings, whole numbers Integers, other numbers Floats, booleans Booleans.
void putJsonValue(TGConfigurationContainer &parent, const QString &name, const QJsonValue &value);

} // namespace DefinitionSources
