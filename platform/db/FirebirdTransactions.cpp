// Qt's Firebird driver starts every transaction without a parameter block,
// that is with the server's defaults, among them a wait for another
// transaction's lock that has no end: a save of a row another program holds
// would freeze its window for as long as that program keeps it. The program
// therefore has isc_start_transaction of its own: the executable exports it
// (see this folder's CMakeLists.txt), so the driver's calls reach it before
// the client library's. A transaction started without a parameter block gets
// the server's defaults (concurrency, read and write) with the calling
// thread's lock wait (LockWait.h); any other goes on as it is. Both go to the
// client library's isc_start_multiple.

#include "FirebirdClient.h"
#include "LockWait.h"

#include <QtEndian>

#include <cstdarg>
#include <vector>

namespace {

// The transaction element block of isc_start_multiple.
struct TTransactionElement {
    isc_db_handle *database;
    int parametersLength;
    const char *parameters;
};

QByteArray defaultParameters()
{
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3)).append(char(isc_tpb_write)).append(char(isc_tpb_concurrency));
    const int seconds = firebirdLockWait();
    if (seconds <= 0) {
        tpb.append(char(isc_tpb_nowait));
        return tpb;
    }
    char value[4];
    qToLittleEndian<qint32>(seconds, value);
    tpb.append(char(isc_tpb_wait)).append(char(isc_tpb_lock_timeout)).append(char(4)).append(value, 4);
    return tpb;
}

} // namespace

extern "C" __attribute__((visibility("default"))) ISC_STATUS isc_start_transaction(ISC_STATUS *status,
                                                                                    isc_tr_handle *transaction,
                                                                                    short count, ...)
{
    const QByteArray ours = defaultParameters();
    std::vector<TTransactionElement> elements(size_t(std::max<short>(count, 0)));
    va_list arguments;
    va_start(arguments, count);
    for (TTransactionElement &e : elements) {
        e.database = va_arg(arguments, isc_db_handle *);
        e.parametersLength = va_arg(arguments, int);
        e.parameters = va_arg(arguments, const char *);
        if (e.parametersLength == 0 || !e.parameters) {
            e.parametersLength = int(ours.size());
            e.parameters = ours.constData();
        }
    }
    va_end(arguments);
    return fbclient::isc_start_multiple(status, transaction, count, elements.data());
}
