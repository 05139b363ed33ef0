#pragma once
// "G Date & time functions": the system's date routines and a few calendar routines.

class TScriptUnit;

class TGDatUtilRTTIModule {
public:
    explicit TGDatUtilRTTIModule(TScriptUnit &unit);
};
