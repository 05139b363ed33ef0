/*
 * Turns a terminal's database row into typed settings and writes those settings out as a
 * configuration container. The constructor reads the terminal's own row, then walks the second
 * dataset and builds one nested object from each of its rows. Coded columns are checked while
 * reading, so a bad code ends the construction with an exception and no half-read object exists.
 * Saving clears the target once, writes the terminal's own keys and then puts each sub-terminal in
 * a child container of its own.
 */
#include "TTerminalSettings.h"

#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <type_traits>

namespace {

QString settingText(TDataSet &row, const char *column) { return row.fieldByName(QLatin1String(column)).asString(); }
// An empty column reads as 0, so for the coded columns it selects whatever code 0 means: an empty
// C_BaudRate gives 9600.
int settingInteger(TDataSet &row, const char *column)
{
    const TField &field = row.fieldByName(QLatin1String(column));
    return field.isNull() ? 0 : field.asInteger();
}
// Only the value 1 counts as set; empty, 0, 2 or -1 all give false.
bool flag(TDataSet &row, const char *column) { return settingInteger(row, column) == 1; }

// Looks the name up before adding, so a child already there is reused instead of a second one
// being added under the same name.
TGConfigurationContainer &childContainer(TGConfigurationContainer &parent, const QString &name)
{
    if (TGConfigurationContainer *child = parent.currentFindElement(name))
        return *child;
    return *parent.currentGetElement(parent.currentAddItem(name, TGConfigurationContainer::Create()));
}

// Being noreturn, it can end a switch branch without a break, and callers need no return after it.
[[noreturn]] void badColumn(const char *column)
{
    throw TTerminalSettingsException(QStringLiteral("Neplatný parametr %1 !").arg(QLatin1String(column)));
}

} // namespace

kvorix::driver::TTerminalKind terminalKindOfPurpose(int purposeCode)
{
    using kvorix::driver::TTerminalKind;
    // The enum has int as its fixed underlying type, so casting an unlisted code is well defined;
    // 0 (an empty column) or 5 matches no case and ends as Attendance.
    switch (TTerminalPurpose(purposeCode)) {
    case TTerminalPurpose::Passage: return TTerminalKind::Passage;
    case TTerminalPurpose::AttendanceAndPassage: return TTerminalKind::AttendanceAndPassage;
    case TTerminalPurpose::Attendance: break;
    }
    return TTerminalKind::Attendance;
}

TTerminalSettings::TTerminalSettings(TDataSet &rows, TDataSet *subTerminals)
{
    readRow(rows);
    if (!subTerminals || subTerminals->isEmpty())
        return;
    // Each nested object is built without a dataset of its own, so the nesting stops at one level.
    // The constructor reads only the current row, which leaves moving the cursor to this loop.
    for (subTerminals->first(); !subTerminals->eof(); subTerminals->next())
        m_subTerminals.push_back(std::make_unique<TTerminalSettings>(*subTerminals));
}

