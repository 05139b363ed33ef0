// The editor libraries from a host program: each loaded with dlopen and its
// only export called with a settings buffer and a parameter buffer, the dialog
// (offscreen) confirmed or cancelled from outside. With KVORIX_EDITOR_SCREENSHOTS
// naming a folder, each dialog is saved there as a picture before it is answered.

#include "DriverLibrary.h"
#include "TGConfigurationContainer.h"
#include "WindowTestApplication.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QTabWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

using kvorix::testkit::pressButton;
using kvorix::testkit::whenModal;

namespace {

using EditParams = std::int32_t (*)(const void *, std::int32_t, char16_t *);

// One editor library under test. The caption is UTF-8 and must be decoded as such, whereas the
// name and type are plain ASCII; the name also selects the expectations that differ between
// families.
struct Family {
    const char *name;
    const char *path;
    const char *type;
    const char *caption;
};

const Family families[] = {
    {"Tarnik", TEST_TARNIK_EDITOR, "TR500", "Editor parametrů terminálu Tarnik"},
    {"Orvel", TEST_ORVEL_EDITOR, "ORVEL_RJ", "Editor parametrů terminálu Orvel"},
    {"Ombrel", TEST_OMBREL_EDITOR, "", "Editor parametrů terminálu typu Ombrel"},
};

// Builds the settings buffer that editParams receives as bytes and a length. The CTCode stays
// empty except in the test of a sub-terminal, which passes RJ0.
QByteArray settingsOf(const QString &type, const QString &ctCode = {})
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
    c.setString(QStringLiteral("Type"), type, true);
    c.setInteger(QStringLiteral("CommType"), 1, true);
    c.setString(QStringLiteral("CTCode"), ctCode, true);
    c.setBoolean(QStringLiteral("ServiceCommands"), true, true);
    return c.saveToByteArray();
}

// The caller's buffer: the text, its NUL, and a pattern behind it up to 2049.
std::vector<char16_t> buffer(const QString &text)
{
    // The pattern makes a write behind the NUL visible when the whole buffer is compared. There is
    // room for 2048 characters and the NUL, so a longer text must not be passed.
    std::vector<char16_t> b(2049, u'#');
    // The UTF-16 units are copied as they are, without conversion, so even a lone surrogate
    // reaches the editor unchanged. The NUL is not part of size() and is set separately.
    std::copy_n(reinterpret_cast<const char16_t *>(text.utf16()), text.size(), b.begin());
    b[static_cast<size_t>(text.size())] = u'\0';
    return b;
}

// Reads up to the first NUL, so the pattern behind it does not matter, but the NUL must be there.
QString textOf(const std::vector<char16_t> &b) { return QString::fromUtf16(b.data()); }

void screenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVORIX_EDITOR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    // And every other page of a dialog with pages (quietly: a page may talk
    // to the terminal when it is chosen).
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        // Only the signals of the tab widget itself are blocked; its inner tab bar is another
        // object and still switches the pages. The blocker lives until the end of the loop body,
        // so the return to the first page is quiet too.
        const QSignalBlocker quiet(pages);
        const int shown = pages->currentIndex();
        for (int i = 0; i < pages->count(); ++i) {
            // The page on show is already in the main picture, and hidden pages are left out. The
            // others are saved by index, for example Tarnik-page2.png.
            if (i == shown || !pages->isTabVisible(i))
                continue;
            pages->setCurrentIndex(i);
            window->grab().save(folder + u'/' + name + QStringLiteral("-page%1.png").arg(i));
        }
        // The page shown at first is restored because the dialog is answered after the pictures,
        // and must be in the same state as without them.
        pages->setCurrentIndex(shown);
    }
}

// Answers the editor's dialog: checks its caption, saves its picture, presses the button.
void answerDialog(const Family &family, const QString &button, bool *seen)
{
    // This only arranges the answer, so it must be called before editParams, which does not return
    // until the dialog is closed. The lambda runs later and therefore holds copies of family and
    // button; seen is a pointer, and its target must live through the editParams call.
    whenModal([=](QWidget *window) {
        *seen = true;
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(family.caption));
        screenshot(window, QString::fromLatin1(family.name));
        EXPECT_TRUE(pressButton(window, button));
    });
}

