#include "MainWindowPictures.h"

#include "RawPictureFile.h"

#include <QResource>

namespace {

// Unpacked from the resources into memory of the picture's own, which goes
// when the last copy of the picture does.
QImage prerendered(QLatin1StringView name)
{
    const QByteArray file =
        QResource(QStringLiteral(":/kvorix/pictures/%1.bin").arg(name)).uncompressedData();
    QImage image = findRawPicture(file, name);
    // Painted onto the background as the pictures drawn at run time were.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QImage startPicture(const QString &language)
{
    return prerendered(QLatin1StringView(QStringLiteral("start-%1").arg(language).toLatin1()));
}

QImage backgroundTopPicture()
{
    return prerendered(QLatin1StringView("background-top"));
}

QImage backgroundMiddlePicture()
{
    return prerendered(QLatin1StringView("background-middle"));
}

QImage backgroundBottomPicture()
{
    return prerendered(QLatin1StringView("background-bottom"));
}

QImage applicationLogoPicture()
{
    return prerendered(QLatin1StringView("application-logo"));
}

QIcon programIcon()
{
    QIcon drawn;
    for (const int size : {16, 32, 48})
        drawn.addFile(QStringLiteral(":/kvorix/pictures/program-icon-%1.png").arg(size), QSize(size, size));
    return QIcon::fromTheme(QStringLiteral("kvorix"), drawn);
}
