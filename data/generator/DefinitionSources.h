#pragma once
// Reading the readable sources of the shipped definition files (JSON) into the
// configuration containers that the program reads. A value of the wrong JSON
// type (a number where a text belongs) is a fault, never an empty text.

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

// The SHA-256 (hex) of everything a structure definition file holds besides
// its header: tables, database objects, default records and descriptions.
QString definitionFingerprint(const TGConfigurationContainer &sdf);

// A definition whose content changes must get a newer VersionTimeStamp, or
// databases made from the earlier one are never offered the upgrade. The
// application file records "DefinitionFingerprint": "<VersionTimeStamp> <SHA-256>";
// raises when the content changed under the same stamp, when the stamp changed
// without the content, and, for a new stamp, with the line to record.
void checkFingerprint(const QString &applicationFile, const TGConfigurationContainer &sdf);

// The reports file: its JSON taken key by key.
void buildReportsFile(const QString &applicationFile, TGConfigurationContainer &rdf);

// Copies a JSON value under a name: objects become sorted containers, texts
// Strings, whole numbers Integers, other numbers Floats, booleans Booleans.
void putJsonValue(TGConfigurationContainer &parent, const QString &name, const QJsonValue &value);

} // namespace DefinitionSources
