// The Orvel parameter dialog offscreen: pages by type and right, "&OK" with a
// value it cannot read, and maintenance operations from the dialog against the
// terminal simulator.

#include "CapturedMessages.h"
#include "OrvelSimulator.h"
#include "TGConfigurationContainer.h"
#include "TLinkLabel.h"
#include "TMainWindow.h"
#include "WindowTestApplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::orvel;
using kvorix::testkit::CapturedMessages;
using kvorix::testkit::OrvelFaults;
using kvorix::testkit::OrvelSimulator;
namespace O = OrvelKey;

namespace {

// Builds the parameter dialog from serialised terminal settings and a parameter text, then drives
// its widgets and click handlers directly and checks tabs, messages and resulting text. The
// maintenance tests add a simulator on a loopback port and compare the requests it received, in
// order, with the bytes each command should produce. Prompts and reports go to a CapturedMessages
// object, whose answer must be set before the click that asks. A maintenance link takes its
// operation from the click handler, and for the reset the mouse-down handler must run first
// because it supplies the modifier keys.
struct Dialog {
    // Members are initialised in declaration order: settings is built from the data pointer of
    // bytes, and window from settings, so these three must keep their order.
    QByteArray bytes;
    EditorTerminalSettings settings;
    TMainWindow window;
    // With the defaults a test gets a terminal with no parameters, no CTCode and port 0, which is
    // enough where nothing is sent; maintenance tests pass the simulator's port.
    Dialog(const QString &type, bool service, const QString &params = {}, const QString &ctCode = {}, int port = 0)
        : bytes(settingsOf(type, service, ctCode, port)),
          settings(bytes.constData(), static_cast<std::int32_t>(bytes.size())), window(nullptr, params, settings)
    {
    }
    // Static because the constructor calls it in the initialiser list, before any member exists.
    // The settings take a byte block, so the values go through a container and its serialised
    // form.
    static QByteArray settingsOf(const QString &type, bool service, const QString &ctCode, int port)
    {
        TGConfigurationContainer c;
        c.setString(QStringLiteral("ID"), QStringLiteral("RJ1"), true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
        c.setString(QStringLiteral("Type"), type, true);
        c.setString(QStringLiteral("CTCode"), ctCode, true);
        c.setString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"), true);
        c.setInteger(QStringLiteral("Port"), port, true);
        c.setBoolean(QStringLiteral("ServiceCommands"), service, true);
        return c.saveToByteArray();
    }
    // Asks about the tab and not about the page widget, so it works on a dialog that was never
    // shown. A page that is not in the tab widget has index -1 and counts as not shown.
    bool tabShown(QWidget *page) const { return window.PageControl->isTabVisible(window.PageControl->indexOf(page)); }
};

TEST(OrvelDialog, PagesFollowTheTypeTheFlagsAndTheServiceRight)
{
    // Each row changes what decides the pages. "Use conditional events=true" opens its page for
    // ORVEL_T but not for ORVEL_RJ or DT, and an ORVEL_RJ with a CTCode loses the times page while
    // keeping door, maintenance and allocation. DT shares the door page with the control unit but
    // not its basic page.
    struct Case {
        const char *type;
        const char *ctCode;
        bool service;
        const char *params;
        bool controlUnitPage, times, online, conditional, door, maintenance, allocation;
    } cases[] = {
        {"ORVEL_RJ", "", true, "", true, true, false, false, true, true, true},
        {"ORVEL_RJ", "", false, "Online=true", true, true, true, false, true, false, true},
        {"ORVEL_T", "", true, "Use conditional events=true", false, false, false, true, false, true, false},
        {"ORVEL_RJ", "RJ0", true, "Use conditional events=true", true, false, false, false, true, true, true},
        {"DT", "", true, "Use conditional events=true", false, false, false, false, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.params);
        Dialog d(QString::fromLatin1(c.type), c.service, QString::fromLatin1(c.params), QString::fromLatin1(c.ctCode));
        TMainWindow &w = d.window;
        // Comparing the equality with the flag checks both directions: a false flag demands that
        // some other page is current.
        EXPECT_EQ(w.PC_BasicType->currentWidget() == w.TS_BasicControlUnit, c.controlUnitPage);
        EXPECT_EQ(w.PC_ExtendedType->currentWidget() == w.TS_ButtonMasks, c.controlUnitPage);
        EXPECT_EQ(d.tabShown(w.TS_Times), c.times);
        EXPECT_EQ(d.tabShown(w.TS_Online), c.online);
        EXPECT_EQ(d.tabShown(w.TS_Conditional), c.conditional);
        EXPECT_EQ(d.tabShown(w.TS_Door), c.door);
        EXPECT_EQ(d.tabShown(w.TS_Maintenance), c.maintenance);
        // isHidden reports the label's own hidden state, whatever its page does. That is why the
        // second row expects the allocation label although the service right is off and the
        // maintenance tab is not shown.
        EXPECT_EQ(!w.L_MemoryAllocation->isHidden(), c.allocation);
        EXPECT_EQ(!w.L_SetOnlinenetParams->isHidden(), c.service);
        // Only the exact type ORVEL_T may choose the checked lock; DT, which also lacks the
        // control unit page, has the box disabled.
        EXPECT_EQ(w.comboBox(O::CheckedDoorLock)->isEnabled(), QLatin1String(c.type) == QLatin1String("ORVEL_T"));
        EXPECT_EQ(w.checkBox(QStringLiteral("Rec terminal reset"))->isEnabled(), c.controlUnitPage);
    }
}

TEST(OrvelDialog, OnlineFlagShowsItsPageAndGridsReachTheText)
{
    // Parameters are separated by a carriage return. Online is absent and so starts as false,
    // which the first check relies on.
    Dialog d(QStringLiteral("ORVEL_RJ"), true, QStringLiteral("Relay times=9\rEvent relay mapping=1;17;1;5"));
    EXPECT_FALSE(d.tabShown(d.window.TS_Online));
    d.window.checkBox(O::Online)->click();
    EXPECT_TRUE(d.tabShown(d.window.TS_Online));
    EXPECT_EQ(d.window.SG_RelayTimes->item(0, 2)->text(), QStringLiteral("9"));
    // Row 31 is the last of the 32 relays, so this also checks that the grid is filled to its end
    // although the text gave one time.
    EXPECT_EQ(d.window.SG_RelayTimes->item(31, 1)->text(), QStringLiteral("8. relé na externí desce"));
    // One stored mapping gives two rows: the second is an empty one for the next entry.
    EXPECT_EQ(d.window.SG_EventRelayMapping->rowCount(), 2);
    // Writes the second cell of the empty row and leaves the other three blank; blank cells are
    // stored as "-", hence "-;18;-;-" below.
    d.window.SG_EventRelayMapping->item(1, 1)->setText(QStringLiteral("18"));
    d.window.SG_RelayTimes->item(1, 2)->setText(QStringLiteral("4"));
    d.window.B_OK->click();
    ASSERT_EQ(d.window.result(), QDialog::Accepted);
    const ParameterList out = ParameterList::fromText(d.window.parameterText());
    EXPECT_EQ(out.value(O::EventRelayMapping), QStringLiteral("1;17;1;5,-;18;-;-"));
    // 9 came from the text, 4 from the edit, and 5 is the default of the third relay, which nobody
    // set.
    EXPECT_TRUE(out.value(O::RelayTimes).startsWith(QStringLiteral("9;4;5;")));
    EXPECT_EQ(out.value(O::Online), QStringLiteral("true"));
}

TEST(OrvelDialog, OkWithAnUnreadableNumberStaysOpenOnItsField)
{
    // Has to be alive when OK is clicked, since the error text is read from it and not from a
    // message box.
    CapturedMessages messages;
    Dialog d(QStringLiteral("ORVEL_T"), false, QStringLiteral("Comm timeout=abc"));
    d.window.show();
    d.window.B_OK->click();
    // 0 is the result before any accept, so the click must not have accepted the dialog.
    EXPECT_EQ(d.window.result(), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_EQ(messages.texts.first(),
              PrepareMsgText(QStringLiteral("Chybně zadaný parametr: Komunikační timeout!\r'abc' není platné celé číslo")));
    // For a window, focusWidget names the child that last took the focus in it even when the
    // window is not active, so the check does not depend on the offscreen platform activating it.
    EXPECT_EQ(d.window.focusWidget(), d.window.edit(QStringLiteral("Comm timeout")));
    // An empty number is not an error: it is written as its default, so the second OK succeeds
    // with 5000.
    d.window.edit(QStringLiteral("Comm timeout"))->clear();
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), QDialog::Accepted);
    EXPECT_EQ(ParameterList::fromText(d.window.parameterText()).value(QStringLiteral("Comm timeout")),
              QStringLiteral("5000"));
}

// ---- maintenance from the dialog against the simulator ------------------------------------------

struct OnSimulator {
    // Declared ahead of dialog, whose initialiser asks it for its port.
    OrvelSimulator sim {7, 2};
    CapturedMessages messages;
    // The 500 ms timeout is short but still longer than the 300 ms reply delay used below, so a
    // slow answer arrives within the first attempt.
    Dialog dialog {QStringLiteral("ORVEL_RJ"), true, QStringLiteral("Comm timeout=500\rComm attempts=3"), QString(),
                   sim.port()};
    // Leaves out the 01B8 requests, so a test lists just the commands it is about; the order of
    // arrival is kept. In the expected bytes the first one counts those after it: 02A001 is two
    // bytes, A0 and 01.
    QList<QByteArray> commands() const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : sim.requests())
            if (OrvelSimulator::commandOf(r) != QByteArray::fromHex("01B8"))
                out << OrvelSimulator::commandOf(r);
        return out;
    }
};

