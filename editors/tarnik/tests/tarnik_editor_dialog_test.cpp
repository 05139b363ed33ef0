// The Tarnik parameter dialog offscreen: which controls each type and line
// shows, "&OK" with a value it cannot read, the relay mask, and a service
// command sent from the dialog with the parameters as they stand in it.

#include "GMessags.h"
#include "TForm_SpinaniRele.h"
#include "TGConfigurationContainer.h"
#include "TMainWindow.h"
#include "TarnikTestSupport.h"
#include "CapturedMessages.h"
#include "WindowTestApplication.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace kvorix::editors;
using namespace kvorix::editors::tarnik;
using kvorix::testkit::pressButton;
using kvorix::testkit::whenModal;
namespace K = TarnikKey;

namespace {

// Builds the settings in the form the editor library receives them, a container saved to bytes.
// CommType selects the line whose fields the dialog shows, and ServiceCommands is the right that
// the service panel depends on.
QByteArray settingsOf(const QString &type, int commType, bool serviceCommands)
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
    c.setString(QStringLiteral("Type"), type, true);
    c.setInteger(QStringLiteral("CommType"), commType, true);
    c.setBoolean(QStringLiteral("ServiceCommands"), serviceCommands, true);
    return c.saveToByteArray();
}

// The member order matters: settings is built from the pointer and size of bytes, and window from
// settings. Members are destroyed in reverse, so the window goes before the settings it was given.
struct Dialog {
    QByteArray bytes;
    EditorTerminalSettings settings;
    TMainWindow window;
    Dialog(const QString &type, int commType, bool service, const QString &params = QStringLiteral("Address=1"))
        : bytes(settingsOf(type, commType, service)),
          settings(bytes.constData(), static_cast<std::int32_t>(bytes.size())),
          window(nullptr, params, settings)
    {
    }
    // Shown by the rules (the page holding it may be another than the one in view).
    bool shown(const QString &key) const { return !window.findChild<QWidget *>(key)->isHidden(); }
    // The key must be the object name of a widget in the window, since the result of the search is
    // used unchecked. A field also counts as disabled when the group around it is.
    bool enabled(const QString &key) const { return window.findChild<QWidget *>(key)->isEnabled(); }
};

// CommType 1 brings the converter reset, 3 the receive switch delay and 2 neither. The two TR500
// rows differ only in the service right, and so only in the service panel.
TEST(TarnikDialog, ControlsFollowTheTypeTheLineAndTheServiceRight)
{
    struct Case {
        const char *type;
        int commType;
        bool service;
        const char *page;
        bool address, fingerHead, servicePanel, display, converter, receiveSwitch, timeWindow, clockChange;
    } cases[] = {
        {"TR200F", 1, true, "main", true, true, true, false, true, false, true, true},
        {"TR500", 3, true, "main", true, false, true, true, false, true, true, true},
        {"TR500", 3, false, "main", true, false, false, true, false, true, true, true},
        {"TR100", 2, true, "main", true, false, true, false, false, false, false, false},
        {"CRH10", 2, true, "medium", false, false, true, false, false, false, false, false},
        {"FRU10", 2, true, "head", false, false, false, false, false, false, false, false},
        {"unknown", 2, true, "main", true, false, true, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.commType) + (c.service ? " service" : ""));
        Dialog d(QString::fromLatin1(c.type), c.commType, c.service);
        TMainWindow &w = d.window;
        QWidget *page = w.PageControl->currentWidget();
        // Any page name other than "main" and "medium" stands for the reader head page.
        EXPECT_EQ(page, QString::fromLatin1(c.page) == QLatin1String("main")     ? w.TS_Main
                        : QString::fromLatin1(c.page) == QLatin1String("medium") ? w.TS_IdMedium
                                                                                 : w.TS_ReaderHead);
        EXPECT_EQ(d.enabled(K::Address), c.address);
        EXPECT_EQ(d.enabled(K::FingerHeadAddress), c.fingerHead);
        // The dialog is not shown in this test, so isVisible would be false for every control;
        // isHidden still tells which ones the rules have hidden.
        EXPECT_EQ(!w.P_Service->isHidden(), c.servicePanel);
        EXPECT_EQ(!w.B_SendLogo->isHidden(), c.display);
        EXPECT_EQ(!w.B_SendText->isHidden(), c.display);
        EXPECT_EQ(d.shown(K::ResetTcpConverter), c.converter);
        EXPECT_EQ(d.shown(K::SwitchToReceivingDelay), c.receiveSwitch);
        EXPECT_EQ(d.enabled(K::UnlockTimeFrom), c.timeWindow);
        EXPECT_EQ(d.enabled(K::SummerTimeChange), c.clockChange);
        // Event codes depend on neither type nor line: the field stays enabled in each row, reader
        // heads and the unknown type included.
        EXPECT_TRUE(d.enabled(K::EventCodes));
    }
}

