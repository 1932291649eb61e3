#include "calc/math_rule.h"

#include <cfenv>
#include <cmath>

namespace {

enum class Family { kLogarithm, kOther };

template <typename F>
double Apply(F&& f, double, Family family) {
  std::fexcept_t before;
  std::fegetexceptflag(&before, FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  double r = f();
  int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
  if (raised & FE_INVALID) {
    r = 1.0;  // logarithms get |x| from their callers, so this is any other domain error
  } else if (raised & FE_DIVBYZERO) {
    r = family == Family::kLogarithm ? 0.0 : 1.0;
  } else if (raised & FE_OVERFLOW) {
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

double RuleSin(double x) { return Apply([x] { return std::sin(x); }, x, Family::kOther); }
double RuleCos(double x) { return Apply([x] { return std::cos(x); }, x, Family::kOther); }
double RuleTan(double x) { return Apply([x] { return std::tan(x); }, x, Family::kOther); }
double RuleExp(double x) { return Apply([x] { return std::exp(x); }, x, Family::kOther); }
double RuleSqrt(double x) { return Apply([x] { return std::sqrt(x); }, x, Family::kOther); }
double RulePow(double x, double y) {
  return Apply([x, y] { return std::pow(x, y); }, x, Family::kOther);
}

double RuleLn(double x) {
  if (x < 0) x = -x;  // the domain rule: the logarithm of the absolute value
  return Apply([x] { return std::log(x); }, x, Family::kLogarithm);
}

double RuleLog10(double x) {
  if (x < 0) x = -x;
  return Apply([x] { return std::log10(x); }, x, Family::kLogarithm);
}
