#pragma once
// The resolved heading of a routine: its parameters with their types, modes and
// default values, and its result type. Host routines get one from their
// declaration text when they are registered, script routines when compiled.

#include "ScriptAst.h"
#include "ScriptTypes.h"
#include "TScriptValue.h"

#include <vector>

namespace kvorix::script {

struct ScriptParam {
    QString name;
    const ScriptType *type = nullptr;
    ParamMode mode = ParamMode::Value;
    bool hasDefault = false;
    TScriptValue defaultValue; // as a slot of the type holds it
};

struct ScriptSignature {
    QString name;
    QString declaration;
    bool isFunction = false;
    bool isConstructor = false;
    std::vector<ScriptParam> params;
    const ScriptType *result = &types::Void;

    int requiredCount() const
    {
        int n = 0;
        for (const auto &p : params)
            if (!p.hasDefault)
                ++n;
        return n;
    }
};

} // namespace kvorix::script
