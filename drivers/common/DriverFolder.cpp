#include "DriverFolder.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace kvorix::driver {

QString driverFolder()
{
    // The loader knows which file holds this very function.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&driverFolder), &info) && info.dli_fname && *info.dli_fname) {
        const QFileInfo file(QString::fromLocal8Bit(info.dli_fname));
        if (file.exists())
            return file.canonicalPath();
    }
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace kvorix::driver
