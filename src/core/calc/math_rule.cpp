/*
 * Wraps math library calls so that a floating-point fault turns into a fixed, finite result. Each
 * call runs with cleared exception flags, the flags it raised choose the replacement, and the
 * caller's flags are put back afterwards. The logarithms first make their argument positive.
 */
#include "calc/math_rule.h"

#include <cfenv>
#include <cmath>

namespace {

enum class Family { kLogarithm, kOther };

template <typename F>
double Apply(F&& f, Family family) {
  std::fexcept_t before;
  std::fegetexceptflag(&before, FE_ALL_EXCEPT);
  // Without this, a flag left by earlier arithmetic would be taken for a fault of f.
  std::feclearexcept(FE_ALL_EXCEPT);
  double r = f();
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  if (raised & FE_INVALID) {
    r = 1.0;  // RuleLn and RuleLog10 take |x| first: this is another function's domain error
  } else if (raised & FE_DIVBYZERO) {
    // The logarithm of 0 gives 0.0, while 0 to the power -1 gives 1.0.
    r = family == Family::kLogarithm ? 0.0 : 1.0;
  } else if (raised & FE_OVERFLOW) {
    // Only an overflow of double gets here: exp(1000) becomes kFloatMax, but exp(100) passes
    // unchanged although it is larger than that.
    r = kFloatMax;
  } else if ((raised & FE_UNDERFLOW) && std::fabs(r) < kFloatMin) {
    r = kFloatMin;
  } else if (std::isnan(r)) {
    r = 1.0;
  }
  std::fesetexceptflag(&before, FE_ALL_EXCEPT);
  return r;
}

}  // namespace

double RuleSin(double x) { return Apply([x] { return std::sin(x); }, Family::kOther); }
double RuleCos(double x) { return Apply([x] { return std::cos(x); }, Family::kOther); }
double RuleTan(double x) { return Apply([x] { return std::tan(x); }, Family::kOther); }
double RuleExp(double x) { return Apply([x] { return std::exp(x); }, Family::kOther); }
double RuleSqrt(double x) { return Apply([x] { return std::sqrt(x); }, Family::kOther); }
double RulePow(double x, double y) {
  return Apply([x, y] { return std::pow(x, y); }, Family::kOther);
}

double RuleLn(double x) {
  if (x < 0) x = -x;  // the domain rule: the logarithm of the absolute value
  return Apply([x] { return std::log(x); }, Family::kLogarithm);
}

double RuleLog10(double x) {
  if (x < 0) x = -x;
  return Apply([x] { return std::log10(x); }, Family::kLogarithm);
}
