/*
 * Parses the address and port fields to numbers, throwing EConvertError for a wrong number of
 * parts or a value out of range, and tests an address for being all zeros.
 */
#include "NetworkAddressText.h"

#include "ParameterForm.h"

#include <QStringList>

namespace kvorix::editors::orvel {

std::array<std::uint8_t, 4> parseNetworkAddress(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        throw EConvertError(QStringLiteral("Adresa '%1' nemá čtyři části oddělené tečkou.").arg(text.trimmed()));
    std::array<std::uint8_t, 4> address{};
    for (int i = 0; i < 4; ++i) {
        // Blanks around a part are dropped, as in "10. 0.0.1".
        const int value = parseInteger(parts.at(i).trimmed());
        // Checked as an int before the cast to a byte, which would turn 256 into 0.
        if (value < 0 || value > 255)
            throw EConvertError(QStringLiteral("Část adresy %1 leží mimo rozsah 0 - 255.").arg(value));
        address[static_cast<size_t>(i)] = static_cast<std::uint8_t>(value);
    }
    return address;
}

int parseNetworkPort(const QString &text)
{
    const int port = parseInteger(text.trimmed());
    if (port < 1 || port > 65535)
        throw EConvertError(QStringLiteral("Port %1 leží mimo rozsah 1 - 65535.").arg(port));
    return port;
}

bool isZeroAddress(const std::array<std::uint8_t, 4> &address)
{
    return address[0] == 0 && address[1] == 0 && address[2] == 0 && address[3] == 0;
}

} // namespace kvorix::editors::orvel
