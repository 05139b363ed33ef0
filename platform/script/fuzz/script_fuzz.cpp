// libFuzzer harness for the script engine: any text either compiles or gives
// a compile error with a position inside the text; what compiles runs within a
// step and memory budget and ends normally or with one of the engine's errors.
// The harness's unit has the system routines and classes but writes no files.
#include "ScriptLibraries.h"
#include "TDbTypes.h"
#include "TScriptEngine.h"

#include <cstdint>
#include <cstdlib>

namespace {

TScriptUnit &fuzzUnit()
{
    static TScriptUnit *unit = [] {
        auto *u = new TScriptUnit(nullptr);
        kvorix::script::registerSystemTypes(*u);
        kvorix::script::registerClassesLibrary(*u);
        kvorix::script::registerSystemRoutines(*u);
        auto *strings = const_cast<TScriptClass *>(u->findClass(QStringLiteral("TStrings")));
        auto nothing = [](void *, TScriptCall &) { return TScriptValue(); };
        strings->addMethod(QStringLiteral("procedure LoadFromFile(const FileName: String)"), nothing);
        strings->addMethod(QStringLiteral("procedure SaveToFile(const FileName: String)"), nothing);
        return u;
    }();
    return *unit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TScriptEngine engine(&fuzzUnit());
    engine.dialogs() = {};
    engine.setStepLimit(20000);
    engine.setMaxStringLength(1 << 16);
    engine.setSource(source);
    if (!engine.compile()) {
        // An error names a place: at most one line past the last of the text.
        if (engine.errorLine() < 1 || engine.errorLine() > source.count(u'\n') + 2 || engine.errorColumn() < 1)
            std::abort();
        return 0;
    }
    try {
        engine.execute();
    } catch (const EScriptRuntimeError &) {
    } catch (const EAbort &) {
    }
    engine.clear();
    return 0;
}
