// The frame of editParams and the parameter text, without a family's dialog.

#include "EditParamsFrame.h"
#include "GMessags.h"
#include "ParameterForm.h"
#include "ParameterList.h"
#include "TGConfigurationContainer.h"
#include "CapturedMessages.h"
#include "WindowTestApplication.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kvorix::editors;

namespace {

// A caller's buffer of 2049 characters holding the text and, after its NUL,
// a pattern that no write may touch unless it rewrote the text.
std::vector<char16_t> callerBuffer(const QString &text)
{
    // 2049 places are 2048 characters and the closing NUL. The '#' filler makes a stray write
    // behind the text visible when the whole buffer is compared.
    std::vector<char16_t> buffer(2049, u'#');
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), buffer.begin());
    buffer[static_cast<size_t>(text.size())] = u'\0';
    return buffer;
}

// Builds a serialized settings container as the caller of runEditParams() passes it. CTCode is
// left out when empty, so a test can choose whether a refusal that looks at it applies.
QByteArray settingsBytes(const QString &type, const QString &ctCode = {})
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Terminál"), true);
    c.setString(QStringLiteral("Type"), type, true);
    if (!ctCode.isEmpty())
        c.setString(QStringLiteral("CTCode"), ctCode, true);
    return c.saveToByteArray();
}

// Stands in for a dialog the user confirms at once: no window opens and the answer is returned as
// it is. The answer is captured by value, so the family can be copied into a table of cases. A
// counter passed in runs must outlive the family.
EditorFamily confirming(const QString &answer, int *runs = nullptr)
{
    EditorFamily family;
    family.runDialog = [answer, runs](const QString &, EditorTerminalSettings *) -> std::optional<QString> {
        if (runs)
            ++*runs;
        return answer;
    };
    return family;
}

TEST(ParameterList, ReadsLinesOfEveryBreakAndWritesCrLf)
{
    // The input mixes a lone CR, a lone LF and CR LF, and the lookups below use other letter case
    // than the text. "Address" stands twice, and the first value, 5, is the one found.
    const ParameterList list =
        ParameterList::fromText(QStringLiteral("Address=5\rsend RECORD delay=200\nEmpty=\r\nAddress=7\r\n"));
    EXPECT_EQ(list.value(QStringLiteral("ADDRESS")), QStringLiteral("5"));
    EXPECT_EQ(list.value(QStringLiteral("Send record delay")), QStringLiteral("200"));
    EXPECT_TRUE(list.contains(QStringLiteral("empty")));
    EXPECT_TRUE(list.value(QStringLiteral("Empty")).isEmpty());
    EXPECT_FALSE(list.contains(QStringLiteral("Missing")));
    // A value may hold "=".
    EXPECT_EQ(ParameterList::fromText(QStringLiteral("Mask=a=b")).value(QStringLiteral("mask")),
              QStringLiteral("a=b"));

    // A blank value writes no line, so "Blank" is missing from the output, while a false flag has
    // the word "false" as its value and is kept.
    ParameterList out;
    out.add(QStringLiteral("A"), QStringLiteral("1"));
    out.add(QStringLiteral("Blank"), QString());
    out.addFlag(QStringLiteral("F"), false);
    EXPECT_EQ(out.text(), QStringLiteral("A=1\r\nF=false\r\n"));
    EXPECT_EQ(ParameterList().text(), QString());
}

TEST(ParameterForm, TimesAreWrittenInOneFixedForm)
{
    // Hours and minutes are padded to two digits: 7:05 gives "07:05", not "7:5".
    EXPECT_EQ(fixedTimeText(EncodeTime(7, 5, 0, 0)), QStringLiteral("07:05"));
}

TEST(EditParamsFrame, IncomingTextEndsAtTheFirstNulOrAfter2049Characters)
{
    // With no NUL among the 3000 characters the reading must stop by itself at 2049. That is one
    // more than the longest text a confirmation may write. The NUL set at index 10 then leaves ten
    // characters, and a null pointer reads as an empty text.
    std::vector<char16_t> buffer(3000, u'x');
    EXPECT_EQ(incomingParameterText(buffer.data()).size(), 2049);
    buffer[10] = u'\0';
    EXPECT_EQ(incomingParameterText(buffer.data()), QString(10, u'x'));
    EXPECT_EQ(incomingParameterText(nullptr), QString());
}

TEST(EditParamsFrame, ConfirmedTextReplacesTheBufferUpTo2048Characters)
{
    const QByteArray bytes = settingsBytes(QStringLiteral("TR100"));
    // 0 checks that an empty answer clears the old text, 5 is just as long as "Old=1", and 2048 is
    // the longest answer allowed: its NUL falls on index 2048, the last place of the buffer.
    for (int length : {0, 5, 2048}) {
        SCOPED_TRACE(length);
        const QString answer(length, u'a');
        std::vector<char16_t> buffer = callerBuffer(QStringLiteral("Old=1"));
        // -1 reports a confirmed edit; the paths that leave the buffer alone return 0.
        EXPECT_EQ(runEditParams(bytes.constData(), static_cast<std::int32_t>(bytes.size()), buffer.data(),
                                confirming(answer)),
                  -1);
        EXPECT_EQ(QString(reinterpret_cast<const QChar *>(buffer.data())), answer);
        EXPECT_EQ(buffer[static_cast<size_t>(length)], u'\0');
    }
}

