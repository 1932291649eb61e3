/*
 * Keeps the calculator's formulas in one list, finds them by short name and moves them to and from
 * document records. The postfix form is converted from the infix text on each request, so an
 * edited formula takes effect without a stored copy to refresh. On reading, field records fill
 * gStaging and only the end record puts it in the list.
 */
#include "calc/calculations.h"

#include <cstring>

#include "calc/parser.h"
#include "records/doc_records.h"
#include "resource_ids.h"

std::vector<CalcRec>& Calculations() {
  static std::vector<CalcRec> list;
  return list;
}

// The match is case-sensitive. The pointer refers into the vector, so it must not be kept across
// an insertion.
const CalcRec* FindCalculation(const char* shortName) {
  if (!shortName || !shortName[0]) return nullptr;
  for (const CalcRec& c : Calculations())
    if (std::strcmp(c.shortName, shortName) == 0) return &c;
  return nullptr;
}

Boolean CalculatorIsDefined(const char* shortName) { return FindCalculation(shortName) ? TRUE : FALSE; }

Boolean CalculatorGetExpression(const char* shortName, char* postfix) {
  postfix[0] = '\0';
  const CalcRec* c = FindCalculation(shortName);
  if (!c) return FALSE;
  // A formula that names no input has nothing to compute in a run.
  if (InfixToPostfix(c->shortName, c->expression, postfix) != kConvertOk) {
    postfix[0] = '\0';
    return FALSE;
  }
  return TRUE;
}

Boolean gCalculatorRpnMode = FALSE;
std::string gCurrentCalculation;

namespace {
CalcRec gStaging;
}

void SaveCalculations() {
  for (const CalcRec& c : Calculations()) {
    // Only kConvertInvalid blanks the text here, whereas CalculatorGetExpression accepts nothing
    // but kConvertOk.
    char postfix[kConvertedTextSize] = {};
    // A refused formula's message is no postfix text.
    if (InfixToPostfix(c.shortName, c.expression, postfix) == kConvertInvalid) postfix[0] = '\0';
    WriteDocRecord(kTagCalcLongName, c.longName);
    WriteDocRecord(kTagCalcShortName, c.shortName);
    WriteDocRecord(kTagCalcUnits, c.units);
    WriteDocRecord(kTagCalcInfix, c.expression);
    WriteDocRecord(kTagCalcPostfix, postfix);
    WriteDocRecord(kTagCalcEnd);
  }
  WriteDocRecord(kTagCalcRpnMode, gCalculatorRpnMode);
  if (!gCurrentCalculation.empty()) WriteDocRecord(kTagCurrentCalc, gCurrentCalculation);
}

bool OpenCalculationRecord(uint16_t tag, const std::string& text) {
  switch (tag) {
    case kTagCalcLongName: GetDocValue(text, gStaging.longName, sizeof gStaging.longName); return true;
    case kTagCalcShortName: GetDocValue(text, gStaging.shortName, sizeof gStaging.shortName); return true;
    case kTagCalcUnits: GetDocValue(text, gStaging.units, sizeof gStaging.units); return true;
    case kTagCalcInfix: GetDocValue(text, gStaging.expression, sizeof gStaging.expression); return true;
    case kTagCalcPostfix: return true;  // the postfix form is made again from the infix
    case kTagCalcEnd: {
      // Stored as read, without name checks; a name met again replaces.
      bool replaced = false;
      for (CalcRec& c : Calculations())
        if (std::strcmp(c.shortName, gStaging.shortName) == 0) {
          c = gStaging;
          replaced = true;
        }
      if (!replaced) Calculations().push_back(gStaging);
      // Reset so that a field missing from the next calculation stays blank and does not inherit
      // this one's.
      gStaging = CalcRec{};
      return true;
    }
    case kTagCalcRpnMode: gCalculatorRpnMode = GetDocBoolean(text); return true;
    case kTagCurrentCalc: gCurrentCalculation = text; return true;
    // Unlisted tags of this group are accepted and ignored: 0x0620 shifts to 0x06 and gives true,
    // 0x0701 gives false.
    default: return (tag >> 8) == 0x06;
  }
}
