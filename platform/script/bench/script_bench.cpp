// The engine beside Lua 5.4 on one algorithm: 1,000,000 turns of a loop with
// integer arithmetic, a call of a function of the script and a text built one
// character at a time. Both programs are compiled once; each benchmark
// iteration runs the whole loop.
#include "TScriptEngine.h"

#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {

const char *const kPascal = R"(
function Mix(a, b: Integer): Integer;
begin
  Result := a * 2 + b;
end;

var
  i, sum, total: Integer;
  s: String;
begin
  sum := 0;
  total := 0;
  s := '';
  for i := 1 to 1000000 do
  begin
    sum := (sum + Mix(i, 3)) mod 1000003;
    s := s + Chr(65 + i mod 26);
    if Length(s) >= 100 then
    begin
      total := total + Length(s);
      s := '';
    end;
  end;
  Check := sum + total;
end.
)";

const char *const kLua = R"(
local function mix(a, b)
  return a * 2 + b
end

local sum, total, s = 0, 0, ""
for i = 1, 1000000 do
  sum = (sum + mix(i, 3)) % 1000003
  s = s .. string.char(65 + i % 26)
  if #s >= 100 then
    total = total + #s
    s = ""
  end
end
return sum + total
)";

void BM_ScriptLoop(benchmark::State &state)
{
    TScriptEngine engine;
    engine.addVariable(QStringLiteral("Check"), QStringLiteral("Integer"), qint64(0));
    engine.setSource(QString::fromLatin1(kPascal));
    if (!engine.compile()) {
        state.SkipWithError(qPrintable(engine.errorMessage()));
        return;
    }
    for (auto _ : state) {
        engine.execute();
        benchmark::DoNotOptimize(engine.variable(QStringLiteral("Check")).toInt64());
    }
}
BENCHMARK(BM_ScriptLoop)->Unit(benchmark::kMillisecond);

void BM_LuaLoop(benchmark::State &state)
{
    lua_State *L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_loadstring(L, kLua) != LUA_OK) {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_LuaLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
