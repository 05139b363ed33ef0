#pragma once
// The barcode library (zint), opened when the first barcode is encoded, never
// at the program's start. The functions keep the library's names: zint::ZBarcode_...

#include "LazyLibrary.h"

#include <zint.h>

namespace zint {

TLazyLibrary &library();

KVORIX_LAZY_FUNCTION(library, ZBarcode_Create)
KVORIX_LAZY_FUNCTION(library, ZBarcode_Delete)
KVORIX_LAZY_FUNCTION(library, ZBarcode_Encode)
KVORIX_LAZY_FUNCTION(library, ZBarcode_Buffer_Vector)

} // namespace zint
