#pragma once
// Report units and paper. Every position and size of a report is kept in
// report units: screen pixels at 96 dots per inch, 3.77953 units to the
// millimetre. Paper sizes and page margins are kept in millimetres. Font sizes
// are points (72 to the inch).

#include <QSizeF>
#include <QString>

namespace ReportUnits {

inline constexpr double kPerMm = 3.77953;
inline constexpr double kDpi = 96.0;

inline double fromMm(double mm) { return mm * kPerMm; }
inline double toMm(double units) { return units / kPerMm; }
// The pixel size of a font of so many points, at the report's 96 dots per inch.
inline double pointsToUnits(double points) { return points * kDpi / 72.0; }

// Paper codes of the printing system (8 A3, 9 A4, 11 A5, ...): the portrait
// width and height in millimetres; false for a code this program does not know.
bool paperSizeOfCode(int code, QSizeF &mmPortrait);
// The code of a paper named "A3", "A4" or "A5"; 0 for any other name.
int paperCodeOfName(const QString &name);

} // namespace ReportUnits