void TTerminalSettings::readRow(TDataSet &row)
{
    ID = settingText(row, "Kod");
    Name = settingText(row, "Popis");
    TermText = settingText(row, "TextNaTerminalu");
    CTCode = settingText(row, "KodRidicihoTerminalu");
    ReaderMask = settingInteger(row, "MaskaCtecek");
    RelayMask = settingInteger(row, "MaskaRele");
    CompName = settingText(row, "NazevPocitace");
    LCode = settingText(row, "remoteBrokerLineCode");
    Driver = settingText(row, "Driver");
    Type = settingText(row, "C_TerminalType");
    CommType = settingInteger(row, "C_CommType");
    if (CommType < 0 || CommType > 3)
        badColumn("C_CommType");
    Host = settingText(row, "C_Host");
    Port = settingInteger(row, "C_Port");
    ComPort = settingText(row, "C_ComPort");
    // The column holds a code, not a speed: 1 becomes 19200, while a literal 9600 in the column
    // would be refused.
    switch (settingInteger(row, "C_BaudRate")) {
    case 0: BaudRate = 9600; break;
    case 1: BaudRate = 19200; break;
    default: badColumn("C_BaudRate");
    }
    Parity = settingInteger(row, "C_Parity");
    if (Parity < 0 || Parity > 2)
        badColumn("C_Parity");
    Params = settingText(row, "Parametry");
    Kind = terminalKindOfPurpose(settingInteger(row, "KodUrceni"));
    NoMonitoring = flag(row, "BezMonitorovani");
    UseKeyID2 = flag(row, "PouzitKodKarty2");
    IgUnIDMedium = flag(row, "IgnorovatNeznamaIDMedia");
    NoGenDateTime = flag(row, "GenerovatNastaveniBezCasu");
    NoSaldoRights = flag(row, "NegenerovatPrava_Saldo");
    NoTemplates = flag(row, "NegenerovatSablony");
    WriteToLOG = flag(row, "ZapisovatDoLOGSouboru");
    LOGFile = settingText(row, "LOGSoubor");
    // A name of spaces alone counts as none and switches logging off. The test has to follow both
    // reads, since it overrides the flag just taken from the row.
    if (LOGFile.trimmed().isEmpty())
        WriteToLOG = false;
    SendDataByMail = flag(row, "OdesilatNactenaDataMailem");
    MAILFile = settingText(row, "MAILSoubor");
    SMTPServer = settingText(row, "SMTPServer");
    SMTPPort = settingInteger(row, "SMTPport");
    User = settingText(row, "Uzivatel");
    Passwd = settingText(row, "Heslo");
    Sender = settingText(row, "Odesilatel");
    Recepient = settingText(row, "Prijemce");
    UseRB = flag(row, "useRemoteBroker");
    RBHost = settingText(row, "remoteBrokerHost");
    // Like every number of the row, an empty port reads as 0 (and is written to
    // the container as 0): the default 15500 belongs to the container's readers.
    RBPort = settingInteger(row, "remoteBrokerPort");
}

void TTerminalSettings::SaveToContainer(TGConfigurationContainer &container) const
{
    try {
        // Keys equal to their defaults are left out later, so without clearing, an older value or
        // an earlier sub-terminal could survive in the container.
        container.currentClear();
        writeValues(container);
        if (m_subTerminals.empty())
            return;
        TGConfigurationContainer &list = childContainer(container, QStringLiteral("STList"));
        // Calls writeValues, not SaveToContainer, so the shared container is not cleared again
        // between sub-terminals. The index is padded with zeros to at least three digits: 7 gives
        // "007".
        for (size_t i = 0; i < m_subTerminals.size(); ++i)
            m_subTerminals[i]->writeValues(childContainer(list, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'))));
    } catch (const TGException &e) {
        throw TTerminalSettingsException(QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!\r")
                                         + e.message());
    }
}

void TTerminalSettings::writeValues(TGConfigurationContainer &c) const
{
    c.currentSetString(QStringLiteral("ID"), ID, true);
    c.currentSetString(QStringLiteral("Name"), Name, true);
    // The field's type picks the setter at compile time. The branches must stay "if constexpr":
    // with a plain if, every branch would have to compile for every field type, and int(field)
    // does not for a QString. The last branch takes the remaining fields, the plain numbers.
    forEachOptionalKey(*this, [&c](const char *key, const auto &field, auto defaultValue) {
        using Field = std::decay_t<decltype(field)>;
        const QString name = QLatin1String(key);
        if constexpr (std::is_same_v<Field, QString>)
            c.currentSetStringDefault(name, field, defaultValue);
        else if constexpr (std::is_same_v<Field, bool>)
            c.currentSetBooleanDefault(name, field, defaultValue);
        else if constexpr (std::is_same_v<Field, kvorix::driver::TTerminalKind>)
            c.currentSetIntegerDefault(name, int(field), int(defaultValue));
        else
            c.currentSetIntegerDefault(name, field, defaultValue);
    });
}
