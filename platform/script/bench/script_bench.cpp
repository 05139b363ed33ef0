// The engine beside Lua 5.4 on two workloads, each iteration running the
// engine's program and then Lua's, and reporting their ratio (engine / Lua):
//
//   StringBuilding  1,000,000 turns of a loop with integer arithmetic, a call
//                   of a function of the script and a text built one character
//                   at a time (where Lua copies its immutable strings);
//   Arithmetic      a recursive Fibonacci number (fib 27: some 630,000 calls)
//                   and a loop of 3,000,000 turns of floating-point arithmetic.
//
// Both programs are compiled once; "ratio" is the ratio of the summed times,
// "ratio_best" that of the fastest iterations (the least disturbed by a busy
// machine).
#include "TScriptEngine.h"

#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>

namespace {

const char *const kPascalStrings = R"(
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

const char *const kLuaStrings = R"(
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

const char *const kPascalArithmetic = R"(
function Fib(n: Integer): Integer;
begin
  if n < 2 then
    Result := n
  else
    Result := Fib(n - 1) + Fib(n - 2);
end;

var
  i: Integer;
  x, sum: Double;
begin
  Check := Fib(27);
  x := 0.0;
  sum := 0.0;
  for i := 1 to 3000000 do
  begin
    x := x + 0.5;
    sum := sum + x * 1.0001 - i / 3.0;
  end;
  CheckFloat := sum;
end.
)";

const char *const kLuaArithmetic = R"(
local function fib(n)
  if n < 2 then
    return n
  end
  return fib(n - 1) + fib(n - 2)
end

local check = fib(27)
local x, sum = 0.0, 0.0
for i = 1, 3000000 do
  x = x + 0.5
  sum = sum + x * 1.0001 - i / 3.0
end
return check, sum
)";

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

struct PascalProgram {
    TScriptEngine engine;
    explicit PascalProgram(const char *source)
    {
        engine.addVariable(QStringLiteral("Check"), QStringLiteral("Integer"), qint64(0));
        engine.addVariable(QStringLiteral("CheckFloat"), QStringLiteral("Double"), 0.0);
        engine.setSource(QString::fromLatin1(source));
        if (!engine.compile())
            throw std::runtime_error(engine.errorMessage().toStdString());
    }
    void run()
    {
        engine.execute();
        benchmark::DoNotOptimize(engine.variable(QStringLiteral("Check")).toInt64());
    }
};

struct LuaProgram {
    lua_State *L = luaL_newstate();
    int chunk = LUA_NOREF;
    explicit LuaProgram(const char *source)
    {
        luaL_openlibs(L);
        if (luaL_loadstring(L, source) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~LuaProgram() { lua_close(L); }
    void run()
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
};

void besideLua(benchmark::State &state, const char *pascal, const char *lua)
{
    PascalProgram engine(pascal);
    LuaProgram peer(lua);
    double engineSum = 0, luaSum = 0;
    double engineBest = std::numeric_limits<double>::max(), luaBest = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double e = seconds([&] { engine.run(); });
        const double l = seconds([&] { peer.run(); });
        state.SetIterationTime(e + l);
        engineSum += e;
        luaSum += l;
        engineBest = std::min(engineBest, e);
        luaBest = std::min(luaBest, l);
    }
    const double n = double(state.iterations());
    state.counters["engine_ms"] = engineSum / n * 1000;
    state.counters["lua_ms"] = luaSum / n * 1000;
    state.counters["ratio"] = engineSum / luaSum;
    state.counters["ratio_best"] = engineBest / luaBest;
}

void StringBuildingBesideLua(benchmark::State &state)
{
    besideLua(state, kPascalStrings, kLuaStrings);
}

void ArithmeticBesideLua(benchmark::State &state)
{
    besideLua(state, kPascalArithmetic, kLuaArithmetic);
}

} // namespace

BENCHMARK(StringBuildingBesideLua)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(ArithmeticBesideLua)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

BENCHMARK_MAIN();
