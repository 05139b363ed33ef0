// The routines of the Math unit that ordinary scripts call: rounding to whole
// numbers and to digits, logarithms and powers, signs and ranges, and the
// trigonometry beyond System's. Max and Min, whose result takes the type of
// their operands, are built into the compiler.
#include "ScriptLibraries.h"
#include "ScriptLibrarySupport.h"

#include "ScriptRuntime.h"
#include "TScriptCall.h"
#include "TScriptUnit.h"

#include <cmath>

namespace kvorix::script {

namespace {

using library::kMath;
using library::checkedMath;
using library::pure;

using C = TScriptCall;

// Converts a real that Floor or Ceil has already made whole. The check is written as a negated
// range test so that NaN, for which every comparison is false, raises EInvalidOp as well. The
// bounds are -2^63, which fits qint64, and 2^63, which does not; hence >= below and < above.
qint64 wholeNumber(double r)
{
    // The check must come before the cast: in C++ converting a double outside the target's range
    // is undefined, so a later test of the result would prove nothing.
    if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
        raiseFault("EInvalidOp", QStringLiteral("Invalid floating point operation"));
    return qint64(r);
}

// Integers stay integers when every operand is one; otherwise the operation is real.
bool allIntegers(C &c, int count)
{
    // Looks at the first count arguments only. The callers read rawInt() from exactly these once
    // the answer is true, so count has to cover every operand they use.
    for (int i = 0; i < count; ++i)
        if (c[i].type() != TScriptValueType::Integer)
            return false;
    return true;
}

// Negative digits give a fraction. The rounding routines pass the negated ADigit: -2 becomes
// tenTo(2) = 100, a factor that moves hundredths into the units place.
double tenTo(int digits)
{
    return std::pow(10.0, double(digits));
}

} // namespace

// Each registration pairs a Pascal heading with a lambda that reads its arguments by position from
// 0, in the order of the heading; changing one means changing the other. The lambdas depend on
// their arguments alone, which is what lets them be marked pure and folded. A new routine that
// reads a clock or keeps state must not be wrapped in pure().
void registerMathLibrary(TScriptUnit &u)
{
    // Rounds towards minus infinity, not towards 0: Floor(-2.5) is -3. A result beyond Int64
    // raises EInvalidOp in wholeNumber.
    pure(u.addFunction(u"function Floor(X: Extended): Int64"_qs,
                       [](C &c) { return TScriptValue(wholeNumber(std::floor(c.asFloat(0)))); }, kMath,
                       u"The greatest whole number not above X."_qs));
    pure(u.addFunction(u"function Ceil(X: Extended): Int64"_qs,
                       [](C &c) { return TScriptValue(wholeNumber(std::ceil(c.asFloat(0)))); }, kMath,
                       u"The least whole number not below X."_qs));
    // For 0 the C library gives minus infinity, which checkedMath turns into EOverflow; a negative
    // X gives NaN and so EInvalidOp. Log2 behaves the same way.
    pure(u.addFunction(u"function Log10(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::log10(c.asFloat(0)))); }, kMath,
                       u"The logarithm to base 10."_qs));
    pure(u.addFunction(u"function Log2(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::log2(c.asFloat(0)))); }, kMath,
                       u"The logarithm to base 2."_qs));
    // The base is argument 0 and X argument 1: LogN(2, 8) is ln 8 / ln 2 = 3. Base 1 makes the
    // divisor 0, so the quotient is infinite or NaN and checkedMath raises.
    pure(u.addFunction(u"function LogN(Base, X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::log(c.asFloat(1)) / std::log(c.asFloat(0)))); },
                       kMath, u"The logarithm of X to the base."_qs));
    // A negative exponent gives the reciprocal: IntPower(2, -1) is 0.5. Base 0 with a negative
    // exponent gives infinity, hence EOverflow.
    pure(u.addFunction(u"function IntPower(Base: Extended; Exponent: Integer): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::pow(c.asFloat(0), double(c.asInteger(1))))); },
                       kMath, u"Base to a whole power."_qs));
    pure(u.addFunction(u"function Sign(X: Variant): Integer"_qs,
                       [](C &c) {
                           // The variant may hold an integer or something asFloat has to convert.
                           // Widening a large integer to double can round it but cannot change its
                           // sign.
                           const double x = c[0].type() == TScriptValueType::Integer ? double(c[0].rawInt()) : c.asFloat(0);
                           return TScriptValue(qint64(x < 0 ? -1 : x > 0 ? 1 : 0));
                       },
                       kMath, u"-1, 0 or 1 by the sign of X."_qs));
    pure(u.addFunction(u"function InRange(AValue, AMin, AMax: Variant): Boolean"_qs,
                       [](C &c) {
                           // Integers are compared as integers because a double holds whole
                           // numbers exactly only up to 2^53; beyond that, neighbours could
                           // compare as equal. One operand of another type sends all three through
                           // asFloat.
                           if (allIntegers(c, 3))
                               return TScriptValue(c[0].rawInt() >= c[1].rawInt() && c[0].rawInt() <= c[2].rawInt());
                           const double v = c.asFloat(0);
                           return TScriptValue(v >= c.asFloat(1) && v <= c.asFloat(2));
                       },
                       kMath, u"Whether AValue lies between AMin and AMax, both included."_qs));
    pure(u.addFunction(u"function EnsureRange(AValue, AMin, AMax: Variant): Variant"_qs,
                       [](C &c) {
                           // The upper bound is applied first and the lower one last:
                           // EnsureRange(15, 0, 10) takes min(15, 10) = 10, then max(0, 10) = 10.
                           // With AMin above AMax the result is therefore AMin. The result is an
                           // integer only on this path.
                           if (allIntegers(c, 3))
                               return TScriptValue(std::max(c[1].rawInt(), std::min(c[0].rawInt(), c[2].rawInt())));
                           return TScriptValue(std::max(c.asFloat(1), std::min(c.asFloat(0), c.asFloat(2))));
                       },
                       kMath, u"AValue moved between AMin and AMax."_qs));
    pure(u.addFunction(u"function RoundTo(AValue: Extended; ADigit: Integer): Extended"_qs,
                       [](C &c) {
                           // The platform's Round: halves to the even neighbour.
                           const double scale = tenTo(-c.asInteger(1));
                           // nearbyint follows the current floating-point rounding mode, and the
                           // default one gives halves to even. RoundTo(0.125, -2) scales to 12.5,
                           // rounds to 12 and returns 0.12.
                           return TScriptValue(checkedMath(std::nearbyint(c.asFloat(0) * scale) / scale));
                       },
                       kMath, u"AValue rounded to a power of ten (-2: hundredths), halves to the even."_qs));
    pure(u.addFunction(u"function SimpleRoundTo(AValue: Extended; ADigit: Integer = -2): Extended"_qs,
                       [](C &c) {
                           const double scale = tenTo(-c.asInteger(1));
                           const double v = c.asFloat(0) * scale;
                           // The half is added with the sign of v because trunc cuts towards 0:
                           // 0.125 scales to 12.5, becomes 13 and returns 0.13, while -0.125 gives
                           // -0.13.
                           return TScriptValue(checkedMath(std::trunc(v < 0 ? v - 0.5 : v + 0.5) / scale));
                       },
                       kMath, u"AValue rounded to a power of ten, halves away from 0."_qs));
    pure(u.addFunction(u"function Hypot(X, Y: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::hypot(c.asFloat(0), c.asFloat(1)))); }, kMath,
                       u"The length of the hypotenuse, Sqrt(X*X + Y*Y)."_qs));
    // An X outside -1..1 has no arc sine; the library returns NaN and checkedMath raises
    // EInvalidOp. ArcCos does the same.
    pure(u.addFunction(u"function ArcSin(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::asin(c.asFloat(0)))); }, kMath,
                       u"The arc sine (radians)."_qs));
    pure(u.addFunction(u"function ArcCos(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::acos(c.asFloat(0)))); }, kMath,
                       u"The arc cosine (radians)."_qs));
    // Y comes before X, as in atan2, which uses both signs to find the quadrant.
    pure(u.addFunction(u"function ArcTan2(Y, X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::atan2(c.asFloat(0), c.asFloat(1)))); }, kMath,
                       u"The angle of the point (X, Y) (radians)."_qs));
    pure(u.addFunction(u"function Sinh(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::sinh(c.asFloat(0)))); }, kMath,
                       u"The hyperbolic sine."_qs));
    pure(u.addFunction(u"function Cosh(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::cosh(c.asFloat(0)))); }, kMath,
                       u"The hyperbolic cosine."_qs));
    pure(u.addFunction(u"function Tanh(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::tanh(c.asFloat(0)))); }, kMath,
                       u"The hyperbolic tangent."_qs));
    // At 0 the tangent is 0 and its reciprocal infinite, so the call raises EOverflow.
    pure(u.addFunction(u"function Cotan(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(1.0 / std::tan(c.asFloat(0)))); }, kMath,
                       u"The cotangent (radians)."_qs));
    pure(u.addFunction(u"function DegToRad(Degrees: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(c.asFloat(0) * (M_PI / 180)); }, kMath,
                       u"Degrees in radians."_qs));
    pure(u.addFunction(u"function RadToDeg(Radians: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(c.asFloat(0) * (180 / M_PI)); }, kMath,
                       u"Radians in degrees."_qs));
    pure(u.addFunction(u"function IsZero(A: Extended): Boolean"_qs,
                       [](C &c) { return TScriptValue(std::fabs(c.asFloat(0)) <= 1e-12); }, kMath,
                       u"Whether A is zero or nearly (within 1E-12)."_qs));
    pure(u.addFunction(u"function SameValue(A, B: Extended; Epsilon: Extended = 0): Boolean"_qs,
                       [](C &c) {
                           const double a = c.asFloat(0), b = c.asFloat(1);
                           double e = c.asFloat(2);
                           // Epsilon 0, given or left out, selects a tolerance relative to the
                           // smaller magnitude, but never below 1e-12. For A = 1000000 and B =
                           // 1000000.0000001 it is about 1e-6, so the two count as equal; near 0
                           // the floor of 1e-12 applies.
                           if (e == 0)
                               e = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
                           return TScriptValue(std::fabs(a - b) <= e);
                       },
                       kMath, u"Whether A and B are equal within Epsilon (a tiny default)."_qs));
}

} // namespace kvorix::script
