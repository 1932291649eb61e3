// Checking formulas and converting them between the infix text the user
// types and the postfix text the compiler reads.
#pragma once

#include <cstdint>

#include "setup/calc_rec.h"

enum ConvertResult : int16_t {
  kConvertOk = 0,        // valid, names at least one input
  kConvertInvalid = 1,   // `out` holds the message (possibly empty)
  kConvertConstant = 2,  // valid, names no input
};

// `out` buffers, the size of a calculation's formula field: at most 254
// characters and the end.
constexpr int kConvertedTextSize = kCalcExpression;

// `selfName`: the short name of the calculation being defined, or "".
int16_t InfixToPostfix(const char* selfName, const char* infix, char* out);
int16_t PostfixToInfix(const char* selfName, const char* postfix, char* out);
