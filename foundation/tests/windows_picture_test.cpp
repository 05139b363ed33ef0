// Pictures stored in the configuration container.
#include "PictureImages.h"

#include "AnsiCodePage.h"

#include <gtest/gtest.h>

namespace {

// Turns a throwing call into its message, so that a call that fails to throw shows up as a text
// mismatch against the marker. Exceptions other than TGException pass through and fail the test.
QString messageOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const TGException &e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

// Width and height differ, so the size checks would also notice swapped dimensions.
QImage sample()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

} // namespace

TEST(ContainerPicture, RoundTripsEveryWritableKindWithItsTag)
{
    for (const char *kind : {"PNG", "BMP", "JPG"}) {
        TGConfigurationContainer c;
        const TGPicture picture = pictureFromImage(sample(), kind);
        ASSERT_TRUE(picture.hasGraphic()) << kind;
        currentSetPictureAsBinaryObject(c, "Logo", picture, true);
        // The stored bytes open with the three-letter kind itself, and reading back relies on that
        // tag to choose the format.
        EXPECT_TRUE(c.currentGetBinaryObject("Logo").startsWith(kind));
        const TGPicture back = currentGetBinaryObjectAsPicture(c, "Logo");
        EXPECT_EQ(back.kind, kind);
        // Only the size is compared, because JPG is lossy and its pixels need not survive the
        // round trip.
        EXPECT_EQ(pictureImage(back).size(), QSize(4, 3));
    }
}

TEST(ContainerPicture, NoGraphicIsAnEmptyObject)
{
    TGConfigurationContainer c;
    currentSetPictureAsBinaryObject(c, "Logo", TGPicture{}, true);
    EXPECT_TRUE(c.currentGetBinaryObject("Logo").isEmpty());
    EXPECT_FALSE(currentGetBinaryObjectAsPicture(c, "Logo").hasGraphic());
}

TEST(ContainerPicture, DamagedOrForeignContentIsRefused)
{
    TGConfigurationContainer c;
    // Three stages of refusal: "PN" is shorter than a tag, "TIF" is a whole tag of an unsupported
    // kind, and "PNG" passes the tag check but fails in decoding, hence its different message.
    c.currentSetBinaryObject("short", QByteArray("PN"), true);
    c.currentSetBinaryObject("foreign", QByteArray("TIFxxxx"), true);
    c.currentSetBinaryObject("broken", QByteArray("PNGnot a png"), true);
    EXPECT_EQ(messageOf([&] { currentGetBinaryObjectAsPicture(c, "short"); }),
              "Chyba v metodě TGConfigurationContainer.currentGetBinaryObjectAsPicture ! Prvek: \"short\" neobsahuje "
              "obrázek!");
    EXPECT_EQ(messageOf([&] { currentGetBinaryObjectAsPicture(c, "foreign"); }),
              "Chyba v metodě TGConfigurationContainer.currentGetBinaryObjectAsPicture ! Prvek: \"foreign\" neobsahuje "
              "obrázek!");
    EXPECT_EQ(messageOf([&] { currentGetBinaryObjectAsPicture(c, "broken"); }),
              "Chyba v metodě TGConfigurationContainer.currentGetBinaryObjectAsPicture ! Chyba při načítání obrázku z "
              "prvku: \"broken\"!");
    // Writing checks the kind too, so an unsupported picture is refused before it can be stored.
    EXPECT_EQ(messageOf([&] { currentSetPictureAsBinaryObject(c, "x", TGPicture{"TIF", "x"}, true); }),
              "Chyba v metodě TGConfigurationContainer.currentSetPictureAsBinaryObject ! Tento typ obrázku není "
              "podporován!");
}

TEST(ContainerPicture, OlderStringFormKnowsNoPng)
{
    TGConfigurationContainer c;
    const TGPicture bmp = pictureFromImage(sample(), "BMP");
    // Here tag and data are joined as bytes and then turned into text through the ANSI code page.
    c.currentSetString("old", fromAnsi(bmp.kind + bmp.data), true);
    EXPECT_EQ(pictureImage(currentGetPictureAsString(c, "old")).size(), QSize(4, 3));
    const TGPicture png = pictureFromImage(sample(), "PNG");
    c.currentSetString("png", fromAnsi(png.kind + png.data), true);
    EXPECT_THROW(currentGetPictureAsString(c, "png"), TGContainerException);
}
