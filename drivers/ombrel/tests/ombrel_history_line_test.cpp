// Lines of the history file: fields, the key inside the card field, date and time.

#include "HistoryLine.h"
#include "OmbrelParameters.h"

#include <gtest/gtest.h>

using namespace kvorix::driver::ombrel;

namespace {

// EncodeDate gives whole days and EncodeTime a fraction of a day, so their sum is one stamp: noon
// is the date's number plus 0.5.
TDateTime at(int y, int mo, int d, int h, int mi, int s) { return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, 0); }

TEST(HistoryLine, FieldsAreTrimmedAndTheTimeIsReadAsHoursMinutesSeconds)
{
    // Keys stay text, so the leading zeros of 0012345678 survive. A time without seconds counts as
    // second 0, an hour may have one digit, and an empty card or operation field is accepted.
    const struct {
        const char *line;
        const char *terminal, *key, *operation;
        TDateTime time;
    } cases[] = {
        {"T1,0012345678,20240105,1,07:05:30", "T1", "0012345678", "1", at(2024, 1, 5, 7, 5, 30)},
        {" T1 , 0012345678 , 20240105 , 2 , 7:05:30 ", "T1", "0012345678", "2", at(2024, 1, 5, 7, 5, 30)},
        {"T1,ABC,20241231,10,23:59", "T1", "ABC", "10", at(2024, 12, 31, 23, 59, 0)},
        {"T1,,20240229,,00:00:00", "T1", "", "", at(2024, 2, 29, 0, 0, 0)},
        {"T1,K,20240105,1,\t12:00:01\r", "T1", "K", "1", at(2024, 1, 5, 12, 0, 1)},
    };
    for (const auto &c : cases) {
        const HistoryRecord r = parseHistoryLine(QString::fromUtf8(c.line), {});
        EXPECT_EQ(r.terminalID, QString::fromUtf8(c.terminal)) << c.line;
        EXPECT_EQ(r.keyID, QString::fromUtf8(c.key)) << c.line;
        EXPECT_EQ(r.operationID, QString::fromUtf8(c.operation)) << c.line;
        EXPECT_DOUBLE_EQ(r.timeStamp, c.time) << c.line;
    }
}

TEST(HistoryLine, KeyCanBePartOfTheCardField)
{
    // The start counts from 1. In the nine characters AB1234XYZ, start 3 with length 4 gives 1234,
    // and start 7 with length 20 gives only the three that are left. Start 30 lies past the end
    // and gives an empty key without failing. With the flag false, start and length are ignored.
    const QString line = QStringLiteral("T1,AB1234XYZ,20240105,1,07:00:00");
    EXPECT_EQ(parseHistoryLine(line, {true, 3, 4}).keyID, QStringLiteral("1234"));
    EXPECT_EQ(parseHistoryLine(line, {true, 7, 20}).keyID, QStringLiteral("XYZ"));
    EXPECT_EQ(parseHistoryLine(line, {true, 30, 4}).keyID, QString());
    EXPECT_EQ(parseHistoryLine(line, {false, 3, 4}).keyID, QStringLiteral("AB1234XYZ"));
}

TEST(HistoryLine, BadLinesFailWithTheirReason)
{
    // Form and range fail with different texts. 2024-01-05 has the wrong form and is quoted, while
    // 20240230 has eight digits and fails only when the date is encoded; 7.00.00 and 24:00:00
    // differ in the same way. Whatever follows the fourth comma belongs to the time, so an extra
    // field is quoted with it.
    const struct {
        const char *line;
        const char *text;
    } cases[] = {
        {"T1,123,20240105,1", "Chybný formát řádku!"},
        {"", "Chybný formát řádku!"},
        {"T1,123,2024-01-05,1,07:00:00", "'2024-01-05' není platné datum"},
        {"T1,123,20240230,1,07:00:00", "Neplatný argument pro kódování data"},
        {"T1,123,20240105,1,7.00.00", "'7.00.00' není platný čas"},
        {"T1,123,20240105,1,07:0:00", "'07:0:00' není platný čas"},
        {"T1,123,20240105,1,24:00:00", "Neplatný argument pro kódování času"},
        {"T1,123,20240105,1,", "'' není platný čas"},
        {"T1,123,20240105,1,07:00:00,navic", "'07:00:00,navic' není platný čas"},
        {"T1,K0001\x1b[2Jevil,20240105,1,07:00:00", "Řádek obsahuje řídicí znak!"},
        {"T1,K0001,20240105,1\x7f,07:00:00", "Řádek obsahuje řídicí znak!"},
    };
    for (const auto &c : cases) {
        try {
            parseHistoryLine(QString::fromUtf8(c.line), {});
            // Without this a line that parses would pass the test, because the comparison stands
            // only in the catch block.
            ADD_FAILURE() << c.line << " was read";
        } catch (const TOmbrelTerminalAPIException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.text)) << c.line;
        }
    }
}

} // namespace
