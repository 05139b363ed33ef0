#pragma once
// The Firebird client library (libfbclient), opened when a Firebird database
// is first created, attached to or described, never at the program's start.
// The functions keep the library's names and signatures: fbclient::isc_...

#include "LazyLibrary.h"

#include <ibase.h>

namespace fbclient {

TLazyLibrary &library();

KVORIX_LAZY_FUNCTION(library, fb_cancel_operation)
KVORIX_LAZY_FUNCTION(library, fb_interpret)
KVORIX_LAZY_FUNCTION(library, isc_attach_database)
KVORIX_LAZY_FUNCTION(library, isc_database_info)
KVORIX_LAZY_FUNCTION(library, isc_detach_database)
KVORIX_LAZY_FUNCTION(library, isc_drop_database)
KVORIX_LAZY_FUNCTION(library, isc_dsql_describe)
KVORIX_LAZY_FUNCTION(library, isc_dsql_describe_bind)
KVORIX_LAZY_FUNCTION(library, isc_dsql_exec_immed2)
KVORIX_LAZY_FUNCTION(library, isc_dsql_execute_immediate)
KVORIX_LAZY_FUNCTION(library, isc_dsql_fetch)
KVORIX_LAZY_FUNCTION(library, isc_dsql_prepare)
KVORIX_LAZY_FUNCTION(library, isc_rollback_transaction)
KVORIX_LAZY_FUNCTION(library, isc_start_multiple)

} // namespace fbclient
