#pragma once
// A zip package written into a device (a QSaveFile) entry after entry, each
// streamed as it is written, so a package of any size needs little memory.
// OpenDocument files are such packages: their first entry, "mimetype", is
// stored without compression.
//
//   ZipPackageWriter zip(file);
//   zip.beginEntry("mimetype", false);  zip.write("...");
//   zip.beginEntry("content.xml");      zip.write(part); zip.write(part);
//   zip.finish();                        // raises TGException on any failure
//
// A failure of the device raises with the system's reason in words.

#include "TGException.h"

#include <QByteArray>
#include <QString>

class QIODevice;

class ZipPackageWriter {
public:
    // The device must be open for writing and able to seek.
    explicit ZipPackageWriter(QIODevice &device);
    ~ZipPackageWriter();
    ZipPackageWriter(const ZipPackageWriter &) = delete;
    ZipPackageWriter &operator=(const ZipPackageWriter &) = delete;

    void beginEntry(const QString &name, bool compressed = true);
    void write(const QByteArray &bytes);
    // Closes the last entry and writes the package's directory.
    void finish();

    // The device as minizip writes into it, with the system's error of a failed write.
    struct DeviceIo {
        QIODevice *device;
        int error;
    };

private:
    void fail(const char *what) const;
    void closeEntry();

    QIODevice &m_device;
    DeviceIo m_io;
    void *m_zip = nullptr;
    bool m_inEntry = false;
};
