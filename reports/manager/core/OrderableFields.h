#pragma once
// The fields of a data set that orderings and groupings can name, and the
// default settings made from them when a category or columnar report has none.

#include <QString>

class TDataSet;
class TField;
class TOrderAndGroupingSettings;

// A data or internal-calculated field that is no blob, and that the logged-in
// user may read.
bool isOrderableField(const TField &field);
// The field's order item without direction: its origin, else its name.
QString orderItemOfField(const TField &field);

// One setting per orderable field of the settings' data set, named by the
// field's display name and holding the field ascending, for fields whose
// display name names no setting yet, at most limit of them; the first setting
// in stored order becomes current (none is written when there is none).
void createDefaultSettings(TOrderAndGroupingSettings &settings, int limit);
