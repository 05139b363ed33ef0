/*
 * Hands buffered input to a caller's array in instalments, with got carrying the fill level from
 * call to call.
 */
#include "LineChannel.h"

#include <algorithm>
#include <cstring>

namespace kvorix::tarnik {

void takeBuffered(QByteArray &buffer, std::uint8_t *data, int count, int &got)
{
    // got must not exceed count, because a negative n would become a huge size in memcpy.
    const int n = std::min<int>(count - got, static_cast<int>(buffer.size()));
    std::memcpy(data + got, buffer.constData(), static_cast<size_t>(n));
    buffer.remove(0, n);
    got += n;
}

} // namespace kvorix::tarnik
