// The program's rule for math library errors, in one set of functions: a
// domain error, a singularity, an overflow or an underflow gives a fixed
// result and no message. The floating-point flags raised before a call
// are kept, so a surrounding FpGuard still sees the arithmetic's faults.
#pragma once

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
