/*
 * Drives the driver through its exports as a host would and turns the results into values that
 * tests can compare. The fixture points the driver's state folder at a temporary one before a
 * terminal is registered; then begin, receive and end make up a history read, which readAll runs
 * as a whole, and readLog does the same for log messages. Refused calls come back as an empty
 * optional or a record with ok false, so that tests can expect them.
 */
#include "OmbrelTestKit.h"

#include "TGConfigurationContainer.h"

#include <QFile>
#include <QRegularExpression>

#include <dlfcn.h>

// Points into the string's own buffer, so the string must outlive the use of the pointer and stay
// unchanged meanwhile.
const char16_t *u16(const QString &text) { return reinterpret_cast<const char16_t *>(text.utf16()); }

QByteArray terminalSettings(const QString &id, const QString &params, const QStringList &subTerminals)
{
    TGConfigurationContainer c;
    c.setString(QStringLiteral("ID"), id, true);
    c.setString(QStringLiteral("Name"), QStringLiteral("Terminál ") + id, true);
    c.setString(QStringLiteral("Driver"), QStringLiteral("Ombrel"), true);
    c.setString(QStringLiteral("Params"), params, true);
    for (int i = 0; i < subTerminals.size(); ++i) {
        // ID and Name that follow belong to the context STList/0, STList/1 and so on, and do not
        // replace the terminal's own.
        c.setContext(QStringLiteral("STList/%1").arg(i), true);
        c.setString(QStringLiteral("ID"), subTerminals[i], true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Čtečka ") + subTerminals[i], true);
    }
    c.setContext(QString(), false);
    return c.saveToByteArray();
}

QByteArray withoutMailOrigins(QByteArray bytes)
{
    // Takes the 0x1F field off a line's end, whether it is empty or holds 64 hex digits, "#" and a
    // number; a 0x1F elsewhere in the line stays. Latin-1 maps bytes one to one, so the others
    // come back unchanged.
    static const QRegularExpression origin(QStringLiteral("\x1f([0-9a-f]{64}#[0-9]+)?(?=\r\n)"));
    return QString::fromLatin1(bytes).remove(origin).toLatin1();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // The marker tells a file that cannot be opened from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.write(bytes);
}

void OmbrelDriver::SetUp()
{
    ASSERT_TRUE(driver.isOpen()) << dlerror();
    ASSERT_TRUE(driver.missing().empty());
    // The driver is loaded into this process and so sees its environment. importFile() counts on
    // this folder.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
}

void OmbrelDriver::TearDown() { qunsetenv("XDG_STATE_HOME"); }

int OmbrelDriver::registerTerminal(const QString &id, const QString &params, const QStringList &subTerminals)
{
    QString error;
    const int handle = driver.registerBytes(id, terminalSettings(id, params, subTerminals), &error);
    EXPECT_GT(handle, 0) << error.toStdString();
    return handle;
}

QString OmbrelDriver::registrationError(const QString &id, const QString &params)
{
    QString error;
    const int handle = driver.registerBytes(id, terminalSettings(id, params), &error);
    EXPECT_EQ(handle, -1);
    return error;
}

std::optional<int> OmbrelDriver::begin(int handle)
{
    // Values a driver would not give: a threaded flag it leaves untouched fails the check below.
    std::int32_t count = -1, threaded = 7;
    if (!driver.beginHistoryReceiving(handle, &count, &threaded))
        return std::nullopt;
    EXPECT_EQ(threaded, 0);
    return count;
}

ReceivedRecord OmbrelDriver::receive(int handle)
{
    TextBuffer terminal(256), key(256), operation(256);
    ReceivedRecord r;
    std::int32_t canContinue = 7, last = 7;
    r.ok = driver.receiveOfHistoryRecord(handle, terminal.data(), key.data(), operation.data(), &r.timeStamp,
                                         &canContinue, &last) != 0;
    r.canContinue = canContinue != 0;
    if (r.ok) {
        r.terminalID = terminal.text();
        r.keyID = key.text();
        r.operationID = operation.text();
        r.last = last != 0;
        TextBuffer mail(256);
        std::int32_t copy = -1;
        // Asked right after the receive, because the origin is that of the record delivered last.
        EXPECT_TRUE(driver.historyRecordOrigin(handle, mail.data(), &copy));
        r.mail = mail.text();
        r.copy = copy;
    } else {
        r.error = driver.lastError(handle);
    }
    return r;
}

bool OmbrelDriver::end(int handle) { return driver.endHistoryReceiving(handle) != 0; }

std::vector<ReceivedRecord> OmbrelDriver::readAll(int handle)
{
    std::vector<ReceivedRecord> records;
    const std::optional<int> count = begin(handle);
    EXPECT_TRUE(count.has_value()) << driver.lastError(handle).toStdString();
    if (count.value_or(0) > 0) {
        for (;;) {
            ReceivedRecord r = receive(handle);
            records.push_back(r);
            // An error after which the driver can go on is kept as an entry and the read
            // continues: a good line, a bad one and a good last one give three entries.
            if ((r.ok && r.last) || (!r.ok && !r.canContinue))
                break;
        }
    }
    // The read is ended after an error or an empty history as well, as the host would do.
    EXPECT_TRUE(end(handle)) << driver.lastError(handle).toStdString();
    return records;
}

std::optional<QStringList> OmbrelDriver::readLog(int handle)
{
    std::int32_t supported = 0, count = -1, threaded = 7, last = 0;
    if (!driver.LOGMessagesSupported(handle, &supported))
        return std::nullopt;
    QStringList messages;
    // No support gives an empty list, the same as a log without messages; a failed call gives
    // nullopt.
    if (!supported)
        return messages;
    if (!driver.beginLOGMessagesReceiving(handle, &count, &threaded))
        return std::nullopt;
    for (int i = 0; i < count && !last; ++i) {
        TextBuffer terminal(256), description(256), category(256), comment(4096);
        if (!driver.receiveLOGMessage(handle, terminal.data(), description.data(), category.data(), comment.data(),
                                      &last))
            return std::nullopt;
        messages << description.text() + u'|' + category.text() + u'|' + comment.text();
    }
    if (!driver.endLOGMessagesReceiving(handle))
        return std::nullopt;
    return messages;
}

QString OmbrelDriver::importFile(const QString &terminalID) const
{
    // Must agree with the driver's own path: for T1 it is kvorix/Ombrel/_IMP_T1.Kyl under the
    // state folder.
    return state.path() + QStringLiteral("/kvorix/Ombrel/_IMP_") + terminalID + QStringLiteral(".Kyl");
}