TEST(TarnikDialog, ConverterResetFieldsFollowTheirCheckBoxAndHiddenValuesAreKept)
{
    // The text holds no converter parameter, so the box starts unchecked and the fields depending
    // on it start disabled.
    Dialog d(QStringLiteral("TR100"), 1, false);
    EXPECT_FALSE(d.enabled(K::DelayAfterConverterReset));
    d.window.CB_ResetTcpConverter->click();
    EXPECT_TRUE(d.enabled(K::DelayAfterConverterReset));
    EXPECT_TRUE(d.enabled(K::ResetOnlyBeforeGenerating));

    // CommType 2 shows neither the converter fields nor the receive switch delay, yet their loaded
    // values must come out unchanged; otherwise pressing OK would erase settings the user never
    // saw.
    Dialog serial(QStringLiteral("TR100"), 2, false,
                  QStringLiteral("Address=3\rReset tcp converter=true\rDelay after converter reset=500\r"
                                 "Switch to receiving delay=7"));
    serial.window.B_OK->click();
    ASSERT_EQ(serial.window.result(), QDialog::Accepted);
    const ParameterList out = ParameterList::fromText(serial.window.parameterText());
    EXPECT_EQ(out.value(K::ResetTcpConverter), QStringLiteral("true"));
    EXPECT_EQ(out.value(K::DelayAfterConverterReset), QStringLiteral("500"));
    EXPECT_EQ(out.value(K::SwitchToReceivingDelay), QStringLiteral("7"));
}

TEST(TarnikDialog, OkWithAnUnreadableValueKeepsTheDialogOpenOnThatField)
{
    // Must exist before the click, because the message is raised while the click is being handled.
    kvorix::testkit::CapturedMessages messages;
    Dialog d(QStringLiteral("TR200"), 2, false, QStringLiteral("Address=1\rUnlock time from=x"));
    // Shown so that staying open can be told from never having been open, and so that the focus
    // can be checked.
    d.window.show();
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), 0);
    EXPECT_TRUE(d.window.isVisible());
    ASSERT_EQ(messages.texts.size(), 1);
    // Only the beginning is compared, because the parser's cause follows the field's sentence.
    EXPECT_TRUE(messages.texts.first().startsWith(
        PrepareMsgText(QStringLiteral("Chybně zadaný: 'čas od' pro celkové časové okno spínání!"))));
    EXPECT_EQ(d.window.focusWidget(), d.window.edit(K::UnlockTimeFrom));

    // The same window must accept a corrected value after a refusal. "6:0" is read leniently and
    // written as 06:00.
    d.window.edit(K::UnlockTimeFrom)->setText(QStringLiteral("6:0"));
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), QDialog::Accepted);
    EXPECT_EQ(ParameterList::fromText(d.window.parameterText()).value(K::UnlockTimeFrom), QStringLiteral("06:00"));
}

TEST(TarnikDialog, ANumberTooLongForItsFieldIsShownWholeAndRefused)
{
    kvorix::testkit::CapturedMessages messages;
    // One more than a signed 32-bit integer holds, and far longer than the four digits of the
    // limit 9999. Cut to four digits it would read 2147, a value within the range, and would be
    // stored without a word.
    Dialog d(QStringLiteral("TR200"), 1, false, QStringLiteral("Address=1\rSend record delay=2147483648"));
    d.window.show();
    EXPECT_EQ(d.window.edit(K::SendRecordDelay)->text(), QStringLiteral("2147483648"));
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().startsWith(
        PrepareMsgText(QStringLiteral("Chybně zadán parametr: \"Prodleva mezi odesíláním záznamů do term.\"!"))));
    EXPECT_EQ(d.window.focusWidget(), d.window.edit(K::SendRecordDelay));
}

TEST(TarnikDialog, OkRefusesATextLongerThanTheCallersBuffer)
{
    kvorix::testkit::CapturedMessages messages;
    Dialog d(QStringLiteral("TR100"), 2, false);
    // 2000 characters alone would fit into 2048. The address, delay and flag lines stored with
    // them exceed the remaining 48, so the limit must apply to the whole text and not to the
    // field.
    d.window.edit(K::LogFile)->setText(QString(2000, u'l'));
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("nejvýše 2048 znaků")));
    d.window.edit(K::LogFile)->setText(QStringLiteral("/tmp/t.log"));
    d.window.B_OK->click();
    EXPECT_EQ(d.window.result(), QDialog::Accepted);
}

