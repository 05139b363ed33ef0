// Standard icons read as they are drawn give the style's own pixels.
#include "StandardIcons.h"

#include "PngReader.h"
#include "RawPictureFile.h"
#include "StandardPictures.h"

#include <QApplication>
#include <QFile>
#include <QResource>
#include <QCommonStyle>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

#include <gtest/gtest.h>

namespace {

QImage painted(const QIcon &icon, QSize size, QIcon::Mode mode)
{
    QImage image(size + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(2, 2), size), Qt::AlignCenter, mode);
    return image;
}

// Whether any image format plugin is mapped into this process.
bool imageFormatPluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

void expectSameIcon(const QIcon &ours, const QIcon &styles, int which)
{
    // Sizes below, between and above the pictures', in the order a program
    // might first draw them: each picture is read when first needed.
    const QSize sizes[] = {{24, 24}, {16, 16}, {48, 48}, {12, 12}, {32, 32}, {128, 128}, {200, 200}, {20, 30}};
    ASSERT_FALSE(ours.isNull()) << which;
    EXPECT_EQ(ours.availableSizes(), styles.availableSizes()) << which;
    EXPECT_EQ(ours.availableSizes(QIcon::Disabled), styles.availableSizes(QIcon::Disabled)) << which;
    for (const QSize size : sizes)
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            EXPECT_EQ(ours.actualSize(size, mode), styles.actualSize(size, mode)) << which << " " << size.width();
            for (const QIcon::State state : {QIcon::Off, QIcon::On})
                EXPECT_EQ(ours.pixmap(size, mode, state).toImage(), styles.pixmap(size, mode, state).toImage())
                    << which << " size " << size.width() << "x" << size.height() << " mode " << mode << " state "
                    << state;
            EXPECT_EQ(painted(ours, size, mode), painted(styles, size, mode)) << which << " " << size.width();
        }
}

TEST(StandardIcons, DrawEverySizeModeAndStateAsTheStyleDoes)
{
    QStyle *style = QApplication::style();
    if (!QIcon::themeName().isEmpty())
        GTEST_SKIP() << "an icon theme gives these icons";
    const QStyle::StandardPixmap icons[] = {
        QStyle::SP_FileIcon,          QStyle::SP_FileLinkIcon,           QStyle::SP_FileDialogDetailedView,
        QStyle::SP_TrashIcon,         QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogListView,
        QStyle::SP_FileDialogInfoView, QStyle::SP_DialogSaveButton,      QStyle::SP_BrowserReload,
        QStyle::SP_ToolBarVerticalExtensionButton, QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_FileDialogStart,
    };
    for (const QStyle::StandardPixmap which : icons)
        expectSameIcon(standardIconOnDemand(style, which), style->standardIcon(which), which);
}

TEST(StandardIcons, TheApplicationsStyleGivesThemSo)
{
    if (!QIcon::themeName().isEmpty())
        GTEST_SKIP() << "an icon theme gives these icons";
    const QString name = QApplication::style()->name();
    TOnDemandIconsStyle ours(name);
    std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    // The extension button's picture is mirrored right to left, whichever
    // way the option or, without one, the application says.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QStyleOption option;
        option.direction = direction;
        expectSameIcon(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option),
                       plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option), direction);
        QGuiApplication::setLayoutDirection(direction);
        expectSameIcon(ours.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton),
                       plain->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), direction);
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    // Icons of other pictures are the base style's own.
    EXPECT_EQ(ours.standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage(),
              plain->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32).toImage());
}

TEST(StandardIcons, TheExtensionButtonsIconsAreReadSoUnderAnIconThemeToo)
{
    // The platform names an icon theme under X; the style never takes these
    // icons from one, so they are read as drawn there too, through no image
    // format plugin.
    if (imageFormatPluginLoaded())
        GTEST_SKIP() << "an image format plugin is loaded already";
    const QString theme = QIcon::themeName();
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QString name = QApplication::style()->name();
    TOnDemandIconsStyle ours(name);
    const QStyle::StandardPixmap buttons[] = {QStyle::SP_ToolBarHorizontalExtensionButton,
                                              QStyle::SP_ToolBarVerticalExtensionButton};
    for (const QStyle::StandardPixmap which : buttons)
        EXPECT_FALSE(ours.standardIcon(which).pixmap(16).isNull()) << which;
    EXPECT_FALSE(imageFormatPluginLoaded());
    std::unique_ptr<QStyle> plain(QStyleFactory::create(name));
    for (const QStyle::StandardPixmap which : buttons)
        expectSameIcon(ours.standardIcon(which), plain->standardIcon(which), which);
    QIcon::setThemeName(theme);
}

TEST(StandardIcons, AStyleOfItsOwnGivesItsIcon)
{
    // Not a style whose pictures are known: its own icon, whatever it is.
    class OwnIcons : public QCommonStyle {
    public:
        QIcon standardIcon(StandardPixmap, const QStyleOption *, const QWidget *) const override
        {
            QPixmap red(8, 8);
            red.fill(Qt::red);
            return QIcon(red);
        }
    } style;
    const QIcon icon = standardIconOnDemand(&style, QStyle::SP_FileIcon);
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(8, 8)});
    EXPECT_TRUE(standardIconOnDemand(nullptr, QStyle::SP_FileIcon).isNull());
}

TEST(StandardIcons, TheToolBarsPicturesComeDecodedAsQtReadsThem)
{
    const QByteArray file = QResource(QStringLiteral(":/kvorix/standard-pictures.bin")).uncompressedData();
    const std::vector<TRawPicture> pictures = readRawPictures(file);
    QStringList names;
    for (const TRawPicture &p : pictures) {
        names << p.name;
        EXPECT_EQ(p.image, PngReader(standardPictureFile(p.name)).read()) << p.name.toStdString();
        EXPECT_EQ(findRawPicture(file, QLatin1StringView(p.name.toLatin1())), p.image) << p.name.toStdString();
    }
    for (const char *name : {"file-32", "trash-16", "refresh-24", "toolbar-ext-v-10", "toolbar-ext-h-rtl-16"})
        EXPECT_TRUE(names.contains(QLatin1String(name))) << name;
    EXPECT_TRUE(findRawPicture(file, QLatin1StringView("file-128")).isNull());

    // Anything else read as such a file gives no picture rather than a wrong
    // one; a picture cut off is none either.
    ASSERT_FALSE(pictures.empty());
    const QByteArray last = pictures.back().name.toLatin1();
    for (const QByteArray &broken : {QByteArray("not pictures"), file.left(file.size() - 1), file.left(9)}) {
        EXPECT_TRUE(readRawPictures(broken).empty());
        EXPECT_TRUE(findRawPicture(broken, QLatin1StringView(last)).isNull());
    }
}
