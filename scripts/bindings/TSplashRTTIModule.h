#pragma once
// The class TSplashWindow, the small waiting window.

class TScriptUnit;

class TSplashRTTIModule {
public:
    explicit TSplashRTTIModule(TScriptUnit &unit);
};
