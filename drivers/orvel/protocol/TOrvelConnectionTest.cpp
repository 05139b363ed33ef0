// The connection test: everything the terminal tells about itself, as one text
// for the user, and the short form of the information test. Both only read.
// Texts have a fixed Czech form, whatever the machine's locale: lines end with a
// CR alone, dates read d.M.yyyy H:mm:ss.

#include "OrvelTypeCodes.h"
#include "TOrvelAPI.h"
#include "DriverTerminalSettings.h"

#include <cmath>

namespace kvorix::orvel {

namespace {

// Asks the terminal for its status, network settings, function and configuration blocks and reset
// counters, and formats them as a report, or returns a few of them as separate values. The long
// test passes one Report through helpers that add lines to it, and takes the control unit or the
// terminal form of each block according to the terminal type. The reader states are read for a
// control unit only. When a read throws TGException, both tests put their own text in front of the
// message and pass the same exception on.
QString dateTimeText(TDateTime value)
{
    quint16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
    DecodeDate(value, year, month, day);
    DecodeTime(value, hour, minute, second, ms);
    return QStringLiteral("%1.%2.%3 %4:%5:%6")
        .arg(day)
        .arg(month)
        .arg(year)
        .arg(hour)
        .arg(minute, 2, 10, QChar(u'0'))
        .arg(second, 2, 10, QChar(u'0'));
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, u'0'); }

// Gathers the text in memory, so that ConnectionTest can still show what was read before a
// failure.
class Report {
public:
    // Called without an argument it adds a bare CR, which makes the empty line between sections.
    void line(const QString &text = {}) { m_text += text + u'\r'; }
    void heading(const QString &text)
    {
        line(text);
        line(QString(93, u'-'));
    }
    // The number of tabs comes with each field, because names of different length need a different
    // number to line up the values.
    void value(const QString &name, int tabs, const QString &value) { line(name + u':' + QString(tabs, u'\t') + value); }
    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// How much a table of v blocks of 8 KB holds.
QString tableSize(int blocks, int recordSize)
{
    // Two blocks of 26-byte records give "2 (16 KB  ->  630 záznamů 26B)": 16384 / 26 is rounded
    // down, so a partial record does not count.
    return QStringLiteral("%1 (%2 KB  ->  %3 záznamů %4B)")
        .arg(blocks)
        .arg(blocks * 8)
        .arg(blocks * 8192 / recordSize)
        .arg(recordSize);
}

// The pointer carries no length, so fields must be the table that belongs to this very block. The
// three table sizes are recognised by field name: renaming one in its table would turn its line
// back into a plain number.
void blockLines(Report &report, const std::uint8_t *block, std::span<const TOrvelField> fields)
{
    for (const TOrvelField &field : fields) {
        const int v = fieldValue(block, field);
        const QString name = QString::fromLatin1(field.name);
        QString text = QString::number(v);
        if (name == QLatin1String("tableNextTimeZones"))
            text = tableSize(v, 29);
        else if (name == QLatin1String("tableOfCards"))
            text = tableSize(v, 26);
        else if (name == QLatin1String("events"))
            text = tableSize(v, 11);
        report.value(name, field.tabs, text);
    }
}

// The daylight-saving change the terminal holds, when it holds a possible one.
void timeChangeLines(Report &report, int dayCh, int monthCh, int hourCh)
{
    // A day of 0 or 0x80, or a month of 0, means that there is no change to show, and the report
    // gets no line for it.
    if (dayCh == 0 || dayCh == 0x80 || monthCh == 0)
        return;
    // The low six bits are the day and 0x40 is the direction: 0x5F gives day 31 and a shift of +1
    // hour.
    const int day = dayCh & 0x3F;
    quint16 year = 0, month = 0, today = 0;
    DecodeDate(Now(), year, month, today);
    // The terminal gives no year, so the length of the month is taken from the current one; 29
    // February passes only in a leap year. The month is tested first, because the QDate needs a
    // valid one.
    if (monthCh > 12 || day < 1 || day > QDate(year, monthCh, 1).daysInMonth() || hourCh > 23)
        return;
    report.line(QStringLiteral("Datum čas přechodu času: ") + twoDigits(day) + u'.' + twoDigits(monthCh) + u' '
                + twoDigits(hourCh) + QStringLiteral(":00"));
    report.line((dayCh & 0x40) ? QStringLiteral("Posun o +1 hodinu") : QStringLiteral("Posun o -1 hodinu"));
    report.line();
}

} // namespace

void TOrvelAPI::ConnectionTest(QString &text)
{
    // Declared outside the try block so that the handler can still reach the lines gathered so
    // far.
    Report report;
    try {
        report.line(QStringLiteral("Verze firmware: ") + QString::number(m_firmwareVersion));
        report.line(QStringLiteral("Druh produktu: %1   (%2)").arg(m_terminalType).arg(typeCodeOf(m_terminalType)));
        report.line();

        const TOrvelStatus status = ReadStatus();
        report.line(QStringLiteral("Datum a čas: ") + dateTimeText(status.dateTime));
        report.line();
        report.line(QStringLiteral("Počet karet (se saldem): ") + QString::number(status.cardCount));
        report.line();
        report.line(QStringLiteral("Počet záznamů historie: ") + QString::number(status.historyCount));
        report.line();

        const TOrvelNetworkSettings network = ReadNetworkSettings();
        report.heading(QStringLiteral("Síťové parametry terminálu:"));
        report.line(QStringLiteral("IP adresa: \t\t") + TOrvelNetworkSettings::addressText(network.ipAddress));
        report.line(QStringLiteral("UDP port: \t\t") + QString::number(network.udpPort));
        report.line(QStringLiteral("Maska: \t\t\t") + TOrvelNetworkSettings::addressText(network.mask));
        report.line(QStringLiteral("Brána: \t\t\t") + TOrvelNetworkSettings::addressText(network.gateway));
        report.line(QStringLiteral("On-line server IP: \t\t") + TOrvelNetworkSettings::addressText(network.onlineServerIP));
        report.line(QStringLiteral("On-line server UDP port: \t") + QString::number(network.onlineServerPort));
        report.line(QStringLiteral("MAC adresa: \t\t") + network.macText());
        report.line();

        // Decides which pair of block methods is used below; the two products answer the same
        // commands with blocks of different length.
        const bool controlUnit = m_terminalType == 2;
        if (controlUnit) {
            const TControlUnitFunctionInfo info = ReadControlUnitFunctionInfo();
            // Day, month and hour of the time change stand at indexes 32 to 34 of this block, and
            // at 14 to 16 of the terminal's shorter one.
            timeChangeLines(report, info[32], info[33], info[34]);
            report.heading(QStringLiteral("Hodnoty funkčních proměnných řídící jednotky:"));
            blockLines(report, info.data(), controlUnitFunctionFields());
        } else {
            const TTerminalFunctionInfo info = ReadTerminalFunctionInfo();
            timeChangeLines(report, info[14], info[15], info[16]);
            report.heading(QStringLiteral("Hodnoty funkčních proměnných terminálu:"));
            blockLines(report, info.data(), terminalFunctionFields());
        }
        report.line();

        if (controlUnit) {
            const TControlUnitConfiguration configuration = ReadControlUnitConfiguration();
            report.heading(QStringLiteral("Hodnoty konfiguračních proměnných řídící jednotky:"));
            blockLines(report, configuration.data(), controlUnitConfigurationFields());
        } else {
            const TTerminalConfiguration configuration = ReadTerminalConfiguration();
            report.heading(QStringLiteral("Hodnoty konfiguračních proměnných terminálu:"));
            blockLines(report, configuration.data(), terminalConfigurationFields());
        }
        report.line();

        if (controlUnit) {
            // SkipEmptyParts turns an empty reply into an empty list instead of one blank state.
            const QStringList states = ReadReaderStates().split(u';', Qt::SkipEmptyParts);
            report.heading(QStringLiteral("Počty neúspěšných pokusů o komunikaci se čtečkama:"));
            for (int i = 0; i < states.size(); ++i) {
                const QString number = QString::number(i + 1);
                // 255 marks a reader that is not active, so it is shown as such and not as a count
                // of failures.
                report.line(states.at(i) == QLatin1String("255") ? number + QStringLiteral(". čtečka: -   <neaktivní>")
                                                                  : number + QStringLiteral(". čtečka: ") + states.at(i));
            }
            report.line();
        }

        const TOrvelResetCounters resets = ReadResetCounters();
        report.heading(QStringLiteral("Počty jednotlivých druhů resetů terminálu:"));
        report.line(QStringLiteral("Power fail reset:\t\t") + QString::number(resets.powerFail));
        report.line(QStringLiteral("External reset:\t\t") + QString::number(resets.external));
        report.line(QStringLiteral("Watchdog reset:\t\t") + QString::number(resets.watchdog));
        report.line(QStringLiteral("Crystal fail reset:\t\t") + QString::number(resets.crystalFail));
        report.line();
    } catch (TGException &e) {
        // The exception is caught by reference and changed in place, and the bare throw passes on
        // that same object with its type kept.
        e.setMessage(QStringLiteral("Chyba testu připojení terminálu!\r\r") + report.text() + u'\r' + e.message());
        throw;
    }
    // The output is assigned only here, so after an exception the caller's text is unchanged.
    text = QStringLiteral("Test spojení proběhl v pořádku.\r\r") + report.text();
}

// Returns false only for a reader that fails the check; a failed read throws instead. The outputs
// are filled before the readers are looked at, so they hold good with either result.
bool TOrvelAPI::InfoTest(QString &text1, QString &text2, QString &text3, int &int1, int &int2, int &int3, int &int4)
{
    try {
        text1 = QString::number(m_firmwareVersion);
        text2.clear();
        const TOrvelStatus status = ReadStatus();
        // int1 and int3 have no value to report here and are set to -1.
        int1 = -1;
        int2 = status.cardCount;
        int3 = -1;
        int4 = status.historyCount;
        text3 = ReadNetworkSettings().macText();
        // Only a control unit has reader states to judge, so other types pass once the reads
        // succeed. The type comes from the settings here, while ConnectionTest goes by
        // m_terminalType.
        if (m_settings.Type != controlUnitTypeCode())
            return true;
        // A reader of the terminal is sound when the unit reached it at most 3 times in vain.
        const QStringList states = ReadReaderStates().split(u';', Qt::SkipEmptyParts);
        for (int reader = 1; reader <= 16; ++reader) {
            if (!(static_cast<quint32>(m_settings.ReaderMask) & (1u << (reader - 1))))
                continue;
            // A reader that the settings name but the reply leaves out fails too. So does one
            // reported as 255, since that is above the limit; the size test must come first to
            // keep the index in range.
            if (reader > states.size() || states.at(reader - 1).toInt() >= 4)
                return false;
        }
        return true;
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba testu připojení terminálu!\r") + e.message());
        throw;
    }
}

} // namespace kvorix::orvel
