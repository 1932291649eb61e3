// Floating-point faults without signals: a computation that can fault runs
// inside an FpGuard, which clears the exception flags first and tells
// afterwards whether overflow, an invalid operation or a division by zero
// happened; the computation then gives its documented fallback.
#pragma once

#include <cfenv>
#include <cstdint>

// The code of the last fault seen (the FE_* flags that were raised).
extern int16_t gExceptionHandlerCode;

// Every flag that a math library error or an arithmetic fault raises.
constexpr int kFpErrorFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;

// Watches a whole computation for any of those flags: one look at its end
// instead of saving and testing the flags around every call.
class FpWatch {
 public:
  FpWatch() {
    if (std::fetestexcept(kFpErrorFlags)) std::feclearexcept(kFpErrorFlags);
  }
  bool Raised() const { return std::fetestexcept(kFpErrorFlags) != 0; }
};

class FpGuard {
 public:
  FpGuard() { std::feclearexcept(FE_ALL_EXCEPT); }
  bool Faulted() const {
    int raised = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    if (raised) gExceptionHandlerCode = static_cast<int16_t>(raised);
    return raised != 0;
  }
};
