// The fingerprint module's packets against the simulated module: requests on
// the wire, statuses, the bounded repetitions, data and end bytes, images.

#include "TFingerprintModule.h"
#include "TTarnikCommands.h"
#include "TarnikTestSupport.h"

#include <gtest/gtest.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Puts one terminal at address 2 and one fingerprint module at address 1 on the same simulated
// line. Member order matters: members are built top down and destroyed bottom up, so the wire,
// clock and info exist before the link that takes them and outlive it, and the link outlives the
// two objects built on it.
struct ModuleFixture {
    ModuleFixture()
    {
        info.typeIndex = 4;
        info.address = 2;
        wire.line.addTerminal(simTerminal(2, 4, QStringLiteral("02.20")));
        SimFingerModule module;
        module.address = 1;
        wire.line.addModule(module);
        link.attach(std::make_unique<SimChannel>(wire), CommTcp);
        link.OpenLine();
    }
    // Looks the module up by address 1, so it finds the module only as long as a test has not
    // moved it elsewhere.
    void change(const std::function<void(SimFingerModule &)> &what) { wire.line.changeModule(1, what); }

    SimWire wire;
    CountingClock clock;
    TTerminalInfo info;
    TTarnikLink link {info, QStringLiteral("T1"), clock};
    TTarnikCommands commands {link};
    TFingerprintModule module {link};
};

TEST(TarnikFingerModule, ParametersAndTheRequestOnTheWire)
{
    ModuleFixture f;
    // The comparison below covers the whole buffer, so bytes from opening the line must be gone
    // first.
    f.wire.written.clear();
    f.module.WriteModuleParameter(0x84, 0x31);
    // The byte before the closing 0A is the low byte of the sum of those in front of it: 41 + 01 +
    // 01 + 31 + 84 = F8 in hex. The module address 1, the value 0x31 and the parameter 0x84 can be
    // seen in the frame; fromHex skips the space.
    EXPECT_EQ(f.wire.written, QByteArray::fromHex("410100010000000031000000 84F80A"));
    f.module.WriteModuleParameter(0x84, 0x30);
    EXPECT_EQ(f.module.ReadModuleParameter(0x84), 0x30u);

    f.change([](SimFingerModule &m) { m.corruptNextChecksum = true; });
    EXPECT_EQ(failureOf([&] { f.module.ReadModuleParameter(0x84); }),
              QStringLiteral("Chyba při čtení sytémového parametru čtecí hlavy v terminálu!\rChybný kontrolní součet "
                             "přijaté odpověďi!"));
    f.change([](SimFingerModule &m) { m.nextStatus = 0x60; });
    EXPECT_EQ(failureOf([&] { f.module.WriteModuleParameter(0x84, 0x31); }),
              QStringLiteral("Chyba při zápisu sytémového parametru čtecí hlavy v terminálu!\rPřijatý kód chyby: 0x60"));
    // With the module moved to address 9 nobody answers at address 1, and the read has to end with
    // a timeout text instead of waiting on.
    f.wire.line.changeModule(1, [](SimFingerModule &m) { m.address = 9; });
    EXPECT_EQ(failureOf([&] { f.module.ReadModuleParameter(0x84); }),
              QStringLiteral("Chyba při čtení sytémového parametru čtecí hlavy v terminálu!\rVypršel timeout při čekání "
                             "na odpověď!"));
}

