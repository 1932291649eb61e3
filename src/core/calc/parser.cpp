/*
 * Converts formulas between the infix text a user edits and the postfix text that is compiled.
 * Infix reads tokens once, writes operands at once and holds operators, functions and parentheses
 * on a stack until precedence releases them; a second stack follows the arguments of open
 * functions. Postfix goes the other way with a stack of infix fragments that grow until one is
 * left. Both return an Outcome, and Deliver copies its text, either the formula or the message,
 * into the caller's buffer.
 */
#include "calc/parser.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "calc/compiler.h"
#include "calc/tokens.h"
#include "shell/strings.h"

namespace {

constexpr int kMsgTwoPoints = 14103, kMsgBadChannel = 14104, kMsgBadSeparator = 14105,
              kMsgBadVariable = 14106, kMsgUnknownToken = 14107, kMsgUnexpected = 14108,
              kMsgMissingClose = 14109, kMsgIncomplete = 14110, kMsgOpenExpected = 14111,
              kMsgSelf = 14112, kMsgUnknownName = 14113, kMsgMissingOpen = 14114,
              kMsgArgCount = 14115, kMsgSecondOperand = 14116, kMsgFewArguments = 14117,
              kMsgTooManyOperands = 14118, kMsgTooComplex = 14119, kMsgTooLong = 14120,
              kMsgIllegal = 14102;

// A conversion's outcome: the result code, and the text or the message.
struct Outcome {
  int16_t result;
  std::string text;
};

// The message texts are ours and hold at most one "%s" (or "%hd" for 14107).
Outcome Refuse(int message, const char* token = nullptr) {
  std::string format = LoadResourceString(message);
  if (format.find("%s") == std::string::npos) return {kConvertInvalid, format};
  char buf[512];
  std::snprintf(buf, sizeof buf, format.c_str(), token ? token : "");
  return {kConvertInvalid, buf};
}

Outcome RefuseCode(int message, int code) {
  char buf[512];
  std::snprintf(buf, sizeof buf, LoadResourceString(message).c_str(), static_cast<short>(code));
  return {kConvertInvalid, buf};
}

// An empty formula is invalid but has no message to show.
Outcome Refuse() { return {kConvertInvalid, ""}; }

// The message of an error token.
Outcome ErrorToken(uint8_t kind, const char* text) {
  switch (kind) {
    case kTokBadVariable: return Refuse(kMsgBadVariable, text);
    case kTokBadSeparator: return Refuse(kMsgBadSeparator, text);
    case kTokBadChannel: return Refuse(kMsgBadChannel, text);
    case kTokTwoPoints: return Refuse(kMsgTwoPoints, text);
    case kTokIllegal: return Refuse(kMsgIllegal, text);
    default:
      return RefuseCode(kMsgUnknownToken, kind);
  }
}

// Relies on the operator codes lying next to each other, from kTokPlus to kTokPower.
bool IsOperator(uint8_t k) { return k >= kTokPlus && k <= kTokPower; }

// Unary minus binds tighter than a power, so -a^2 becomes "a neg 2 ^". Everything that is no
// operator or function ranks 0, which lets a comma release all that is pending back to the open
// parenthesis.
int Precedence(uint8_t kind) {
  switch (kind) {
    case kTokPlus: case kTokMinus: return 1;
    case kTokTimes: case kTokDivide: return 2;
    case kTokPower: return 3;
    case kTokUnaryMinus: case kTokFunction: return 4;
    default: return 0;
  }
}

// `out` must have room for kConvertedTextSize bytes. The length limit applies to formulas only; a
// formula over it is replaced by the message, and a long message is cut to fit the buffer.
Outcome Deliver(int16_t result, std::string text, char* out) {
  if (result != kConvertInvalid && text.size() > static_cast<size_t>(kMaxExpressionText)) {
    Outcome o = Refuse(kMsgTooLong);
    result = o.result;
    text = o.text;
  }
  std::snprintf(out, kConvertedTextSize, "%s", text.c_str());
  return {result, text};
}

bool NameIsValid(const char* name) { return IsInputToken(nullptr, nullptr, name, nullptr); }

Outcome Infix(const char* selfName, const char* infix) {
  // Operators, functions and open parentheses waiting for their operands. For a+b*2 the times sign
  // stays above the plus until the end, giving "a b 2 * +".
  TokenStack pending;
  FunctStack functions;
  std::string out;
  uint8_t prev = kTokEnd;  // the start
  bool prevIsPi = false;
  bool noName = true;
  auto write = [&out](const char* t) {
    out += t;
    out += ' ';
  };
  auto overflowed = [&] { return pending.Overflowed() || functions.Overflowed(); };
  // The operator rule: what binds at least as tight leaves the stack first.
  auto unwind = [&](uint8_t kind) {
    while (!pending.Empty() && pending.Kind() != kTokOpen) {
      uint8_t top = pending.Kind();
      // Equal precedence also leaves, which makes operators group from the left: a-b-c gives "a b
      // - c -".
      if (Precedence(top) < Precedence(kind)) break;
      // A prefix minus must wait for its operand, which has not been written yet when another
      // minus or a function follows it.
      if (top == kTokUnaryMinus && (kind == kTokUnaryMinus || kind == kTokFunction)) break;
      const char* t;
      pending.Pop(&t);
      write(t);
    }
  };

  char text[kTokenTextSize];
  const char* p = infix ? infix : "";
  for (;;) {
    uint8_t kind;
    const char* next = GetToken(p, &kind, text);
    if (kind >= kTokFirstError) return ErrorToken(kind, text);

    // The previous token alone decides what may come next. After a start, operator, comma or open
    // parenthesis an operand must begin; after a value only an operator, comma or closing
    // parenthesis fits. What remains is a function name.
    bool operandStart = prev == kTokEnd || IsOperator(prev) || prev == kTokComma ||
                        prev == kTokUnaryMinus || prev == kTokOpen;
    bool afterValue = prev == kTokClose || prev == kTokNumber || prev == kTokName;
    if (!next) {
      if (prev == kTokEnd) return Refuse();
      // Tested before operandStart, which is also true after an open parenthesis and would give
      // the less exact message.
      if (prev == kTokOpen) return Refuse(kMsgMissingClose);
      if (operandStart) return Refuse(kMsgIncomplete);
      if (prev == kTokFunction && !prevIsPi) return Refuse(kMsgOpenExpected);
      while (!pending.Empty()) {
        const char* t;
        if (pending.Pop(&t) == kTokOpen) return Refuse(kMsgMissingClose);
        write(t);
      }
      return {noName ? kConvertConstant : kConvertOk, out};
    }

    bool accepted;
    if (operandStart) {
      // Only a function's own argument list may close at once (pi(), or
      // seno() for its argument count message); any other () is no operand.
      bool emptyList = prev == kTokOpen && kind == kTokClose && functions.ArgParenLevel() &&
                       functions.ArgCount() == 0;
      accepted = kind == kTokMinus || kind == kTokOpen || kind == kTokNumber ||
                 kind == kTokFunction || kind == kTokName || emptyList;
      if (accepted && kind == kTokMinus) {
        kind = kTokUnaryMinus;
        std::strcpy(text, "neg");
      }
    } else if (afterValue) {
      accepted = IsOperator(kind) || kind == kTokComma || kind == kTokClose;
    } else if (prev == kTokFunction && prevIsPi) {
      // Pi may stand bare like a value or be followed by its own parentheses.
      accepted = IsOperator(kind) || kind == kTokComma || kind == kTokOpen || kind == kTokClose;
    } else {  // another function: its argument list must open
      accepted = kind == kTokOpen;
    }
    if (!accepted) return Refuse(kMsgUnexpected, text);

    // A new argument of the innermost open function begins here.
    if (functions.ArgParenLevel() &&
        ((functions.ArgCount() == 0 && kind != kTokClose) || prev == kTokComma)) {
      // Closes the wrapped argument before this one. Its operators are already out, because the
      // comma between them unwound the stack.
      if (functions.IsArgSubExp()) out += ") ";
      functions.NextArg();
      if (functions.ArgType() == kArgSeries) {
        uint8_t after;
        char afterText[kTokenTextSize];
        GetToken(next, &after, afterText);
        // A series argument that is just a name goes out bare. Any other is wrapped, so a+1
        // becomes "( a 1 + ) "; the look at the following token is what tells a from a+1.
        if (!(kind == kTokName && (after == kTokClose || after == kTokComma))) {
          functions.ArgSubExp();
          out += "( ";
        }
      }
    }

    int16_t function = kind == kTokFunction ? FunctionTokenType(text) : 0;
    prevIsPi = function == kFnPi;
    prev = kind;
    switch (kind) {
      case kTokComma:
        if (!functions.ArgParenLevel()) return Refuse(kMsgUnexpected, text);
        unwind(kind);
        break;
      case kTokFunction: {
        uint8_t after;
        char afterText[kTokenTextSize];
        GetToken(next, &after, afterText);
        // A bare pi has no argument list, so pushing it here would leave an entry that no closing
        // parenthesis removes.
        if (function != kFnPi || after == kTokOpen) functions.Push(function);
        unwind(kind);
        pending.Push(kind, text);
        break;
      }
      case kTokPlus: case kTokMinus: case kTokTimes: case kTokDivide: case kTokPower:
      case kTokUnaryMinus:
        unwind(kind);
        pending.Push(kind, text);
        break;
      case kTokOpen:
        pending.Push(kind, text);
        functions.PushParen();
        break;
      case kTokClose: {
        // Stops at the matching parenthesis and leaves the function below it pending. In sin(x)+1
        // the plus then releases it, giving "x sin 1 +".
        for (;;) {
          if (pending.Empty()) return Refuse(kMsgMissingOpen);
          const char* t;
          if (pending.Pop(&t) == kTokOpen) break;
          write(t);
        }
        int16_t closed = functions.PopParen();
        if (closed == 1) return Refuse(kMsgArgCount);
        if (closed == 2) out += ") ";
        break;
      }
      case kTokNumber:
        write(text);
        break;
      case kTokName:
        noName = false;
        // A formula that named its own result would depend on itself; a null or empty selfName
        // turns the check off.
        if (selfName && selfName[0] && std::strcmp(text, selfName) == 0) return Refuse(kMsgSelf);
        if (!NameIsValid(text)) return Refuse(kMsgUnknownName, text);
        write(text);
        break;
      default:
        return Refuse(kMsgUnexpected, text);
    }
    // A dropped push would give a wrong formula: refuse it instead.
    if (overflowed()) return Refuse(kMsgTooComplex);
    // A text this far past any field is refused as too long at once, whatever follows.
    if (out.size() > 4 * static_cast<size_t>(kMaxExpressionText)) return Refuse(kMsgTooLong);
    p = next;
  }
}

// Removing the outer characters is enough because an operator's fragment is wrapped as a whole
// when built: (a+b)*(c+d) is held as ((a+b)*(c+d)), so the first and last parentheses belong
// together.
std::string WithoutOuterPair(std::string s) {
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') return s.substr(1, s.size() - 2);
  return s;
}

// Each stack entry is the infix text of a finished operand. For "a 2 + b *" the stack holds (a+2),
// then ((a+2)*b), and the result is (a+2)*b.
Outcome Postfix(const char* selfName, const char* postfix) {
  TokenStack fragments;
  bool noName = true;
  bool anyToken = false;
  char text[kTokenTextSize];
  const char* p = postfix ? postfix : "";
  for (;;) {
    uint8_t kind;
    const char* next = GetToken(p, &kind, text);
    if (!next) break;
    if (kind >= kTokFirstError) return ErrorToken(kind, text);
    anyToken = true;
    p = next;
    switch (kind) {
      case kTokNumber:
        fragments.Push(kind, text);
        break;
      case kTokName:
        noName = false;
        if (selfName && selfName[0] && std::strcmp(text, selfName) == 0) return Refuse(kMsgSelf);
        if (!NameIsValid(text)) return Refuse(kMsgUnknownName, text);
        fragments.Push(kind, text);
        break;
      case kTokPlus: case kTokMinus: case kTokTimes: case kTokDivide: case kTokPower: {
        if (fragments.Count() < 2) return Refuse(kMsgSecondOperand, text);
        const char* t;
        // The right operand was pushed last, so it comes off first; swapping the two would turn
        // a-b into b-a.
        fragments.Pop(&t);
        std::string right = t;
        fragments.Pop(&t);
        std::string left = t;
        fragments.Push(kTokName, ("(" + left + text + right + ")").c_str());
        break;
      }
      case kTokFunction: {
        uint8_t kinds[16];
        int16_t n = FunctionArguments(FunctionTokenType(text), kinds);
        if (fragments.Count() < n) return Refuse(kMsgFewArguments, text);
        std::string args;
        for (int i = 0; i < n; ++i) {
          const char* t;
          fragments.Pop(&t);
          std::string arg = WithoutOuterPair(t);
          // Arguments come off last first, so each is put in front of those already collected. The
          // commas separate them, which makes an argument's outer parentheses needless.
          args = i == 0 ? arg : arg + "," + args;
        }
        // The kind pushed for a built fragment is never read back here; only its text counts. With
        // no arguments this gives an empty pair, as in pi().
        fragments.Push(kTokName, (std::string(text) + "(" + args + ")").c_str());
        break;
      }
      default:  // commas and parentheses carry nothing here
        break;
    }
    if (fragments.Overflowed()) return Refuse(kMsgTooComplex);
  }
  // Only parentheses and commas leave no fragment: not one, so refused alike.
  if (fragments.Count() == 0) return anyToken ? Refuse(kMsgTooManyOperands) : Refuse();
  // Leftover fragments mean operands that no operator joined, as in "a b".
  if (fragments.Count() != 1) return Refuse(kMsgTooManyOperands);
  const char* t;
  fragments.Pop(&t);
  return {noName ? kConvertConstant : kConvertOk, WithoutOuterPair(t)};
}

}  // namespace

// The return value tells what `out` holds: a message for kConvertInvalid, otherwise the converted
// formula. kConvertConstant marks one that names no input.
int16_t InfixToPostfix(const char* selfName, const char* infix, char* out) {
  Outcome o = Infix(selfName, infix);
  return Deliver(o.result, o.text, out).result;
}

int16_t PostfixToInfix(const char* selfName, const char* postfix, char* out) {
  Outcome o = Postfix(selfName, postfix);
  return Deliver(o.result, o.text, out).result;
}
