/*
 * Checks the desktop helpers: the nested wait cursor, centring and placing of windows, text
 * measures, system names and folders, colours and version values. Placement is compared with fixed
 * numbers, while fonts, names and palette colours are compared with what Qt or the system reports
 * at run time, so those tests do not depend on one machine's settings. The wait cursor, the
 * environment variable and the application version belong to the whole process, so the tests that
 * change them clear them again at the end.
 */
#include "GSysUtil.h"
#include "TGException.h"
#include "WindowPlacement.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSysInfo>
#include <QFileInfo>
#include <QTemporaryDir>
#include <pwd.h>
#include <unistd.h>

// True marks the outermost enter or leave, the moments when the cursor really has to change. If a
// surplus leave took the depth to -1, the next enter would only reach 0 and the hourglass would be
// missed.
TEST(WaitCursor, NestingCounterNeverGoesBelowZero)
{
    TWaitCursorNesting n;
    EXPECT_TRUE(n.enter());
    EXPECT_FALSE(n.enter());
    EXPECT_FALSE(n.leave());
    EXPECT_TRUE(n.leave());
    EXPECT_FALSE(n.leave());
    EXPECT_EQ(n.depth(), 0);
    EXPECT_TRUE(n.enter());
}

TEST(WaitCursor, TheHourglassStaysUntilTheOutermostEnd)
{
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    beginWaitCursor();
    beginWaitCursor();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    endWaitCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    endWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // One end too many is ignored, so the begin below shows the hourglass again.
    endWaitCursor();
    EXPECT_EQ(waitCursorDepth(), 0);
    beginWaitCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    endWaitCursor();
}

TEST(Centring, OnTheScreenAThirdDown)
{
    // Half of the free width and a third of the free height: (1024 - 401) / 2 = 311 and (768 -
    // 300) / 3 = 156.
    EXPECT_EQ(centeredOnScreen(QSize(1024, 768), QSize(401, 300)), QPoint(311, 156));
    // Larger than the screen: negative, truncated towards zero.
    EXPECT_EQ(centeredOnScreen(QSize(800, 600), QSize(1001, 700)), QPoint(-100, -33));
}

TEST(Centring, OverAControlKeptOnTheScreen)
{
    const QSize screen(1024, 768);
    // Each half is truncated by itself: 100 + 400 / 2 - 201 / 2 = 200, not 199. Raising to 0 comes
    // before lowering to the screen edge, so a form wider than the screen goes from -1000 to 0 and
    // then to 1024 - 2000 = -976.
    struct Case {
        QRect control;
        QSize form;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 400, 300), QSize(201, 101), QPoint(200, 200)},
        {QRect(0, 0, 100, 100), QSize(400, 300), QPoint(0, 0)},          // raised to 0
        {QRect(900, 700, 100, 60), QSize(400, 300), QPoint(624, 468)},   // lowered to the screen edge
        {QRect(-50, -50, 100, 100), QSize(2000, 1000), QPoint(-976, -232)}, // larger than the screen
    };
    for (const Case &c : cases)
        EXPECT_EQ(centeredOverControl(c.control, c.form, screen), c.expected);
}

TEST(TextMetrics, FollowTheWindowsFont)
{
    QLineEdit w;
    const QFontMetrics m(w.font());
    EXPECT_EQ(getTextWidth(&w, QStringLiteral("Kvorix")), m.horizontalAdvance(QStringLiteral("Kvorix")));
    // The width of a number of characters is reckoned in letters O, not in an average width.
    EXPECT_EQ(getCharsWidth(&w, 3), m.horizontalAdvance(QStringLiteral("OOO")));
    EXPECT_EQ(getTextHeight(&w, 4), 4 * m.height());
}

TEST(Names, UserAndComputerFromTheSystem)
{
    const passwd *entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(getWindowsUserName(), QString::fromLocal8Bit(entry->pw_name));
    const QString host = QSysInfo::machineHostName();
    // A host name of 50 characters or more gives an empty string, not a shortened name.
    EXPECT_EQ(getWindowsComputerName(), host.size() < 50 ? host : QString());
}