TEST(TarnikFingerModule, TemplatesStoredReadAndCounted)
{
    ModuleFixture f;
    const QByteArray tpl(384, '\x11');
    f.change([](SimFingerModule &m) { m.tryAgain = 2; });
    f.module.AddTemplate(7, tpl);
    EXPECT_EQ(f.wire.line.module(1).templateUploads, 3) << "two repetitions, then stored";
    EXPECT_EQ(f.module.ReadTemplate(7), tpl);
    EXPECT_EQ(f.module.CountTemplates(), 1u);
    // With another status the count comes alone, and is no failure.
    for (const quint8 status : {0x62, 0x69}) {
        f.change([status](SimFingerModule &m) { m.nextStatus = status; });
        // The inner check looks at the returned count while the outer one demands an empty text,
        // meaning that nothing was thrown.
        EXPECT_EQ(failureOf([&] { EXPECT_EQ(f.module.CountTemplates(), 1u); }), QString()) << status;
    }
    // This test never wrote the parameter, so 0x31 is what the simulated module starts with; the
    // read also shows that the forced status is used up.
    EXPECT_EQ(f.module.ReadModuleParameter(0x84), 0x31u);
    EXPECT_EQ(failureOf([&] { f.module.ReadTemplate(8); }),
              QStringLiteral("Chyba při čtení biometrické šablony z terminálu!\rŠablona s číslem 8 nebyla v terminálu "
                             "nalezena!"));
    // A second template under number 7 is accepted without complaint; the duplicate comes to light
    // when number 7 is read.
    f.module.AddTemplate(7, tpl);
    EXPECT_EQ(failureOf([&] { f.module.ReadTemplate(7); }),
              QStringLiteral("Chyba při čtení biometrické šablony z terminálu!\rV terminálu bylo nalezeno více šablon s "
                             "číslem 7 !"));

    // A module that keeps asking for a repetition is not asked for ever.
    f.change([](SimFingerModule &m) {
        // 1000 lies far above the driver's limit, and the upload counter restarts from 0 because
        // the earlier uploads of this test are still in it.
        m.tryAgain = 1000;
        m.templateUploads = 0;
    });
    EXPECT_EQ(failureOf([&] { f.module.AddTemplate(9, tpl); }),
              QStringLiteral("Chyba při přidávání biometrické šablony do terminálu!\rPřijatý kód chyby: 0x6B"));
    // The first upload is not a repetition, hence the one on top of maxTryAgain.
    EXPECT_EQ(f.wire.line.module(1).templateUploads, TFingerprintModule::maxTryAgain + 1);

    // Deleting releases the terminal; the next command selects it again.
    f.module.DeleteAllTemplates();
    EXPECT_EQ(f.module.CountTemplates(), 0u);
    // Checked after CountTemplates on purpose: a module command leaves the terminal unselected, so
    // the selection seen at the end comes from ReadCounter.
    EXPECT_FALSE(f.link.selected());
    EXPECT_EQ(f.clock.sleeps.back(), 100);
    f.commands.ReadCounter(1);
    EXPECT_EQ(f.wire.line.selections().last(), QStringLiteral("&ML_02"));
}

TEST(TarnikFingerModule, ScansAndTheirBounds)
{
    ModuleFixture f;
    int quality = 0;
    EXPECT_EQ(f.module.ScanTemplate(quality), QByteArray(384, '\x5A'));
    EXPECT_EQ(quality, 80);
    f.change([](SimFingerModule &m) { m.endByte = 0x0D; });
    EXPECT_EQ(failureOf([&] { f.module.ScanTemplate(quality); }),
              QStringLiteral("Chyba při skenování biometrické šablony z terminálu!\rPřijat chybný ukončovací znak!"));
    // Drops whatever the failed scan left unread, which would otherwise be taken for the start of
    // the next reply.
    f.link.purgeInput();

    // A 3 x 2 image: bits 1, 0, 1 / 0, 1, 1.
    QByteArray image(28, '\0');
    // Width stands at offset 0 and height at offset 4 of the 28 byte header. The pixels follow row
    // by row from the lowest bit up: light(x, y) is bit y * 3 + x, so light(2, 1) is bit 5 of
    // 110101, which is 1, and light(0, 1) is bit 3, which is 0.
    image[0] = 3;
    image[4] = 2;
    image.append(char(0b110101));
    f.change([&](SimFingerModule &m) {
        // The wrong end byte set above stays in the module until it is changed back.
        m.endByte = 0x0A;
        m.image = image;
    });
    const FingerImageRecord record = f.module.ScanImage();
    ASSERT_TRUE(record.complete());
    EXPECT_TRUE(record.light(0, 0));
    EXPECT_FALSE(record.light(1, 0));
    EXPECT_FALSE(record.light(0, 1));
    EXPECT_TRUE(record.light(2, 1));

    // The size the module announces is not trusted.
    QByteArray huge(28, '\0');
    // 100 x 100 pixels at one bit each would need 1250 bytes after the header, and none follow
    // here.
    huge[0] = 100;
    huge[4] = 100;
    f.change([&](SimFingerModule &m) { m.image = huge; });
    EXPECT_EQ(failureOf([&] { f.module.ScanImage(); }),
              QStringLiteral("Chyba při skenování obrázku otisku prtsu!\rPřijatý obrázek otisku má chybné rozměry 100 x "
                             "100!"));
    // Here the announced length itself is refused, before the dimensions matter, so the text
    // differs from the one above.
    f.change([&](SimFingerModule &m) { m.image = QByteArray(200000, '\0'); });
    EXPECT_TRUE(failureOf([&] { f.module.ScanImage(); })
                    .startsWith(QStringLiteral("Chyba při skenování obrázku otisku prtsu!\rOhlášená velikost obrázku "
                                               "otisku (200000 B) je mimo povolený rozsah")));
}

} // namespace
