// A named formula: a sensor's derived measurement or a user's calculation.
#pragma once

constexpr int kCalcShortName = 16;
constexpr int kCalcLongName = 128;
constexpr int kCalcUnits = 16;
constexpr int kCalcExpression = 255;

struct CalcRec {
  char shortName[kCalcShortName] = {};
  char longName[kCalcLongName] = {};
  char units[kCalcUnits] = {};
  char expression[kCalcExpression] = {};
};
