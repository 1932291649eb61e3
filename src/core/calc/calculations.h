// The calculator's calculations: short name, long name, units and the
// formula as the user typed it (infix). The calculator window edits them;
// the formula language resolves names against them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/calc_rec.h"
#include "shell/boolean.h"

std::vector<CalcRec>& Calculations();
const CalcRec* FindCalculation(const char* shortName);
Boolean CalculatorIsDefined(const char* shortName);
// The postfix form of calculation `shortName` in `postfix` (kConvertedTextSize bytes);
// FALSE, and empty, when it is unknown, its formula no longer converts or it
// names no input.
Boolean CalculatorGetExpression(const char* shortName, char* postfix);

// The calculator's document records inside the experiment group: per
// calculation 0601 long name, 0602 short name, 0603 units, 0604 infix,
// 0605 postfix, 06FF; then 0611 the RPN mode and 0610 the current one.
extern Boolean gCalculatorRpnMode;
extern std::string gCurrentCalculation;  // long name, or empty
void SaveCalculations();
// False for a tag that is not the calculator's.
bool OpenCalculationRecord(uint16_t tag, const std::string& text);