TEST(SpecialFolders, UnknownCodeRaisesWithThePrefix)
{
    try {
        // The message shows the code in decimal: 0x7777 is 30583.
        getSpecialFolderPath(0x7777, false);
        FAIL();
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při zjišťování umístění adresáře typu: 30583!\r")))
            << e.message().toStdString();
        EXPECT_GT(e.message().size(), 50);
    }
    EXPECT_FALSE(getSpecialFolderPath(CSIDL_COMMON_APPDATA, false).isEmpty());
    QTemporaryDir home;
    // Points the data folder into a temporary directory, where neither data nor share exists yet,
    // so the call with true has to create both levels.
    qputenv("XDG_DATA_HOME", (home.path() + "/data/share").toUtf8());
    const QString created = getSpecialFolderPath(CSIDL_COMMON_APPDATA, true);
    EXPECT_EQ(created, home.path() + "/data/share");
    EXPECT_TRUE(QFileInfo(created).isDir());
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(getTempDirectory().endsWith('/'));
}

TEST(Colors, SystemColoursResolveThroughThePalette)
{
    EXPECT_EQ(colorToRGBValue(0x00FF00), 0x00FF00u);
    const QColor text = QGuiApplication::palette().color(QPalette::Active, QPalette::Text);
    const TColor windowText = 0xFF000008;
    // A TColor keeps red in its lowest byte and blue in the third, the reverse of the usual RGB
    // notation; 0xFFFF00 below is therefore blue with green.
    const TColor expected = TColor(text.red()) | TColor(text.green()) << 8 | TColor(text.blue()) << 16;
    EXPECT_EQ(colorToRGBValue(windowText), expected);
    // Black has index 0; a palette with another text colour must give the same index as its
    // resolved value, which may be -1.
    EXPECT_EQ(getStandardColorIndex(windowText), expected == 0 ? 0 : getStandardColorIndex(expected));
    EXPECT_EQ(getStandardColorIndex(0xFFFF00), 14);
    EXPECT_EQ(getStandardColorIndex(0x123456), -1);
}

TEST(Colors, ComboItemShowsTheSwatchAndRefusesOtherControls)
{
    QImage image(120, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::black);
    QComboBox combo;
    drawColorsComboBoxItem(&combo, painter, 9, QRect(0, 0, 120, 20), QStyle::State_None);
    QLineEdit edit;
    EXPECT_THROW(drawColorsComboBoxItem(&edit, painter, 9, QRect(0, 0, 120, 20), QStyle::State_None), TGException);
    painter.end();
    EXPECT_EQ(image.pixelColor(15, 10), QColor(Qt::red)); // index 9 is red (0x0000FF)
    // The swatch leaves a margin, so the pixel next to the left edge keeps the background.
    EXPECT_EQ(image.pixelColor(1, 10), QColor(Qt::white));
}

TEST(VersionInfo, FromTheApplicationsVersion)
{
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("FileVersion")), QString());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("FileVersion")), QStringLiteral("1.2.3"));
    // Keys are matched without regard to case.
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("productversion")), QStringLiteral("1.2.3"));
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("CompanyName")), QStringLiteral("Torven"));
    // This is the name of the running test program, so renaming that target means changing the
    // text here.
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("OriginalFilename")), QStringLiteral("foundation_windows_tests"));
    EXPECT_EQ(getVersionInfoValue(QStringLiteral("Nothing")), QString());
    // Cleared so that the first check also holds when the tests are repeated in one process.
    QCoreApplication::setApplicationVersion(QString());
}

TEST(WindowPlacement, AWindowIsBroughtWholeIntoItsAreaMovedTheLeast)
{
    // The area reaches to x = 900 and y = 650, so a window of 400 by 300 sticking out there comes
    // back to 900 - 400 = 500 and 650 - 300 = 350. The two axes are handled independently: a
    // window that is only too wide keeps its y and height.
    const QRect area(100, 50, 800, 600);
    struct Case {
        const char *what;
        QRect wanted, placed;
    } cases[] = {
        {"inside stays", QRect(200, 100, 300, 200), QRect(200, 100, 300, 200)},
        {"out on the right and bottom comes back", QRect(700, 500, 400, 300), QRect(500, 350, 400, 300)},
        {"above and left of the area", QRect(-500, -20, 300, 200), QRect(100, 50, 300, 200)},
        {"larger than the area is cut to it", QRect(300, 300, 1200, 900), QRect(100, 50, 800, 600)},
        {"wider only", QRect(150, 60, 1000, 100), QRect(100, 60, 800, 100)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(placedWithin(c.wanted, area), c.placed) << c.what;
    EXPECT_EQ(placedWithin(QRect(5, 5, 10, 10), QRect()), QRect(5, 5, 10, 10)) << "no area, no change";
}
