#pragma once
// "G Format functions": money and numbers in words.

class TScriptUnit;

class TFormatFcRTTIModule {
public:
    explicit TFormatFcRTTIModule(TScriptUnit &unit);
};