TEST(OrvelDialogMaintenance, ResetWithShiftAltCtrlInitialisesTheMemoryAfterTheWarning)
{
    OnSimulator s;
    s.messages.answer = TMsgButton::Ok;
    // The modifiers are taken here and used by the click that follows; the click itself has no
    // argument for them.
    s.dialog.window.L_M_TerminalResetMouseDown(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    s.dialog.window.L_M_TerminalResetClick();
    s.messages.answer = TMsgButton::Yes;
    // Shift alone does not select the memory initialisation, so this reset ends in 00 where the
    // first ended in 01. It also proves that the earlier choice does not carry over.
    s.dialog.window.L_M_TerminalResetMouseDown(Qt::ShiftModifier);
    s.dialog.window.L_M_TerminalResetClick();
    EXPECT_EQ(s.commands(), (QList<QByteArray> {QByteArray::fromHex("02A001"), QByteArray::fromHex("02A000")}));
    // Two texts for each reset, the prompt and then the report, so index 1 is the first report.
    ASSERT_EQ(s.messages.texts.size(), 4);
    EXPECT_TRUE(s.messages.texts[0].startsWith(QStringLiteral("Všechna data v terminálu budou smazána.")));
    EXPECT_EQ(s.messages.texts[1], QStringLiteral("Reset terminálu proběhl v pořádku."));
    EXPECT_FALSE(s.dialog.window.initialiseMemory());
}

// A terminal slow to answer holds the command, not the windows: they go on
// being served (here a timer of the window thread) while the reset waits.
TEST(OrvelDialogMaintenance, TheWindowsAreServedWhileTheTerminalIsWaitedFor)
{
    OnSimulator s;
    OrvelFaults slow;
    slow.replyDelay = std::chrono::milliseconds(300);
    s.sim.setFaults(slow);
    s.messages.answer = TMsgButton::Yes;
    int ticks = 0;
    QTimer timer;
    // The timer belongs to this thread and fires only while its events are processed. The click
    // handler returns after the reset is finished, so the ticks must come from inside that call.
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    s.dialog.window.L_M_TerminalResetMouseDown(Qt::NoModifier);
    s.dialog.window.L_M_TerminalResetClick();
    timer.stop();
    // Exactly one reset: the delay must not lead to a repeated command.
    EXPECT_EQ(s.commands(), QList<QByteArray> {QByteArray::fromHex("02A000")});
    EXPECT_EQ(s.messages.texts.value(1), QStringLiteral("Reset terminálu proběhl v pořádku."));
    // A wait of 300 ms has room for 15 ticks of 20 ms; asking for 10 leaves slack for a busy
    // machine.
    EXPECT_GE(ticks, 10);
}

TEST(OrvelDialogMaintenance, NetworkSettingsAreRefusedBeforeAnythingIsSent)
{
    OnSimulator s;
    s.messages.answer = TMsgButton::Yes;
    struct Case {
        QString key, value, message;
    } cases[] = {
        {O::MaintenanceIp, QStringLiteral("0.0.0.0"),
         QStringLiteral("Chybně zadaná IP adresa!\rIP adresu nelze nastavit na nulovou hodnotu!")},
        {O::MaintenanceIp, QStringLiteral("10.0.0"),
         QStringLiteral("Chybně zadaná IP adresa!\rAdresa '10.0.0' nemá čtyři části oddělené tečkou.")},
        {O::MaintenanceIp, QStringLiteral("10.0.0.300"),
         QStringLiteral("Chybně zadaná IP adresa!\rČást adresy 300 leží mimo rozsah 0 - 255.")},
        {O::MaintenancePort, QStringLiteral("70000"),
         QStringLiteral("Chybně zadan UDP port!\rPort 70000 leží mimo rozsah 1 - 65535.")},
        {O::MaintenanceGateway, QStringLiteral("0.0.0.0"),
         QStringLiteral("Chybně zadaná brána!\rBránu nelze nastavit na nulovou hodnotu!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // A new dialog for each row keeps a single field wrong, while the shared simulator port
        // lets one check after the loop cover all rows.
        Dialog d(QStringLiteral("ORVEL_RJ"), true, QStringLiteral("Comm timeout=500"), QString(), s.sim.port());
        d.window.edit(c.key)->setText(c.value);
        s.messages.texts.clear();
        d.window.L_M_SetNetParamsClick();
        // The question comes first and is answered Yes; the refusal is the second text.
        ASSERT_EQ(s.messages.texts.size(), 2);
        EXPECT_EQ(s.messages.texts[1], PrepareMsgText(c.message));
    }
    // Looks at the unfiltered requests, so not even a 01B8 may have gone out.
    EXPECT_TRUE(s.sim.requests().isEmpty());

    s.dialog.window.edit(O::MaintenanceIp)->setText(QStringLiteral("10.1.2.3"));
    s.dialog.window.L_M_SetNetParamsClick();
    EXPECT_EQ(s.commands(), (QList<QByteArray> {QByteArray::fromHex("01A1"),
                                                QByteArray::fromHex("15A2 0A010203 3A30 FFFFFF00 01000000 00000000 0000")}));
    EXPECT_EQ(s.messages.texts.last(), QStringLiteral("Nastavení síťových parametrů terminálu proběhlo v pořádku."));
}

TEST(OrvelDialogMaintenance, ADamagedFirmwareFileSendsNothing)
{
    OnSimulator s;
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("bad.hex"));
    const QString good = dir.filePath(QStringLiteral("good.hex"));
    // The second record of the damaged file sums to 0x12 and would need the checksum EE, but
    // carries EF; its first record is valid.
    for (const auto &[path, text] : {std::pair {damaged, QByteArray(":0400000001020304F2\n:0400040001020304EF\n:00000001FF\n")},
                                     std::pair {good, QByteArray(":0400000001020304F2\n:00000001FF\n")}}) {
        // The file object ends with each pass, which flushes and closes it before the upload reads
        // the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    s.dialog.window.uploadFirmware(damaged);
    // The valid first record was not sent either: the whole file is decoded before the first
    // command.
    EXPECT_TRUE(s.sim.requests().isEmpty());
    EXPECT_EQ(s.messages.texts.last(),
              PrepareMsgText(QStringLiteral("Chyba pří dekódování řádku č. 2 !\rChybný kontrolní součet záznamu!")));
    s.dialog.window.CB_InitDefaults->setChecked(true);
    s.dialog.window.uploadFirmware(good);
    // The single record is also the last, so it carries the start value 2, chosen by the checked
    // box. Then come the length 4, address 0000, bank 0x20, which applies when no bank record
    // precedes, and the data. The end record is not sent.
    EXPECT_EQ(s.commands(), QList<QByteArray> {QByteArray::fromHex("0AB00204000020 01020304")});
    EXPECT_EQ(s.messages.texts.last(), QStringLiteral("Nahrání firmware do terminálu proběhlo úspěšně."));
}

TEST(OrvelDialogMaintenance, ARelayBoxSwitchesItsRelayAndTheStatesAreReadBack)
{
    OnSimulator s;
    QCheckBox *relay = s.dialog.window.relayBox(20);
    ASSERT_TRUE(relay);
    relay->click();
    // 0x14 is relay 20 and 01 closes it; the states are asked for after the switch, so the boxes
    // below show the terminal's answer.
    EXPECT_EQ(s.commands(), (QList<QByteArray> {QByteArray::fromHex("03BC1401"), QByteArray::fromHex("01BB")}));
    EXPECT_TRUE(s.dialog.window.stateBox(0, 20)->isChecked());
    EXPECT_TRUE(relay->isChecked());
    // A successful switch is silent, unlike the reset, which reports its success.
    EXPECT_TRUE(s.messages.texts.isEmpty());
}

} // namespace
