#pragma once
// The class TProgressObject, the progress window.

class TScriptUnit;

class TPrgrssRTTIModule {
public:
    explicit TPrgrssRTTIModule(TScriptUnit &unit);
};
