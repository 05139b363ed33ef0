/*
 * Supplies the 16x16 pictures for TRightsPicture values, each made on first request and then
 * served from a static cache. rightsPixmap paints the colour and letter given by markOf, takes the
 * style's directory icon for Parent and leaves None transparent; rightsIcon wraps the result. The
 * cache has no lock and holds QPixmaps, so calls belong on the GUI thread.
 */
#include "RightsIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QStyle>

namespace {

struct Mark {
    QColor colour;
    QString letter;
};

Mark markOf(TRightsPicture picture)
{
    switch (picture) {
    case TRightsPicture::ShownLeaf:
        return {QColor(0x2e, 0x8b, 0x3a), QStringLiteral("✓")};
    case TRightsPicture::HiddenLeaf:
        return {QColor(0xb0, 0xb0, 0xb0), QString()};
    case TRightsPicture::Edit:
        return {QColor(0x1f, 0x5f, 0xbf), QStringLiteral("E")};
    case TRightsPicture::Insert:
        return {QColor(0x0f, 0x8a, 0x8a), QStringLiteral("I")};
    case TRightsPicture::Delete:
        return {QColor(0xc0, 0x30, 0x30), QStringLiteral("D")};
    case TRightsPicture::Restriction:
        return {QColor(0xe0, 0x8a, 0x10), QStringLiteral("F")};
    case TRightsPicture::ReadRestricted:
        return {QColor(0x8a, 0x8a, 0x10), QStringLiteral("✓")};
    case TRightsPicture::RestrictedOnly:
        return {QColor(0xe0, 0x8a, 0x10), QStringLiteral("F")};
    case TRightsPicture::FixedCategory:
        return {QColor(0x6a, 0x4a, 0x9a), QStringLiteral("K")};
    case TRightsPicture::Category:
        return {QColor(0x9a, 0x7a, 0xca), QStringLiteral("K")};
    case TRightsPicture::Report:
        return {QColor(0x5a, 0x7a, 0x9a), QStringLiteral("S")};
    case TRightsPicture::Manager:
        return {QColor(0x3a, 0x3a, 0x6a), QStringLiteral("M")};
    default:
        return {};
    }
}

} // namespace

QPixmap rightsPixmap(TRightsPicture picture)
{
    static QHash<int, QPixmap> cache;
    const int key = int(picture);
    if (cache.contains(key))
        return cache.value(key);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (picture == TRightsPicture::Parent) {
        // This replaces the transparent pixmap; QIcon does not scale up, so the result can be
        // smaller than 16x16.
        pixmap = QApplication::style()->standardIcon(QStyle::SP_DirIcon).pixmap(16, 16);
    } else if (picture != TRightsPicture::None) {
        const Mark mark = markOf(picture);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        if (picture == TRightsPicture::HiddenLeaf) {
            // An outline without a letter differs from the filled marks by shape as well as by
            // colour.
            painter.setPen(QPen(mark.colour, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark.colour);
            painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
            QFont font = painter.font();
            // Sized in pixels, not points, so the letter fits the 14-pixel square at any screen
            // resolution.
            font.setPixelSize(11);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::white);
            painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, mark.letter);
        }
    }
    // The painter ended with its block above, so the pixmap is no longer being painted on when it
    // is copied.
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon rightsIcon(TRightsPicture picture)
{
    return QIcon(rightsPixmap(picture));
}
