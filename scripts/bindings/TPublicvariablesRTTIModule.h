#pragma once
// "G Public variables": reading and writing the application's public variables.

class TScriptUnit;

class TPublicvariablesRTTIModule {
public:
    explicit TPublicvariablesRTTIModule(TScriptUnit &unit);
};