// A terminal selected on its line is not stored without an address the line
// reaches; a reader head, never selected, has none.
TEST(TarnikDialog, OkRefusesATerminalWithoutAnAddressButNotAReaderHead)
{
    kvorix::testkit::CapturedMessages messages;
    // The address line is present but empty. TR100 is selected on its line, so the dialog must
    // have switched the address requirement on for this type.
    Dialog terminal(QStringLiteral("TR100"), 2, false, QStringLiteral("Address="));
    terminal.window.show();
    terminal.window.B_OK->click();
    EXPECT_EQ(terminal.window.result(), 0);
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts.first().contains(QStringLiteral("číslo od 0 do 99"))) << messages.texts.first().toStdString();
    EXPECT_EQ(terminal.window.focusWidget(), terminal.window.edit(K::Address));

    // The same empty address is accepted here, which shows that the requirement follows the type
    // and not the parameter text.
    Dialog head(QStringLiteral("CRH10"), 2, false, QStringLiteral("Address="));
    head.window.B_OK->click();
    EXPECT_EQ(head.window.result(), QDialog::Accepted);
    // Both dialogs report into the same capture, so a count still at 1 proves that the reader head
    // raised no message.
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST(TarnikDialog, RelayButtonEditsTheMaskOfEightRelays)
{
    // 5 is 1 + 4, the relays of bits 0 and 2.
    Dialog d(QStringLiteral("TR200"), 2, false, QStringLiteral("Permanently closed relays=5"));
    // Registered before the click, because the click opens a modal dialog and returns only after
    // that has closed. The callback plays the user inside it.
    whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<TForm_SpinaniRele *>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->checkList()->count(), 8);
        EXPECT_EQ(dialog->GetRelayMask(), 5);
        // The eighth item is bit 7, worth 128, so the mask becomes 5 + 128 = 133.
        dialog->checkList()->item(7)->setCheckState(Qt::Checked);
        dialog->A_OK->trigger();
    });
    d.window.B_TrvaleSepnutaRele->click();
    EXPECT_EQ(d.window.edit(K::PermanentlyClosedRelays)->text(), QStringLiteral("133"));
}

TEST(TarnikDialog, ServiceTextGoesToTheAddressTypedInTheDialog)
{
    using namespace kvorix::tarnik::test;
    kvorix::testkit::CapturedMessages messages;
    Dialog d(QStringLiteral("TR500"), 1, true);
    SimWire wire;
    // The simulated terminal has address 2 while the dialog was loaded with address 1, so the text
    // can arrive only if the address typed later is used. 13 is the type index with a display,
    // that of TR500.
    wire.line.addTerminal(simTerminal(2, 13, QStringLiteral("02.20")));
    CountingClock clock;
    kvorix::tarnik::LineEnvironment environment;
    environment.clock = &clock;
    // Every opening gets a new channel on the same wire, so the traffic can still be examined once
    // the line is closed. The wire is captured by reference and must outlive the sending.
    environment.openChannel = [&wire](const kvorix::driver::TTerminalSettings &, int) {
        return std::make_unique<SimChannel>(wire);
    };
    d.window.setServiceLine(environment, ServiceTimeouts {});
    d.window.edit(K::Address)->setText(QStringLiteral("2"));
    // Sending first asks for the text in a modal box, so the answer has to be prepared before the
    // button is clicked.
    whenModal([](QWidget *input) {
        input->findChild<QLineEdit *>(QStringLiteral("EditText"))->setText(QStringLiteral("AB"));
        pressButton(input, QStringLiteral("ButtonOK"));
    });
    d.window.B_SendText->click();
    EXPECT_EQ(messages.texts, QStringList {QStringLiteral("Text odeslán úspěšně.")});
    EXPECT_EQ(wire.line.terminal(2).displayText, QByteArray("AB"));
    EXPECT_TRUE(wire.written.contains("&ML_02"));
    // Sending also carries the dialog's parameters into the settings: the Params field and the
    // container entry must agree, and both begin with the typed address instead of the loaded one.
    EXPECT_EQ(d.settings.settings().Params, d.settings.container().getStringDefault(QStringLiteral("Params"), {}));
    EXPECT_TRUE(d.settings.settings().Params.startsWith(QStringLiteral("Address=2\r\n")));
}

} // namespace