// Every test gets a fresh load of the library and looks up the entry point anew. A fatal failure
// in SetUp skips the test body, but TearDown still runs.
class EditorLibrary : public testing::TestWithParam<Family> {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves the undefined functions at once, so a missing one fails here with a
        // message and not in the middle of a dialog. RTLD_LOCAL keeps the library's symbols from
        // serving other libraries loaded later.
        handle = dlopen(GetParam().path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(handle) << dlerror();
        editParams = reinterpret_cast<EditParams>(dlsym(handle, "editParams"));
        ASSERT_TRUE(editParams);
    }
    void TearDown() override
    {
        // The handle is null if loading failed, or if a test has closed it already.
        if (handle)
            dlclose(handle);
    }
    void *handle = nullptr;
    EditParams editParams = nullptr;
};

// The whole set is compared, so one additional exported symbol fails the test just as a missing
// editParams does.
TEST_P(EditorLibrary, ShowsNothingButEditParams)
{
    EXPECT_EQ(definedDynamicSymbols(GetParam().path), std::set<std::string> {"editParams"});
}

// OK returns -1 and writes the text anew from the fields of the editor: a key it does not know
// disappears, and the last line ends with CR LF although the input had none there.
TEST_P(EditorLibrary, OkRewritesTheBufferWithTheEditorsOwnKeys)
{
    const QByteArray settings = settingsOf(QString::fromLatin1(GetParam().type));
    std::vector<char16_t> params = buffer(QStringLiteral("Foreign key=1\r\nComm attempts=4\r\nAddress=3"));
    bool seen = false;
    answerDialog(GetParam(), QStringLiteral("B_OK"), &seen);
    EXPECT_EQ(editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), -1);
    // The checks inside the modal callback count only if it ran, so without this a dialog that
    // never appeared could go unnoticed.
    EXPECT_TRUE(seen);
    const QString text = textOf(params);
    EXPECT_FALSE(text.contains(QStringLiteral("Foreign key")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    const QLatin1String family(GetParam().name);
    if (family == QLatin1String("Tarnik")) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Address=3\r\n")));
    } else if (family == QLatin1String("Orvel")) {
        // The timeout was not in the input and is written with 5000, while the given 4 attempts
        // are kept. The lines follow the order of the editor, not that of the input.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Comm timeout=5000\r\nComm attempts=4\r\n")));
    }
}

// A lone UTF-16 surrogate inside one value (text from a damaged source): every
// other line is read as ever, and that value keeps what it held.
TEST_P(EditorLibrary, ALoneSurrogateCostsNoOtherValue)
{
    // D800 is the first half of a surrogate pair, and the ordinary character or letter that
    // follows cannot complete it.
    const QString lone(QChar(0xD800));
    const QLatin1String family(GetParam().name);
    QString text;
    QStringList kept;
    // Each family gets keys of its own, with the damaged value between two sound ones, so that a
    // loss before or after it would show.
    if (family == QLatin1String("Tarnik")) {
        text = QStringLiteral("Address=3\r\nLog file=/var/log/t") + lone + QStringLiteral("x.log\r\nEvent codes=12,13");
        kept = {QStringLiteral("Address=3"), QStringLiteral("Log file=/var/log/t") + lone + QStringLiteral("x.log"),
                QStringLiteral("Event codes=12,13")};
    } else if (family == QLatin1String("Orvel")) {
        text = QStringLiteral("Comm timeout=700\r\nOnline server IP=a") + lone + QStringLiteral("b\r\nComm attempts=4");
        kept = {QStringLiteral("Comm timeout=700"), QStringLiteral("Comm attempts=4"),
                QStringLiteral("Online server IP=a") + lone + QStringLiteral("b")};
    } else {
        text = QStringLiteral("Stahovat data mailem=ANO\r\nPOP3 server=pop") + lone
            + QStringLiteral(".firma.cz\r\nPOP3 user=dochazka");
        // The value need not come back in the same spelling: ANO is read as a yes and written as
        // true.
        kept = {QStringLiteral("Stahovat data mailem=true"), QStringLiteral("POP3 server=pop") + lone + QStringLiteral(".firma.cz"),
                QStringLiteral("POP3 user=dochazka")};
    }
    const QByteArray settings = settingsOf(QString::fromLatin1(GetParam().type));
    std::vector<char16_t> params = buffer(text);
    bool seen = false;
    answerDialog(GetParam(), QStringLiteral("B_OK"), &seen);
    ASSERT_EQ(editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), -1);
    // The characters as they stand (a conversion would replace the lone surrogate).
    const auto end = std::find(params.begin(), params.end(), u'\0');
    // Built from QChar units and a length, the string takes the buffer over without decoding;
    // textOf() would not do here.
    const QString written(reinterpret_cast<const QChar *>(params.data()), end - params.begin());
    const QStringList lines = written.split(QStringLiteral("\r\n"));
    // Whole lines are compared, so a value with something appended does not pass. Their order is
    // left open.
    for (const QString &line : kept)
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << " in " << written.toStdString();
}

