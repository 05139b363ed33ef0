#pragma once
// The semantic pass: resolves every name of the syntax tree (without regard to
// case) to a slot, a routine, a constant, a host routine or a member, checks
// and decides every type, folds constant expressions, and builds the program
// of nodes. Also turns host declaration texts into signatures.

#include "ScriptAst.h"
#include "ScriptNodes.h"
#include "ScriptRuntime.h"
#include "TScriptUnit.h"

#include <functional>
#include <memory>

namespace kvorix::script {

class Compiler {
public:
    // Types the compiler makes (arrays, enumerations) are handed to keep, which owns them.
    using Keeper = std::function<const ScriptType *(std::unique_ptr<ScriptType>)>;
    Compiler(TScriptUnit &unit, const TScriptFormatSettings &fs, Keeper keep);
    ~Compiler();

    std::unique_ptr<Program> compileProgram(const AstProgram &ast);
    std::shared_ptr<ScriptSignature> signature(const AstRoutine &heading, const QString &declaration);
    const ScriptType *type(const AstType &ast);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// A host declaration text as a signature; raises EScriptError when it does not parse or resolve.
std::shared_ptr<ScriptSignature> parseDeclaration(TScriptUnit &unit, const QString &declaration);

} // namespace kvorix::script
