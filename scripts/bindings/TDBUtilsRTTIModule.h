#pragma once
// "G Database Utilities": commands, counts, serial numbers, SQL texts of the database's platform and the event log.

class TScriptUnit;

class TDBUtilsRTTIModule {
public:
    explicit TDBUtilsRTTIModule(TScriptUnit &unit);
};
