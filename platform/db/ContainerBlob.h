#pragma once
// Storing a configuration container in a blob column of a data set's current
// record, and reading it back.

class TGConfigurationContainer;
class TField;
class QByteArray;

// Replaces the column's content by the container's stream (the data set must be editing).
void storeToBlobField(const TGConfigurationContainer &container, TField &field);
// A null or empty column clears the container; otherwise the container is read from it.
void loadFromBlobField(TGConfigurationContainer &container, const TField &field);
// Whether the column holds a container equal to this one; any failure gives false.
bool isEqualToBlobField(const TGConfigurationContainer &container, const TField &field);
// Whether the container holds what a blob column read earlier held (null or
// empty: an empty container); any failure gives false.
bool isEqualToStoredBlob(const TGConfigurationContainer &container, const QByteArray &stored);