TEST(EditParamsFrame, EveryPathButConfirmationLeavesTheBufferByteForByte)
{
    // CTCode is filled in because the refusing family below refuses only settings that have one.
    const QByteArray bytes = settingsBytes(QStringLiteral("RJ"), QStringLiteral("MASTER"));
    struct Case {
        const char *name;
        EditorFamily family;
        QByteArray settings;
        const char *message; // the box shown, empty for none
    };
    EditorFamily cancelling;
    cancelling.runDialog = [](const QString &, EditorTerminalSettings *) { return std::optional<QString>(); };
    EditorFamily failing;
    // An exception from the dialog must not leave runEditParams(): it is expected as a message and
    // a return value of 0.
    failing.runDialog = [](const QString &, EditorTerminalSettings *) -> std::optional<QString> {
        throw TGException(QStringLiteral("Selhání dialogu"));
    };
    // This family would confirm a new text if its dialog ran, so an unchanged buffer proves that
    // the refusal came first.
    EditorFamily refusing = confirming(QStringLiteral("New=1"));
    refusing.refusal = [](const kvorix::driver::TTerminalSettings &s) -> std::optional<QString> {
        // An empty optional means no objection; a text is the reason shown to the user.
        if (s.CTCode.isEmpty())
            return std::nullopt;
        return QStringLiteral("Odmítnuto");
    };
    // "too long" is 2049 characters, one over the limit, and must be refused whole rather than
    // cut. "bad settings" uses a confirming family as well, so only the failed reading of the
    // container can keep the buffer unchanged.
    const Case cases[] = {
        {"cancelled", cancelling, bytes, ""},
        {"failed", failing, bytes, "Selhání dialogu"},
        {"refused", refusing, bytes, "Odmítnuto"},
        {"too long", confirming(QString(2049, u'a')), bytes, "Text parametrů terminálu je delší než 2048 znaků!"},
        {"bad settings", confirming(QStringLiteral("New=1")), QByteArray("not a container"),
         "Chyba při načtení nastavení terminálu z ccf kontejneru!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kvorix::testkit::CapturedMessages messages;
        std::vector<char16_t> buffer = callerBuffer(QStringLiteral("Old=1\r\nOther=2"));
        // The copy holds the filler behind the NUL too, so the comparison covers all 2049 places
        // and not just the visible text.
        const std::vector<char16_t> before = buffer;
        EXPECT_EQ(runEditParams(c.settings.constData(), static_cast<std::int32_t>(c.settings.size()), buffer.data(),
                                c.family),
                  0);
        EXPECT_EQ(buffer, before);
        // Only the start of the message is compared, so more text may follow it. Cancelling is the
        // user's own choice and must show no message.
        if (*c.message) {
            ASSERT_EQ(messages.texts.size(), 1);
            EXPECT_TRUE(messages.texts.first().startsWith(QString::fromUtf8(c.message))) << messages.texts.first().toStdString();
        } else {
            EXPECT_TRUE(messages.texts.isEmpty());
        }
    }
}

TEST(EditParamsFrame, AFamilyWithoutSettingsTakesANullBuffer)
{
    EditorFamily family = confirming(QStringLiteral("A=1\r\n"));
    // With this switched off the settings are not needed, so a null pointer with size 0 must still
    // lead to the dialog and a written answer.
    family.readsSettings = false;
    std::vector<char16_t> buffer = callerBuffer(QString());
    EXPECT_EQ(runEditParams(nullptr, 0, buffer.data(), family), -1);
    EXPECT_EQ(QString(reinterpret_cast<const QChar *>(buffer.data())), QStringLiteral("A=1\r\n"));
}

TEST(EditParamsFrame, TheDialogSeesTheTextAndTheSettings)
{
    const QByteArray bytes = settingsBytes(QStringLiteral("TR500"));
    EditorFamily family;
    QString seenText, seenType;
    // The lambda captures by reference, which holds because runEditParams() calls it while the
    // local variables are still alive. It answers with no text, as a cancelled dialog does, since
    // the test is about what the dialog receives.
    family.runDialog = [&](const QString &text, EditorTerminalSettings *settings) -> std::optional<QString> {
        seenText = text;
        seenType = settings->settings().Type;
        // Parameters set on the settings must be readable from their container at once, without a
        // separate save.
        settings->setParams(QStringLiteral("X=1"));
        EXPECT_EQ(settings->container().getStringDefault(QStringLiteral("Params"), {}), QStringLiteral("X=1"));
        return std::nullopt;
    };
    std::vector<char16_t> buffer = callerBuffer(QStringLiteral("Address=3"));
    runEditParams(bytes.constData(), static_cast<std::int32_t>(bytes.size()), buffer.data(), family);
    EXPECT_EQ(seenText, QStringLiteral("Address=3"));
    EXPECT_EQ(seenType, QStringLiteral("TR500"));
}

} // namespace
