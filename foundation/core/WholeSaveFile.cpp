#include "WholeSaveFile.h"

#include "SystemErrorText.h"

#include <QSaveFile>

#include <cerrno>

QString commitWhole(QSaveFile &file)
{
    // The file's text of a failed flush is not always the write's: the
    // error number the write left is.
    errno = 0;
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        const int code = errno;
        const QString reason = code != 0 ? systemErrorInWords(code) : fileErrorInWords(file);
        file.cancelWriting(); // dropped when the file is let go
        return reason;
    }
    return file.commit() ? QString() : fileErrorInWords(file);
}
