#pragma once
// "G Mathematical functions": rounding and comparing numbers.

class TScriptUnit;

class TGNumbersRTTIModule {
public:
    explicit TGNumbersRTTIModule(TScriptUnit &unit);
};
