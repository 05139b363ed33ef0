/*
 * Carries texts between QString and a caller's UTF-16 buffers.
 */
#include "DriverText.h"

#include <algorithm>
#include <cstring>

namespace kvorix::driver {

QString fromDriverText(const char16_t *text)
{
    if (!text)
        return {};
    return QString::fromUtf16(text);
}

void toDriverBuffer(const QString &text, char16_t *buffer, int maxChars)
{
    if (!buffer || maxChars < 0)
        return;
    qsizetype count = std::min<qsizetype>(text.size(), maxChars);
    // With maxChars 3, "ab" and an emoji (four units) would be cut inside the pair, so two units
    // are copied.
    if (count > 0 && count < text.size() && text.at(count - 1).isHighSurrogate())
        --count;
    if (count > 0)
        std::memcpy(buffer, text.utf16(), static_cast<size_t>(count) * sizeof(char16_t));
    buffer[count] = u'\0';
}

} // namespace kvorix::driver
