#pragma once
// "G Messages": the system's message boxes and input dialogs.

class TScriptUnit;

class TGMessagsRTTIModule {
public:
    explicit TGMessagsRTTIModule(TScriptUnit &unit);
};
