/*
 * Hands all the xlsx wrappers one shared TLazyLibrary, built on first use.
 */
#include "XlsxWriterLibrary.h"

namespace xlsx {

TLazyLibrary &library()
{
    static TLazyLibrary writer(QStringLiteral("libxlsxwriter.so.4"));
    return writer;
}

} // namespace xlsx
