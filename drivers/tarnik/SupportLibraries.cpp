/*
 * Appends the fixed subfolder to the driver's folder; an unknown folder stays empty instead of
 * becoming "/SuppLib/".
 */
#include "SupportLibraries.h"

#include "DriverFolder.h"

namespace kvorix::tarnik {

QString supportLibraryFolder()
{
    const QString folder = driver::driverFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/SuppLib/");
}

} // namespace kvorix::tarnik
