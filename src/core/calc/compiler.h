// Compiled formulas: names bound to the inputs of a running experiment,
// evaluated once per acquisition event.
#pragma once

#include <cstdint>

#include "shell/boolean.h"

#include "calc/exp_input.h"

enum ExpTokenType : int16_t { kTokenListEnd = 0, kTokenInput = 1001, kTokenConstant = 1002 };

struct ExpToken {
  int16_t type = kTokenListEnd;  // 1-206 the function table's codes, 1001, 1002
  double value = 0.0;
  ExpInput* input = nullptr;
};

// Resolves a name of a formula. Without `inputs` or `token` it only
// checks; otherwise it finds or adds the input and puts it in `token`.
// `context`: the sensor channel whose formula this is, or null.
Boolean IsInputToken(InputSource* inputs, ChSetupRec* context, const char* name, ExpToken* token);

// The token list of `postfix`, its names bound to inputs from `inputs` (a
// run's), ended by a type-0 token; null on failure or without inputs.
ExpToken* CompileExpression(InputSource* inputs, ChSetupRec* context, const char* postfix);
void ReleaseExpression(ExpToken* tokens);

// 0 when every token of `formula` is well formed; -1 after alert 205/14101.
int16_t CheckExpression(ChSetupRec* context, const char* formula);

// A new value of `input` for the event (sampleNumber, eventKind): TRUE with
// `value` and `time` set; FALSE leaves the previous ones there.
Boolean EvaluateCalc(ExpInput* input, uint32_t sampleNumber, double samplePeriod, uint8_t eventKind,
                     double* value, double* time);

// The value of a formula without inputs, as the calculator shows it at once.
double EvaluateConstant(const char* postfix);
