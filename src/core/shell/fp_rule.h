// Floating-point faults without signals: a computation that can fault runs
// inside an FpGuard, which clears the exception flags first and tells
// afterwards whether overflow, an invalid operation or a division by zero
// happened; the computation then gives its documented fallback.
#pragma once

#include <cfenv>
#include <cstdint>

// The code of the last fault seen (the FE_* flags that were raised).
extern int16_t gExceptionHandlerCode;

class FpGuard {
 public:
  FpGuard() { std::feclearexcept(FE_ALL_EXCEPT); }
  bool Faulted() const {
    int raised = std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO);
    if (raised) gExceptionHandlerCode = static_cast<int16_t>(raised);
    return raised != 0;
  }
};