// Storno returns 0. Comparing all 2049 units also covers the unknown key, which OK would have
// dropped, and the pattern behind the NUL.
TEST_P(EditorLibrary, CancelLeavesTheBufferByteForByte)
{
    const QByteArray settings = settingsOf(QString::fromLatin1(GetParam().type));
    std::vector<char16_t> params = buffer(QStringLiteral("Address=3\r\nForeign key=1"));
    const std::vector<char16_t> before = params;
    bool seen = false;
    answerDialog(GetParam(), QStringLiteral("B_Storno"), &seen);
    EXPECT_EQ(editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(params, before);
}

// Once a dialog has been shown, the library must remain in the process even after its handle is
// closed.
TEST_P(EditorLibrary, StaysLoadedOnceItRan)
{
    const QByteArray settings = settingsOf(QString::fromLatin1(GetParam().type));
    std::vector<char16_t> params = buffer(QString());
    bool seen = false;
    answerDialog(GetParam(), QStringLiteral("B_Storno"), &seen);
    editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data());
    dlclose(handle);
    // Cleared so that TearDown does not close the same handle a second time.
    handle = nullptr;
    // RTLD_NOLOAD never loads anything: it gives a handle only if the library is still in memory,
    // which is exactly the question here.
    void *still = dlopen(GetParam().path, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_TRUE(still);
    // A successful dlopen counts as one more reference even with RTLD_NOLOAD, and this dlclose
    // gives it back.
    if (still)
        dlclose(still);
}

INSTANTIATE_TEST_SUITE_P(Families, EditorLibrary, testing::ValuesIn(families),
                         [](const testing::TestParamInfo<Family> &info) { return std::string(info.param.name); });

// With a CTCode in the settings the editor shows a message box in place of its dialog, returns 0
// as for a cancel and leaves the buffer alone.
TEST(OrvelEditorLibrary, ASubTerminalOfAControlUnitIsRefusedWithoutADialog)
{
    void *handle = dlopen(TEST_ORVEL_EDITOR, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(handle);
    auto edit = reinterpret_cast<EditParams>(dlsym(handle, "editParams"));
    const QByteArray settings = settingsOf(QStringLiteral("ORVEL_RJ"), QStringLiteral("RJ0"));
    std::vector<char16_t> params = buffer(QStringLiteral("Comm timeout=100"));
    const std::vector<char16_t> before = params;
    QString shown;
    whenModal([&](QWidget *box) {
        // The text is copied while the box still exists. The label is found by the object name
        // that QMessageBox gives to its text label.
        shown = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
        EXPECT_TRUE(qobject_cast<QMessageBox *>(box));
        // Accepting ends the modal loop; without it the call to edit below would not return.
        static_cast<QDialog *>(box)->accept();
    });
    EXPECT_EQ(edit(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), 0);
    EXPECT_EQ(shown, QStringLiteral("Parametry podřízených terminálů řídící jednotky se nenastavují!"));
    EXPECT_EQ(params, before);
    dlclose(handle);
}

// The same editor reached by way of the driver library, whose editParams has to pass on the
// buffers, the changed value and the result.
TEST(OrvelEditorLibrary, TheDriversEditParamsOpensItsEditor)
{
    DriverLibrary driver(TEST_ORVEL_DRIVER);
    ASSERT_TRUE(driver.isOpen());
    const QByteArray settings = settingsOf(QStringLiteral("ORVEL_T"));
    std::vector<char16_t> params = buffer(QStringLiteral("Language=0"));
    whenModal([](QWidget *window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Editor parametrů terminálu Orvel"));
        // The input field carries the parameter key as its object name, which is how the test
        // finds it. The typed 700 must then appear in the written text.
        window->findChild<QLineEdit *>(QStringLiteral("Comm timeout"))->setText(QStringLiteral("700"));
        pressButton(window, QStringLiteral("B_OK"));
    });
    EXPECT_EQ(driver.editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), -1);
    EXPECT_TRUE(textOf(params).startsWith(QStringLiteral("Comm timeout=700\r\n")));
    // The line breaks on both sides show that the given language is kept as a complete line, and
    // not merely as part of another one.
    EXPECT_TRUE(textOf(params).contains(QStringLiteral("\r\nLanguage=0\r\n")));
}

} // namespace
