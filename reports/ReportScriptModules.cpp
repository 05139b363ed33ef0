/*
 * Passes the call on to two registrations, function libraries first.
 */
#include "ReportScriptModules.h"

#include "TFRGFunctionLibraries.h"
#include "TUsrRepLs_Browser.h"

void registerReportScriptModules()
{
    registerReportFunctionLibraries();
    TReportingUtilsRTTIModule::registerProcedures();
}
