/*
 * Fills a terminal's settings from a configuration container, then builds the same kind of object
 * for each entry of its STList, so sub-terminals may nest. The terminal's own values come first,
 * and a failure there leaves no object. The reader lookup afterwards works on the masks read here.
 */
#include "DriverTerminalSettings.h"

#include "TGConfigurationContainer.h"

#include <type_traits>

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
    readSubTerminals(container);
}

void TTerminalSettings::readValues(TGConfigurationContainer &c)
{
    ID = c.getString(QStringLiteral("ID"));
    Name = c.getString(QStringLiteral("Name"));
    // The type of each field picks the getter at compile time; a TTerminalKind travels as an
    // integer and goes through terminalKindOfCode.
    forEachOptionalKey(*this, [&c](const char *key, auto &field, auto defaultValue) {
        using Field = std::decay_t<decltype(field)>;
        const QString name = QLatin1String(key);
        if constexpr (std::is_same_v<Field, QString>)
            field = c.getStringDefault(name, defaultValue);
        else if constexpr (std::is_same_v<Field, bool>)
            field = c.getBooleanDefault(name, defaultValue);
        else if constexpr (std::is_same_v<Field, TTerminalKind>)
            field = terminalKindOfCode(c.getIntegerDefault(name, int(defaultValue)));
        else
            field = c.getIntegerDefault(name, defaultValue);
    });
}

// A damaged sub-terminal entry ends the list quietly: the terminal itself stays
// usable with the sub-terminals read before it.
void TTerminalSettings::readSubTerminals(TGConfigurationContainer &c)
{
    try {
        const int index = c.indexOf(QStringLiteral("STList"));
        if (index < 0)
            return;
        TGConfigurationContainer *list = c.getElement(index);
        const int n = list->currentGetCountOfElements();
        // An entry is built whole before it joins the list: when the third of five throws, two
        // stay and the last two are not read.
        for (int i = 0; i < n; ++i)
            m_subTerminals.push_back(std::make_unique<TTerminalSettings>(*list->currentGetElement(i)));
    } catch (const TGException &) {
    }
}

QString TTerminalSettings::GetReaderTerminalID(int reader) const
{
    if (m_subTerminals.empty() || reader < 1 || reader > 32)
        return ID;
    // Reader 3 gives 1 << 2 = 4, so a ReaderMask of 5 covers readers 1 and 3. Unsigned, because
    // reader 32 needs the top bit.
    const unsigned bit = 1u << (reader - 1);
    if (static_cast<unsigned>(ReaderMask) & bit)
        return ID;
    // When two sub-terminals claim a reader, the first in the list wins.
    for (const auto &sub : m_subTerminals)
        if (static_cast<unsigned>(sub->ReaderMask) & bit)
            return sub->ID;
    return ID;
}

} // namespace kvorix::driver
