// A file a user names is read only when it is a regular file, and only up to
// a bound: a FIFO, a device or a folder in its place is refused at once with
// the program's words, as is a file past the bound, before anything is read.

#include "TGConfigurationContainer.h"
#include "TGException.h"
#include "UserFileReading.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QString failureOf(const std::function<void()> &read)
{
    try {
        read();
    } catch (const TGException &e) {
        return e.message();
    }
    return QStringLiteral("<read>");
}

} // namespace

TEST(UserFileReading, OnlyARegularFileWithinTheBoundIsRead)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath(QStringLiteral("filtr.flt"));
    {
        QFile f(regular);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("obsah");
    }
    const QString fifo = dir.filePath(QStringLiteral("roura.flt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("nuly.flt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    const QString link = dir.filePath(QStringLiteral("odkaz.flt"));
    ASSERT_TRUE(QFile::link(regular, link));
    const QString large = dir.filePath(QStringLiteral("velky.flt"));
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray((1 << 20) + 1, 'x'));
    }

    const QString notRegular = notRegularFileText();
    const struct {
        QString path;
        qint64 limit;
        QString expected;
    } cases[] = {
        {regular, kUserFileLimit, QStringLiteral("obsah")},
        {link, kUserFileLimit, QStringLiteral("obsah")}, // the user's choice of a regular file
        {regular, 5, QStringLiteral("obsah")},           // exactly at the bound
        // No writer ever opens the FIFO: a read would wait for good.
        {fifo, kUserFileLimit, notRegular},
        // The device never ends: a read would take the machine's memory.
        {zero, kUserFileLimit, notRegular},
        {dir.path(), kUserFileLimit, notRegular},
        {dir.filePath(QStringLiteral("chybi.flt")), kUserFileLimit, QStringLiteral("Soubor nebo adresář neexistuje.")},
        {large, 1 << 20, QStringLiteral("Soubor je větší než 1 MB, kolik lze nejvýše načíst.")},
    };
    for (const auto &c : cases) {
        const QString got = failureOf([&] {
            const QByteArray bytes = readUserFile(c.path, c.limit);
            throw TGException(QString::fromUtf8(bytes));
        });
        EXPECT_EQ(got, c.expected) << c.path.toStdString() << " limit " << c.limit;
    }
    QFile streamed;
    EXPECT_EQ(failureOf([&] { openUserFile(streamed, fifo); }), notRegular);
    EXPECT_FALSE(streamed.isOpen());
}

// The configuration container (filters, export definitions, settings, report
// imports) reads its files so: a .flt that is a FIFO or /dev/zero is refused
// at once with the file's name.
TEST(UserFileReading, AContainerFileInPlaceOfAFifoOrDeviceIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("filtr.flt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath(QStringLiteral("nuly.flt"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString &file : {fifo, zero}) {
        TGConfigurationContainer container;
        EXPECT_EQ(failureOf([&] { container.loadFromFile(file); }),
                  QStringLiteral("Chyba při načítání souboru: \"%1\" !\r").arg(file) +
                      notRegularFileText());
    }
}
