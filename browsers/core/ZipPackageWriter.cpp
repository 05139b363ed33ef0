/*
 * Streams zip entries into a QIODevice by giving minizip a table of callbacks in place of its own
 * file access. The constructor opens the archive over m_io, whose address travels through minizip
 * as the stream and comes back to the callbacks. beginEntry() closes the entry before it, write()
 * adds to the current one, and finish() must come last to write the directory. The write and seek
 * callbacks leave errno in m_io.error, from which fail() makes the exception's text.
 */
#include "ZipPackageWriter.h"

#include "SystemErrorText.h"

#include <QDateTime>
#include <QIODevice>

#include "MinizipLibrary.h"

#include <cerrno>

namespace {

// minizip reads and writes through these, with the device as its stream; a
// write or seek the device refuses leaves the system's error number, which
// the device itself does not always tell.
ZipPackageWriter::DeviceIo &io(voidpf stream) { return *static_cast<ZipPackageWriter::DeviceIo *>(stream); }
voidpf openDevice(voidpf opaque, const void *, int) { return opaque; }
uLong readDevice(voidpf, voidpf stream, void *buf, uLong size)
{
    const qint64 n = io(stream).device->read(static_cast<char *>(buf), qint64(size));
    return n < 0 ? 0 : uLong(n);
}
uLong writeDevice(voidpf, voidpf stream, const void *buf, uLong size)
{
    // A call that succeeds need not clear errno, so an old value would otherwise be taken for this
    // write's reason.
    errno = 0;
    const qint64 n = io(stream).device->write(static_cast<const char *>(buf), qint64(size));
    if (n < qint64(size) && errno != 0)
        io(stream).error = errno;
    return n < 0 ? 0 : uLong(n);
}
ZPOS64_T tellDevice(voidpf, voidpf stream) { return ZPOS64_T(io(stream).device->pos()); }
long seekDevice(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    QIODevice *device = io(stream).device;
    // The offset counts from the start unless origin says otherwise: with a size of 100, END and
    // offset 0 give 100.
    qint64 to = qint64(offset);
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        to += device->pos();
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        to += device->size();
    errno = 0;
    if (device->seek(to))
        return 0;
    if (errno != 0)
        io(stream).error = errno;
    return -1;
}
int closeDevice(voidpf, voidpf) { return 0; } // the owner of the device closes it
int deviceError(voidpf, voidpf) { return 0; }

} // namespace

ZipPackageWriter::ZipPackageWriter(QIODevice &device) : m_device(device), m_io{&device, 0}
{
    zlib_filefunc64_def io{};
    io.zopen64_file = openDevice;
    io.zread_file = readDevice;
    io.zwrite_file = writeDevice;
    io.ztell64_file = tellDevice;
    io.zseek64_file = seekDevice;
    io.zclose_file = closeDevice;
    io.zerror_file = deviceError;
    // openDevice returns this pointer as the stream, so the name "package" opens no file.
    io.opaque = &m_io;
    m_zip = minizip::zipOpen2_64("package", APPEND_STATUS_CREATE, nullptr, &io);
    if (!m_zip)
        fail("open");
}

ZipPackageWriter::~ZipPackageWriter()
{
    // Still open only if finish() was not reached or its closeEntry() threw; the result is
    // dropped, as a destructor must not throw.
    if (m_zip)
        minizip::zipClose(m_zip, nullptr);
}

void ZipPackageWriter::fail(const char *what) const
{
    if (m_io.error != 0)
        throw TGException(systemErrorInWords(m_io.error));
    throw TGException(QStringLiteral("Zip (%1): %2").arg(QLatin1String(what), m_device.errorString()));
}

void ZipPackageWriter::closeEntry()
{
    if (m_inEntry && minizip::zipCloseFileInZip(m_zip) != ZIP_OK)
        fail("close entry");
    m_inEntry = false;
}

void ZipPackageWriter::beginEntry(const QString &name, bool compressed)
{
    closeEntry();
    zip_fileinfo info{};
    const QDateTime now = QDateTime::currentDateTime();
    info.tmz_date.tm_year = uInt(now.date().year());
    // Minizip counts months from 0, QDate from 1: March is 3 here and 2 there.
    info.tmz_date.tm_mon = uInt(now.date().month() - 1);
    info.tmz_date.tm_mday = uInt(now.date().day());
    info.tmz_date.tm_hour = uInt(now.time().hour());
    info.tmz_date.tm_min = uInt(now.time().minute());
    info.tmz_date.tm_sec = uInt(now.time().second());
    const QByteArray utf8 = name.toUtf8();
    if (minizip::zipOpenNewFileInZip64(m_zip, utf8.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              compressed ? Z_DEFLATED : 0, compressed ? Z_DEFAULT_COMPRESSION : 0, 0)
        != ZIP_OK)
        fail("entry");
    m_inEntry = true;
}

void ZipPackageWriter::write(const QByteArray &bytes)
{
    if (!bytes.isEmpty() && minizip::zipWriteInFileInZip(m_zip, bytes.constData(), unsigned(bytes.size())) != ZIP_OK)
        fail("write");
}

void ZipPackageWriter::finish()
{
    closeEntry();
    void *zip = m_zip;
    // Cleared before the close, since zipClose frees the handle even when it fails and the
    // destructor would close it again.
    m_zip = nullptr;
    if (minizip::zipClose(zip, nullptr) != ZIP_OK)
        fail("close");
}
