// Application settings in their three scopes and the processed firm.
#include "AnsiCodePage.h"
#include "ApplicationSettings.h"
#include "DbTestDatabase.h"
#include "PictureImages.h"
#include "PublicVariables.h"
#include "QorProcessedFirm.h"
#include "QorProcessedFirmForm.h"
#include "SystemTableNames.h"
#include "TAbstractDataModule.h"
#include "TGConfigurationContainer.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Prepares the two system tables in which the settings and the firm are stored, one application
// row, and the application ID that the data module code holds statically.
class SettingsTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns from that function alone. Without
        // this check the lines below would use a connection that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_BVAR);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    }
};

TEST_P(SettingsTest, BooleansComeFromTheirScopeOrTheirDefault)
{
    // The local settings file in a data folder of this test alone: the other
    // backend's run of this test, and other builds, may run at the same time.
    QTemporaryDir dataHome;
    ASSERT_TRUE(dataHome.isValid());
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    // qgetenv gives an empty array both for an unset and for an empty variable, so this flag is
    // needed to put the right state back.
    const bool hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    // Runs however the test is left, also after a failed assertion or an exception, and before
    // dataHome removes its directory, because it is declared later.
    const auto restoreDataHome = qScopeGuard([&] {
        if (hadDataHome)
            qputenv("XDG_DATA_HOME", savedDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    });
    // Worked out after the variable is set, since QStandardPaths reads XDG_DATA_HOME at the time
    // of the call.
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/KVORIX");

    TKvorixApplicationSettings settings;
    // Nothing is stored in any scope yet, so the three values read below are the defaults: true
    // for item 1, false for items 2 and 3.
    settings.loadLocalSettings();
    settings.loadGlobalSettings(conn.get(), QStringLiteral("KVORIX"));
    EXPECT_TRUE(settings.getBoolean(1)) << "a user setting before the login reads its default";
    EXPECT_FALSE(settings.getBoolean(2));
    EXPECT_FALSE(settings.getBoolean(3));
    EXPECT_EQ(settings.getContainerOfScope(7), settings.globalSettings());
    EXPECT_EQ(settings.getContainerOfScope(assLocal), settings.localSettings());
    // Written as a try block to compare the message too; ADD_FAILURE covers the case that nothing
    // is thrown.
    try {
        settings.getBoolean(12);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba v nastavení položky s indexem 12 v metodě getBoolean!"));
    }

    // One user's own value; the global variable; a local file of this computer.
    TGConfigurationContainer novak, other;
    // The value false is the opposite of the default that item 1 gave above, so reading the
    // default by mistake would show.
    novak.setContext(QStringLiteral("UserApplicationSettings"), true)
        ->currentSetBoolean(QStringLiteral("PotvrzovatPresunMeziSeznamy"), false, true);
    TGConfigurationContainer global;
    global.currentSetBoolean(QStringLiteral("pouzivat2KodyIDMedia"), true, true);
    StorePublicBlobContainer(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("GlobalApplicationSettings"), global,
                             QString());
    QDir().mkpath(folder);
    TGConfigurationContainer local;
    local.currentSetBoolean(QStringLiteral("povolitZamestnanciViceIDMedii"), true, true);
    // On Linux this link leads to the running test program. The local file bears its base name: a
    // program called tests would have KVORIX/tests.CFG in the data folder.
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    local.saveToFile(folder + QLatin1Char('/') + QFileInfo(program).completeBaseName() + QStringLiteral(".CFG"));

    settings.attachUserSettings(novak);
    // Both scopes were loaded before the values were stored, so they have to be loaded again to
    // see them.
    settings.loadGlobalSettings(conn.get(), QStringLiteral("KVORIX"));
    settings.loadLocalSettings();
    EXPECT_FALSE(settings.getBoolean(1));
    EXPECT_TRUE(settings.getBoolean(3));
    EXPECT_TRUE(settings.localSettings()->currentGetBoolean(QStringLiteral("povolitZamestnanciViceIDMedii")));
    // This user has no value of its own. Item 1 returning to true shows that nothing of the
    // previous user is carried over.
    settings.attachUserSettings(other);
    EXPECT_TRUE(settings.getBoolean(1));

}

TEST_P(SettingsTest, ProcessedFirmIsStoredAsOneBlobVariable)
{
    TProcessedFirm firm;
    // No variable exists yet; loading then gives an empty firm and no error.
    firm.loadFromDatabase(conn.get(), QStringLiteral("KVORIX"));
    EXPECT_TRUE(firm.nazev1.isEmpty());
    EXPECT_FALSE(firm.logo.hasGraphic());

    firm.nazev1 = QStringLiteral("Výroba s.r.o.");
    firm.ico = QStringLiteral("12345678");
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    firm.logo = pictureFromImage(image, "PNG");
    firm.storeToDatabase(conn.get(), QStringLiteral("KVORIX"));

    TGConfigurationContainer stored;
    LoadPublicBlobContainer(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("ProcessedFirm"), stored);
    EXPECT_EQ(stored.currentFindElement(QStringLiteral("nazev2")), nullptr) << "an empty text is left out";
    // The picture is kept as binary data in the same container as the texts, so one blob variable
    // holds the whole firm.
    EXPECT_TRUE(stored.currentFindElement(QStringLiteral("Logo_picture"))->isBinaryObject());

    TProcessedFirm again;
    again.loadFromDatabase(conn.get(), QStringLiteral("KVORIX"));
    EXPECT_EQ(again.nazev1, QStringLiteral("Výroba s.r.o."));
    EXPECT_TRUE(again.nazev2.isEmpty());
    EXPECT_EQ(again.logo.kind, QByteArray("PNG"));
    EXPECT_EQ(pictureImage(again.logo).size(), QSize(20, 10));

    // The older form keeps the logo in a String; storing writes a BinaryObject.
    const TGPicture bitmap = pictureFromImage(image, "BMP");
    TGConfigurationContainer old;
    old.currentSetString(QStringLiteral("nazev1"), QStringLiteral("Stará"), true);
    // Builds the older form: the three letters of the format name directly followed by the bytes
    // of the image, all turned into characters by fromAnsi. Loading has to split the kind off the
    // front again.
    old.currentSetString(QStringLiteral("Logo_picture"), fromAnsi(QByteArray("BMP") + bitmap.data), true);
    again.loadFromContainer(old);
    // The firm held a PNG logo until now, so BMP proves that the logo was replaced.
    EXPECT_EQ(again.logo.kind, QByteArray("BMP"));
    TGConfigurationContainer rewritten;
    again.storeToContainer(rewritten);
    EXPECT_TRUE(rewritten.currentFindElement(QStringLiteral("Logo_picture"))->isBinaryObject());

    // A variable that does not read leaves an empty firm, without an error.
    conn->execute(QStringLiteral("update SYS_BVAR set Val = ?"), {QByteArray("not a container")});
    // The firm still holds the name from the older container. An empty name afterwards shows that
    // a failed load clears the object and does not leave the old values.
    again.loadFromDatabase(conn.get(), QStringLiteral("KVORIX"));
    EXPECT_TRUE(again.nazev1.isEmpty());
}

// Needs no database: the form works on a firm in memory and writes to it on OK. The first form is
// cancelled after changes, the second is confirmed.
TEST(ProcessedFirmForm, ChangesReachTheFirmOnlyOnOK)
{
    TProcessedFirm firm;
    firm.nazev1 = QStringLiteral("Původní");
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    firm.logo = pictureFromImage(image, "PNG");
    const QByteArray logo = firm.logo.data;

    QTemporaryDir dir;
    const QString newLogo = dir.filePath(QStringLiteral("logo.png"));
    QImage(40, 20, QImage::Format_RGB32).save(newLogo);
    {
        TProcessedFirmForm form(nullptr, firm);
        // Stands in for the file dialog, so the loading runs without a user.
        form.choosePictureFile = [&] { return newLogo; };
        form.EditNazevFirmy1->setText(QStringLiteral("Nová"));
        form.A_LoadLogoExecute();
        // The form shows the new 40 by 20 picture while the firm keeps its own of 20 by 10; the
        // two must stay apart until OK.
        EXPECT_EQ(pictureImage(form.picture()).size(), QSize(40, 20));
        form.A_CancelExecute();
    }
    EXPECT_EQ(firm.nazev1, QStringLiteral("Původní"));
    EXPECT_EQ(firm.logo.data, logo);

    TProcessedFirmForm form(nullptr, firm);
    form.EditNazevFirmy2->setText(QStringLiteral("Druhý řádek"));
    form.A_ClearLogoExecute();
    const QString notAPicture = dir.filePath(QStringLiteral("x.png"));
    // The temporary QFile closes at the end of the statement and leaves an empty file, which
    // exists but holds no image.
    QFile(notAPicture).open(QIODevice::WriteOnly);
    form.choosePictureFile = [&] { return notAPicture; };
    EXPECT_THROW(form.A_LoadLogoExecute(), TGException);
    form.A_OKExecute();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(firm.nazev2, QStringLiteral("Druhý řádek"));
    // The logo was cleared before the failed load, so this also shows that the failure brought no
    // picture into the form.
    EXPECT_FALSE(firm.logo.hasGraphic());
}

INSTANTIATE_TEST_SUITE_P(Backends, SettingsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
