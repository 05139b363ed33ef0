#pragma once
// The zip writer (minizip), opened when the first OpenDocument package is
// written, never at the program's start. The functions keep the library's
// names: minizip::zip...

#include "LazyLibrary.h"

#include <zip.h>

namespace minizip {

TLazyLibrary &library();

KVORIX_LAZY_FUNCTION(library, zipOpen2_64)
KVORIX_LAZY_FUNCTION(library, zipOpenNewFileInZip64)
KVORIX_LAZY_FUNCTION(library, zipWriteInFileInZip)
KVORIX_LAZY_FUNCTION(library, zipCloseFileInZip)
KVORIX_LAZY_FUNCTION(library, zipClose)

} // namespace minizip
