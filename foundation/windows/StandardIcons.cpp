#include "StandardIcons.h"

#include "PngReader.h"
#include "RawPictureFile.h"
#include "StandardPictures.h"

#include <QApplication>
#include <QCommonStyle>
#include <QFileInfo>
#include <QResource>
#include <QIconEngine>
#include <QPainter>

#include <cstring>
#include <typeinfo>
#include <vector>

namespace {

// A picture of an icon: its name among the common style's pictures and the
// size it is drawn in.
struct IconPicture {
    QString name;
    QSize size;
};

// The pictures the common style makes a standard icon of, where there is
// more than one to leave unread, with their sizes as Qt ships them (reading
// each picture's header to learn them took a reader per picture). The tests
// hold every icon made of them against the style's own.
std::vector<IconPicture> builtInPictures(QStyle::StandardPixmap which, Qt::LayoutDirection direction)
{
    const char *name = nullptr;
    // A vector: a braced list assigned to an initializer_list would end with its statement.
    std::vector<QSize> sizes = {{16, 16}, {32, 32}, {128, 128}};
    switch (which) {
    case QStyle::SP_FileIcon: name = "file"; break;
    case QStyle::SP_FileLinkIcon: name = "filelink"; break;
    case QStyle::SP_FileDialogDetailedView: name = "viewdetailed"; break;
    case QStyle::SP_FileDialogListView: name = "viewlist"; break;
    case QStyle::SP_FileDialogInfoView: name = "fileinfo"; break;
    case QStyle::SP_FileDialogContentsView: name = "filecontents"; break;
    case QStyle::SP_TrashIcon: name = "trash"; break;
    case QStyle::SP_DialogSaveButton: name = "standardbutton-save"; break;
    case QStyle::SP_BrowserReload:
        name = "refresh";
        sizes = {{24, 24}, {32, 32}};
        break;
    case QStyle::SP_ToolBarVerticalExtensionButton:
        name = "toolbar-ext-v";
        sizes = {{5, 8}, {10, 16}, {20, 32}};
        break;
    case QStyle::SP_ToolBarHorizontalExtensionButton:
        name = direction == Qt::RightToLeft ? "toolbar-ext-h-rtl" : "toolbar-ext-h";
        sizes = {{8, 5}, {16, 10}, {32, 20}};
        break;
    default: return {};
    }
    std::vector<IconPicture> pictures;
    for (const QSize size : sizes) {
        // Named by their width.
        const QString picture = QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(size.width());
        if (!QFileInfo::exists(standardPictureFile(picture)))
            return {};
        pictures.push_back({picture, size});
    }
    return pictures;
}

// A picture of the common style: decoded when the program was built where it
// is one of the small pictures a tool bar draws, else read now.
QImage builtInPicture(const QString &name)
{
    static const QByteArray decoded = QResource(QStringLiteral(":/kvorix/standard-pictures.bin")).uncompressedData();
    const QImage picture = findRawPicture(decoded, QLatin1StringView(name.toLatin1()));
    return picture.isNull() ? PngReader(standardPictureFile(name)).read() : picture;
}

int area(QSize s)
{
    return s.width() * s.height();
}

// Holds the icon's pictures by name and hands each request to an icon of
// the pictures read so far. The picture a size needs is the one the style's
// icon would take: the smallest at least as large, else the largest. The
// pictures read always include that one, so the icon of them takes it too,
// and scales and greys it as the style's icon does.
class OnDemandIconEngine : public QIconEngine {
public:
    explicit OnDemandIconEngine(std::vector<IconPicture> pictures) : m_pictures(std::move(pictures)), m_read(m_pictures.size()) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = m_pictures[bestFor(size)].size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return iconFor(size).pixmap(size, 1.0, mode, state);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        if (!(scale > 1.0))
            return pixmap(size, mode, state);
        return iconFor(size).pixmap(size / scale, scale, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        QList<QSize> sizes;
        if (mode == QIcon::Normal && state == QIcon::Off)
            for (const IconPicture &p : m_pictures)
                sizes << p.size;
        return sizes;
    }

    bool isNull() override { return m_pictures.empty(); }
    QIconEngine *clone() const override { return new OnDemandIconEngine(*this); }

private:
    size_t bestFor(QSize size) const
    {
        const int wanted = area(size);
        size_t best = 0;
        for (size_t i = 1; i < m_pictures.size(); ++i) {
            const int a = area(m_pictures[i].size), b = area(m_pictures[best].size);
            if ((std::min(a, b) >= wanted) ? a < b : a > b)
                best = i;
        }
        return best;
    }

    const QIcon &iconFor(QSize size)
    {
        const size_t best = bestFor(size);
        if (!m_read[best]) {
            const QImage picture = builtInPicture(m_pictures[best].name);
            if (!picture.isNull())
                m_icon.addPixmap(QPixmap::fromImage(picture));
            m_read[best] = true;
        }
        return m_icon;
    }

    std::vector<IconPicture> m_pictures;
    std::vector<bool> m_read;
    QIcon m_icon;
};

// Whether the style makes the icon of the common style's pictures: Qt's own
// common and Fusion styles do unless an icon theme gives it. The type itself,
// not its meta-object: a style derived without a meta-object of its own shows
// its base's class name and may give icons of its own. The tool bar's
// extension buttons are never looked up in a theme: their pictures are the
// style's under any theme (under X, where the platform names a theme, the
// style's icon would read them through every image format plugin).
bool drawsBuiltInPictures(const QStyle *style, QStyle::StandardPixmap which)
{
    const char *type = typeid(*style).name();
    if (std::strcmp(type, typeid(QCommonStyle).name()) != 0 && std::strcmp(type, "12QFusionStyle") != 0)
        return false;
    if (which == QStyle::SP_ToolBarHorizontalExtensionButton || which == QStyle::SP_ToolBarVerticalExtensionButton)
        return true;
    return !QGuiApplication::desktopSettingsAware() || QIcon::themeName().isEmpty();
}

// The icon of pictures read as drawn where the style's would be of the same
// pictures, else none.
QIcon iconOnDemand(const QStyle *style, QStyle::StandardPixmap which, const QStyleOption *option)
{
    if (!drawsBuiltInPictures(style, which))
        return {};
    std::vector<IconPicture> pictures =
        builtInPictures(which, option ? option->direction : QGuiApplication::layoutDirection());
    if (pictures.empty())
        return {};
    return QIcon(new OnDemandIconEngine(std::move(pictures)));
}

} // namespace

QIcon TOnDemandIconsStyle::standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const
{
    QIcon icon = iconOnDemand(baseStyle(), which, option);
    return icon.isNull() ? QProxyStyle::standardIcon(which, option, widget) : icon;
}

QIcon standardIconOnDemand(const QStyle *style, QStyle::StandardPixmap which)
{
    if (!style)
        return {};
    QIcon icon = iconOnDemand(style, which, nullptr);
    return icon.isNull() ? style->standardIcon(which) : icon;
}

void readStandardIconsOnDemand()
{
    if (qobject_cast<TOnDemandIconsStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new TOnDemandIconsStyle(QApplication::style()->name()));
}
