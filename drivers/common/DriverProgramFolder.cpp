/*
 * Yields the folder of the running executable, read from its /proc/self/exe link unless a
 * non-empty environment variable names another one.
 */
#include "DriverProgramFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kvorix::driver {

QString driverProgramFolder()
{
    QString folder;
    if (const char *overridden = std::getenv("KVORIX_PROGRAM_DIR"); overridden && *overridden) {
        folder = QString::fromLocal8Bit(overridden);
    } else {
        std::error_code error;
        const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
        if (error)
            return {};
        folder = QString::fromStdString(program.parent_path().string());
    }
    // The root folder already ends in a slash and must not get a second one.
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

} // namespace kvorix::driver
