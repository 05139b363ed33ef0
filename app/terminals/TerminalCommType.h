#pragma once
// The communication type a terminal row is left with once its driver and
// terminal type are chosen, from the types the driver offers for them.

#include <QString>
#include <optional>

// offered: the driver's communication type codes joined by ";" (empty when
// the driver names none); held: the row's own type, if any. The only type
// offered is taken, so that the row holds what its list shows; a held type
// among several offered is kept; a held type the driver does not offer is
// dropped. Without an offer the held type stays.
std::optional<int> commTypeForChoice(const QString &offered, std::optional<int> held);
