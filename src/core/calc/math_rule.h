// The program's rule for math library errors, in one set of functions: a
// domain error, a singularity, an overflow or an underflow gives a fixed
// result and no message. The floating-point flags raised before a call
// are kept, so a surrounding FpGuard still sees the arithmetic's faults.
#pragma once

#include <cmath>

constexpr double kFloatMax = 3.4028234663852886e+38;
constexpr double kFloatMin = 1.1754943508222875e-38;

double RuleSin(double x);
double RuleCos(double x);
double RuleTan(double x);
double RuleExp(double x);
double RuleLn(double x);     // of a negative x: ln |x|; of 0: 0.0
double RuleLog10(double x);  // the same rule
double RuleSqrt(double x);
double RulePow(double x, double y);

// The same calls without the rule, for a computation that watches the
// flags once over all its calls (FpWatch) and, when one is up, computes
// again with the Rule functions above. Only the one case the rule sees
// without a flag is mended here: a NaN result gives 1.0.
inline double PlainResult(double r) { return r != r ? 1.0 : r; }
inline double PlainSin(double x) { return PlainResult(std::sin(x)); }
inline double PlainCos(double x) { return PlainResult(std::cos(x)); }
inline double PlainTan(double x) { return PlainResult(std::tan(x)); }
inline double PlainExp(double x) { return PlainResult(std::exp(x)); }
inline double PlainSqrt(double x) { return PlainResult(std::sqrt(x)); }
inline double PlainPow(double x, double y) { return PlainResult(std::pow(x, y)); }
inline double PlainLn(double x) { return PlainResult(std::log(x < 0 ? -x : x)); }
inline double PlainLog10(double x) { return PlainResult(std::log10(x < 0 ? -x : x)); }
