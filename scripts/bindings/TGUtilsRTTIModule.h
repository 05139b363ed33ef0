#pragma once
// "G Utils": running programs, sleeping, the string-list viewer, sending mail, Abort.

class TScriptUnit;

class TGUtilsRTTIModule {
public:
    explicit TGUtilsRTTIModule(TScriptUnit &unit);
};
