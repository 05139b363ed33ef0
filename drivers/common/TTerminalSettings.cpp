/*
 * Reads one terminal's settings from a configuration container and tells which terminal a reader
 * number belongs to. The constructor takes the plain values first, where a failure ends the
 * construction, and then the STList entries, each built as a further TTerminalSettings with its
 * own nested list. GetReaderTerminalID afterwards compares the ReaderMask bits of the terminal and
 * its sub-terminals.
 */
#include "TTerminalSettings.h"

#include "TGConfigurationContainer.h"

namespace kvorix::driver {

namespace {
const QString readFailure = QStringLiteral("Chyba při načtení nastavení terminálu z ccf kontejneru!");
}

TTerminalSettings::TTerminalSettings(TGConfigurationContainer &container)
{
    try {
        readValues(container);
    } catch (const TGException &e) {
        throw TTerminalSettingsException(readFailure + u'\r' + e.message());
    } catch (const std::exception &e) {
        throw TTerminalSettingsException(readFailure + u'\r' + QString::fromLocal8Bit(e.what()));
    }
    // Stands outside the try because it deals with a TGException itself; an exception of another
    // kind leaves the constructor without the prefix above.
    readSubTerminals(container);
}

void TTerminalSettings::readValues(TGConfigurationContainer &c)
{
    // ID and Name are the only values read without a fallback; each one after them names its own,
    // such as 9600 for BaudRate.
    ID = c.getString(QStringLiteral("ID"));
    Name = c.getString(QStringLiteral("Name"));
    TermText = c.getStringDefault(QStringLiteral("TermText"), {});
    CTCode = c.getStringDefault(QStringLiteral("CTCode"), {});
    ReaderMask = c.getIntegerDefault(QStringLiteral("ReaderMask"), 0);
    RelayMask = c.getIntegerDefault(QStringLiteral("RelayMask"), 0);
    CompName = c.getStringDefault(QStringLiteral("CompName"), {});
    LCode = c.getStringDefault(QStringLiteral("LCode"), {});
    Driver = c.getStringDefault(QStringLiteral("Driver"), {});
    Type = c.getStringDefault(QStringLiteral("Type"), {});
    CommType = c.getIntegerDefault(QStringLiteral("CommType"), 0);
    Host = c.getStringDefault(QStringLiteral("Host"), {});
    Port = c.getIntegerDefault(QStringLiteral("Port"), 0);
    ComPort = c.getStringDefault(QStringLiteral("ComPort"), {});
    BaudRate = c.getIntegerDefault(QStringLiteral("BaudRate"), 9600);
    Parity = c.getIntegerDefault(QStringLiteral("Parity"), 0);
    Params = c.getStringDefault(QStringLiteral("Params"), {});
    Kind = c.getIntegerDefault(QStringLiteral("Kind"), 0);
    NoMonitoring = c.getBooleanDefault(QStringLiteral("NoMonitoring"), false);
    UseKeyID2 = c.getBooleanDefault(QStringLiteral("UseKeyID2"), false);
    IgUnIDMedium = c.getBooleanDefault(QStringLiteral("IgUnIDMedium"), false);
    NoGenDateTime = c.getBooleanDefault(QStringLiteral("NoGenDateTime"), false);
    NoSaldoRights = c.getBooleanDefault(QStringLiteral("NoSaldoRights"), false);
    NoTemplates = c.getBooleanDefault(QStringLiteral("NoTemplates"), false);
    WriteToLOG = c.getBooleanDefault(QStringLiteral("WriteToLOG"), false);
    LOGFile = c.getStringDefault(QStringLiteral("LOGFile"), {});
    SendDataByMail = c.getBooleanDefault(QStringLiteral("SendDataByMail"), false);
    MAILFile = c.getStringDefault(QStringLiteral("MAILFile"), {});
    SMTPServer = c.getStringDefault(QStringLiteral("SMTPServer"), {});
    SMTPPort = c.getIntegerDefault(QStringLiteral("SMTPPort"), 25);
    User = c.getStringDefault(QStringLiteral("User"), {});
    Passwd = c.getStringDefault(QStringLiteral("Passwd"), {});
    Sender = c.getStringDefault(QStringLiteral("Sender"), {});
    Recepient = c.getStringDefault(QStringLiteral("Recepient"), {});
    UseRB = c.getBooleanDefault(QStringLiteral("UseRB"), false);
    RBHost = c.getStringDefault(QStringLiteral("RBHost"), {});
    RBPort = c.getIntegerDefault(QStringLiteral("RBPort"), 15500);
    ServiceCommands = c.getBooleanDefault(QStringLiteral("ServiceCommands"), false);
}

// A damaged sub-terminal entry ends the list quietly: the terminal itself stays
// usable with the sub-terminals read before it.
void TTerminalSettings::readSubTerminals(TGConfigurationContainer &c)
{
    try {
        const int index = c.indexOf(QStringLiteral("STList"));
        // A container without the list is a plain terminal, not an error.
        if (index < 0)
            return;
        TGConfigurationContainer *list = c.getElement(index);
        const int n = list->currentGetCountOfElements();
        // The full constructor runs before push_back, so an entry that fails adds nothing: if the
        // third one throws, the first two remain.
        for (int i = 0; i < n; ++i)
            m_subTerminals.push_back(std::make_unique<TTerminalSettings>(*list->currentGetElement(i)));
    } catch (const TGException &) {
    }
}

// Reader n has bit n-1. With an own mask of 3 and a sub-terminal mask of 12, reader 3 has the
// value 4 and gives the sub-terminal's ID, while reader 5 has 16, matches neither and gives the
// own ID.
QString TTerminalSettings::GetReaderTerminalID(int reader) const
{
    // The range check also keeps the shift below within 0 to 31, as a wider one would be
    // undefined.
    if (m_subTerminals.empty() || reader < 1 || reader > 32)
        return ID;
    // Unsigned, so that reader 32 can use the top bit.
    const unsigned bit = 1u << (reader - 1);
    // The terminal's own mask is asked first and wins over a sub-terminal that claims the same
    // reader.
    if (static_cast<unsigned>(ReaderMask) & bit)
        return ID;
    // The first match in list order wins. Only direct sub-terminals are asked, not the ones nested
    // in them.
    for (const auto &sub : m_subTerminals)
        if (static_cast<unsigned>(sub->ReaderMask) & bit)
            return sub->ID;
    return ID;
}

} // namespace kvorix::driver
