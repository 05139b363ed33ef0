/*
 * Holds the one session pointer through which reports reach the running program; it is borrowed,
 * so whoever installs a session keeps it alive until it is replaced or removed.
 */
#include "TReportSession.h"

#include "DBPlatform.h"
#include "TGException.h"

#include <QCoreApplication>

namespace {
TReportSession *g_session = nullptr;
}

TReportSession &TReportSession::current()
{
    if (!g_session)
        throw TGException(QCoreApplication::translate("TReportSession",
                                                      "Sestavy nemají k dispozici přihlášeného uživatele a databázi."));
    return *g_session;
}

bool TReportSession::installed()
{
    return g_session != nullptr;
}

TReportSession *TReportSession::install(TReportSession *session)
{
    TReportSession *previous = g_session;
    g_session = session;
    return previous;
}

TDBPlatformCode TReportSession::sqlPlatform()
{
    // Asked of the connection at each call, nothing is cached.
    return getDBPlatformOfConnection(connection());
}
