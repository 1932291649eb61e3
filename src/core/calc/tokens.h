// The formula language's words: the function table, the tokeniser and the
// two stacks the converters between infix and postfix text use.
#pragma once

#include <cstdint>

#include "setup/calc_rec.h"
#include "shell/boolean.h"

enum TokenKind : uint8_t {
  kTokEnd = 0,
  kTokPlus = 1,
  kTokMinus = 2,
  kTokTimes = 3,
  kTokDivide = 4,
  kTokPower = 5,
  kTokComma = 8,
  kTokUnaryMinus = 9,
  kTokOpen = 11,
  kTokClose = 12,
  kTokNumber = 21,
  kTokFunction = 22,
  kTokName = 23,
  kTokBadVariable = 251,   // "%A." followed by something that is no letter
  kTokBadSeparator = 252,  // never made by GetToken
  kTokBadChannel = 253,
  kTokTwoPoints = 254,
  kTokIllegal = 255,
  kTokFirstError = 128,
};

// Operation codes of the function table (also those of compiled formulas).
enum FunctionToken : int16_t {
  kFnAdd = 1, kFnSubtract = 2, kFnMultiply = 3, kFnDivide = 4, kFnPower = 5,
  kFnSine = 10, kFnCosine = 11, kFnTangent = 12, kFnExp = 13, kFnLn = 14, kFnLog = 15,
  kFnSqrt = 16, kFnPow = 17, kFnAbs = 18, kFnNeg = 19, kFnPi = 20,
  kFnMin = 101, kFnMax = 102, kFnMean = 103, kFnStdDev = 104, kFnCount = 105, kFnSum = 106,
  kFnIntegral = 201, kFnDerivative = 202, kFnSmooth = 203, kFnWhen = 204, kFnLast = 205,
  kFnPeriod = 206,
};

constexpr int kTokenTextSize = 256;
constexpr int kMaxExpressionText = kCalcExpression - 1;  // a formula field's text, without its end

// The number of `name` in the function table (exact, case-sensitive), or 0.
int16_t FunctionTokenType(const char* name);
// The name of function `token`, or nullptr.
const char* FunctionTokenName(int16_t token);

// Reads one token of `text`: its kind and its text (at most
// kTokenTextSize - 1 bytes). Returns the position after it, or nullptr when
// only blanks were left.
const char* GetToken(const char* text, uint8_t* kind, char* tokenText);

class TokenStack {
 public:
  static constexpr int kBytes = 512;
  TokenStack() = default;
  void Push(uint8_t kind, const char* text);
  // The top entry's kind (0 when empty) and text, which stays readable
  // until the next push.
  uint8_t Pop(const char** text);
  uint8_t Kind() const;
  Boolean Empty() const { return count_ == 0 ? TRUE : FALSE; }
  int16_t Count() const { return count_; }
  // A push that did not fit was dropped: what the stack holds is incomplete.
  bool Overflowed() const { return overflowed_; }

 private:
  // The start of the top entry (its kind byte).
  int TopStart() const;
  char buffer_[kBytes] = {};
  int free_ = 0;
  int16_t count_ = 0;
  bool overflowed_ = false;
};

class FunctStack {
 public:
  static constexpr int kFrames = 16;
  void Push(int16_t functionToken);
  Boolean Pop();
  void PushParen();
  // 0 the frame stays (or a plain parenthesis); 1 the function closed with
  // the wrong number of arguments; 2 it closed on a wrapped series argument.
  int16_t PopParen();
  void NextArg();
  int16_t ArgCount() const;
  int16_t ArgType() const;
  void ArgSubExp();
  Boolean IsArgSubExp() const;
  Boolean ArgParenLevel() const;
  Boolean Empty() const { return depth_ == 0 ? TRUE : FALSE; }
  bool Overflowed() const { return overflowed_; }

 private:
  struct Frame {
    int16_t parenLevel = 0;
    int16_t argIndex = 0;
    int16_t argCount = 0;
    uint8_t argKinds[16] = {};
    int16_t argWrapped = 0;
  };
  Frame frames_[kFrames];
  int depth_ = 0;
  bool overflowed_ = false;
};

// Argument kinds of the functions.
enum ArgKind : uint8_t { kArgValue = 1, kArgSeries = 2 };
// How many arguments function `token` takes, and their kinds.
int16_t FunctionArguments(int16_t token, uint8_t kinds[16]);
