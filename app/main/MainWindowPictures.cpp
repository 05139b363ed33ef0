#include "MainWindowPictures.h"

#include "PngReader.h"

namespace {

QImage prerendered(const QString &fileName)
{
    QImage image = PngReader(QStringLiteral(":/kvorix/pictures/") + fileName).read();
    // Painted onto the background as the pictures drawn at run time were.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

} // namespace

QImage startPicture(const QString &language)
{
    return prerendered(QStringLiteral("start-%1.png").arg(language));
}

QImage backgroundTopPicture()
{
    return prerendered(QStringLiteral("background-top.png"));
}

QImage backgroundMiddlePicture()
{
    return prerendered(QStringLiteral("background-middle.png"));
}

QImage backgroundBottomPicture()
{
    return prerendered(QStringLiteral("background-bottom.png"));
}

QImage applicationLogoPicture()
{
    return prerendered(QStringLiteral("application-logo.png"));
}
