#pragma once
// "G String functions"": the system's text routines for scripts.

class TScriptUnit;

class TGStrUtilRTTIModule {
public:
    explicit TGStrUtilRTTIModule(TScriptUnit &unit);
};
