#include "calc/compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "calc/calculations.h"
#include "calc/math_rule.h"
#include "calc/tokens.h"
#include "setup/ch_setup.h"
#include "setup/setup_globals.h"
#include "shell/alerts.h"
#include "shell/fp_rule.h"
#include "shell/number_format.h"
#include "shell/strings.h"
#include "resource_ids.h"

namespace {

constexpr double kNearZero = 2.220446049250313e-16;
constexpr double kPi = 3.141592654;  // the language's pi, not the full constant

// The whole count a history function's argument asks for; NaN asks for none.
long WholeCount(double n) {
  if (std::isnan(n)) return 0;
  return static_cast<long>(std::trunc(std::clamp(n, -1e9, 1e9)));
}
constexpr int kStackDepth = 150;
constexpr double kNoEarliest = 99999999.0;

// What a name stands for.
struct InputDescription {
  int16_t type = 0;
  ChSetupRec* channel = nullptr;
  char name[32] = {};
};

int ChannelOfLetter(char c) {
  static const char kLetters[] = "1234ABCOI";
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  const char* at = c ? std::strchr(kLetters, c) : nullptr;
  return at ? static_cast<int>(at - kLetters) : -1;
}

bool SetName(InputDescription& d, const char* name) {
  if (std::strlen(name) >= sizeof d.name) return false;
  std::snprintf(d.name, sizeof d.name, "%s", name);
  return true;
}

// A name on the sensor of `channel`; `d` is filled only when it is one.
bool ResolveOnChannel(ChSetupRec* channel, const char* name, InputDescription& d) {
  if (!channel || !channel->sensorID) return false;
  InputDescription found;
  found.channel = channel;
  if (FindChannelCalc(channel, name)) {
    found.type = kSourceChannel;
    if (!SetName(found, name)) return false;
  } else if (channel->channelKind == kAnalogChannel) {
    if (std::strcmp(name, "#") != 0 && std::strcmp(name, channel->measurementName) != 0) return false;
    found.type = kSourceChannel;
    if (!SetName(found, channel->measurementName)) return false;
  } else if (name[0] == '#' && name[1] >= '0' && name[1] <= '9' && name[2] == '\0' &&
             name[1] - '0' < channel->numMeasurements) {
    found.type = kSourceTiming;
    found.name[1] = static_cast<char>(name[1] - '0');  // name[0] stays 0
  } else {
    return false;
  }
  d = found;
  return true;
}

bool Resolve(ChSetupRec* context, const char* name, InputDescription& d) {
  if (!name || !name[0]) return false;
  if (!context && (name[0] == '%' || name[0] == '@')) {
    char letter = name[1];
    if (letter == 'k' || letter == 'K') {
      if (name[2] != '\0') return false;
      d.type = kSourceKeyboard;
      return true;
    }
    int index = ChannelOfLetter(letter);
    if (index < 0) return false;
    ChSetupRec* channel = &gChSetup[index];
    if (name[2] == '\0') {
      d.type = kSourceChannel;
      d.channel = channel;
      return true;
    }
    if (name[2] != '.' || name[3] == '\0') return false;
    return ResolveOnChannel(channel, name + 3, d);
  }
  if (context && ResolveOnChannel(context, name, d)) return true;
  if (CalculatorIsDefined(name)) {
    d.type = kSourceCalculation;
    return SetName(d, name);
  }
  return false;
}

const SensorParam* FindParam(const ChSetupRec* context, const char* name) {
  if (!context || context->channelKind != kDigitalChannel) return nullptr;
  for (int i = 0; i < context->numParams && i < kMaxParams; ++i)
    if (std::strcmp(context->params[i].shortName, name) == 0) return &context->params[i];
  return nullptr;
}

// The k-th newest history slot (k = 1: the latest value).
int Slot(const ExpInput& in, int k) { return ((in.historyIndex - k) % kHistorySize + kHistorySize) % kHistorySize; }

double gStack[kStackDepth];

// The evaluation's stack: a push past its depth or a pop of nothing
// abandons the evaluation rather than reading or writing out of bounds.
struct Stack {
  int depth = 0;
  bool broken = false;
  void Push(double v) {
    if (depth >= kStackDepth) {
      broken = true;
      return;
    }
    gStack[depth++] = v;
  }
  double Pop() {
    if (depth <= 0) {
      broken = true;
      return 0.0;
    }
    return gStack[--depth];
  }
};

// Picks the evaluation time T: the newest time of a listed input, later
// than the calculation's own, that every other listed input brackets.
bool ChooseTime(ExpInput& calc, double& chosen) {
  ExpInput* const* list = calc.calcInputs;
  int n = 0;
  while (n < kMaxCalcInputs && list[n]) ++n;
  float own = static_cast<float>(calc.time);
  for (int i = 0; i < n; ++i) {
    ExpInput& I = *list[i];
    int depth = static_cast<int>(std::min<uint32_t>(kHistorySize, I.numValues));
    for (int k = 1; k <= depth; ++k) {
      int slot = Slot(I, k);
      float T = I.history[slot].time;
      if (!(T > own)) break;  // nothing newer in this input
      I.slotA = I.slotB = static_cast<int16_t>(slot);
      bool all = true;
      for (int j = 0; j < n && all; ++j) {
        if (j == i) continue;
        ExpInput& J = *list[j];
        if (&J == &I) continue;
        J.slotB = -1;
        int jd = static_cast<int>(std::min<uint32_t>(kHistorySize, J.numValues));
        bool ended = false;
        for (int m = 1; m <= jd; ++m) {
          int s = Slot(J, m);
          float t = J.history[s].time;
          if (t > T) {
            J.slotB = static_cast<int16_t>(s);
            continue;
          }
          if (t == T) J.slotA = J.slotB = static_cast<int16_t>(s);
          else J.slotA = static_cast<int16_t>(s);
          ended = true;
          break;
        }
        all = ended && J.slotB != -1;
      }
      if (all) {
        chosen = T;
        return true;
      }
    }
  }
  return false;
}

// X's value at the evaluation time, from the slots the time choice set.
// The history keeps 32-bit values; the line between them is drawn in
// double, or the differences would round to 32 bits.
double ValueAt(const ExpInput& X, double T) {
  const auto& a = X.history[X.slotA];
  if (X.slotA == X.slotB || X.slotB < 0) return a.value;
  const auto& b = X.history[X.slotB];
  if (b.time == a.time) return a.value;
  const double av = a.value, at = a.time, bv = b.value, bt = b.time;
  return av + (T - at) / (bt - at) * (bv - av);
}

// The library calls of a token walk: each wrapped in the numeric rule, or
// plain, for a walk whose flags are tested once at its end (a flag up
// there sends the walk round again with the wrapped calls).
template <bool kWrapped>
struct LibraryCalls;
template <>
struct LibraryCalls<true> {
  static double Sin(double x) { return RuleSin(x); }
  static double Cos(double x) { return RuleCos(x); }
  static double Tan(double x) { return RuleTan(x); }
  static double Exp(double x) { return RuleExp(x); }
  static double Ln(double x) { return RuleLn(x); }
  static double Log10(double x) { return RuleLog10(x); }
  static double Sqrt(double x) { return RuleSqrt(x); }
  static double Pow(double x, double y) { return RulePow(x, y); }
};
template <>
struct LibraryCalls<false> {
  static double Sin(double x) { return PlainSin(x); }
  static double Cos(double x) { return PlainCos(x); }
  static double Tan(double x) { return PlainTan(x); }
  static double Exp(double x) { return PlainExp(x); }
  static double Ln(double x) { return PlainLn(x); }
  static double Log10(double x) { return PlainLog10(x); }
  static double Sqrt(double x) { return PlainSqrt(x); }
  static double Pow(double x, double y) { return PlainPow(x, y); }
};

// The arithmetic tokens of both evaluations. The calculator's immediate
// result differs at three points: a near-zero divisor gives the float limit
// whatever its sign, and ln of a negative and log of 0 or less give the
// float limit, where a run gives 0.0.
template <bool kImmediate, bool kWrapped = true, typename S>
inline void Arithmetic(int16_t op, S& stack) {
  using L = LibraryCalls<kWrapped>;
  constexpr double kNoLogarithm = kImmediate ? kFloatMax : 0.0;
  switch (op) {
    case kFnAdd: { double b = stack.Pop(), a = stack.Pop(); stack.Push(a + b); break; }
    case kFnSubtract: { double b = stack.Pop(), a = stack.Pop(); stack.Push(a - b); break; }
    case kFnMultiply: { double b = stack.Pop(), a = stack.Pop(); stack.Push(a * b); break; }
    case kFnDivide: {
      double b = stack.Pop(), a = stack.Pop();
      if (b >= -kNearZero && b <= kNearZero) stack.Push(kImmediate || b >= 0 ? kFloatMax : -kFloatMax);
      else stack.Push(a / b);
      break;
    }
    case kFnPower:
    case kFnPow: { double b = stack.Pop(), a = stack.Pop(); stack.Push(L::Pow(a, b)); break; }
    case kFnSine: stack.Push(L::Sin(stack.Pop())); break;
    case kFnCosine: stack.Push(L::Cos(stack.Pop())); break;
    case kFnTangent: stack.Push(L::Tan(stack.Pop())); break;
    case kFnExp: stack.Push(L::Exp(stack.Pop())); break;
    case kFnAbs: stack.Push(std::fabs(stack.Pop())); break;
    case kFnLn: { double x = stack.Pop(); stack.Push(x < 0 ? kNoLogarithm : L::Ln(x)); break; }
    case kFnLog: {
      double x = stack.Pop();
      stack.Push((kImmediate ? x <= 0 : x < 0) ? kNoLogarithm : L::Log10(x));
      break;
    }
    case kFnSqrt: { double x = stack.Pop(); stack.Push(x <= 0 ? 0.0 : L::Sqrt(x)); break; }
    case kFnNeg: stack.Push(-stack.Pop()); break;
    case kFnPi: stack.Push(kPi); break;
    default:
      break;  // the statistics and special functions were used with their input
  }
}

// The calculator's stack: the bottom entry, 0.0, is never popped, and a
// push past the top is dropped.
struct ConstantStack {
  static constexpr int kDepth = 100;
  double values[kDepth] = {};
  int depth = 1;
  double Pop() { return depth > 1 ? values[--depth] : values[0]; }
  void Push(double v) {
    if (depth < kDepth) values[depth++] = v;
  }
};

// What an evaluation changes in its own input: the "período" state.
struct PeriodState {
  uint32_t lastCrossing;
  int16_t periodArmed;
  double envelopeMax, envelopeMin;
  static PeriodState Of(const ExpInput& in) {
    return {in.lastCrossing, in.periodArmed, in.envelopeMax, in.envelopeMin};
  }
  void Restore(ExpInput& in) const {
    in.lastCrossing = lastCrossing;
    in.periodArmed = periodArmed;
    in.envelopeMax = envelopeMax;
    in.envelopeMin = envelopeMin;
  }
};

// The token walk of one evaluation at time T: true with the result on top
// of the stack and its time in `time`; false when a requirement failed.
template <bool kWrapped>
bool WalkTokens(ExpInput& in, uint32_t N, double P, double T, Stack& stack, double& time) {
  double earliest = kNoEarliest, latest = 0.0;
  auto span = [&](double s, double e) {
    earliest = std::min(earliest, s);
    latest = std::max(latest, e);
  };
  for (const ExpToken* t = in.calc; t->type != kTokenListEnd && !stack.broken; ++t) {
    switch (t->type) {
      case kTokenConstant:
        stack.Push(t->value);
        break;
      case kTokenInput: {
        const ExpInput& X = *t->input;
        int16_t nextType = t[1].type;
        auto newest = [&](int k) -> const auto& { return X.history[Slot(X, k)]; };
        switch (nextType) {
          case kFnMin: stack.Push(X.minValue); span(X.time, X.time); break;
          case kFnMax: stack.Push(X.maxValue); span(X.time, X.time); break;
          case kFnMean:
            stack.Push(X.numValues ? X.sum / X.numValues : 0.0);
            span(X.time, X.time);
            break;
          case kFnStdDev: {
            double n = X.numValues;
            double v = n <= 1 ? 0.0 : std::sqrt(std::max(0.0, (X.sumSquares - X.sum * X.sum / n) / (n - 1)));
            stack.Push(v);
            span(X.time, X.time);
            break;
          }
          case kFnCount: stack.Push(X.numValues); span(X.time, X.time); break;
          case kFnSum: stack.Push(X.sum); span(X.time, X.time); break;
          case kFnIntegral:
            if (X.numValues < 2) return false;
            stack.Push(0.5 * X.integral);
            span(newest(2).time, X.time);
            break;
          case kFnDerivative:
          case kFnSmooth: {
            double n = stack.Pop();
            if (X.numValues < 2) return false;
            long k = WholeCount(n);
            k = std::min<long>(k, static_cast<long>(X.numValues));
            k = std::min<long>(k, kHistorySize);
            k = std::max<long>(k, nextType == kFnDerivative ? 2 : 1);
            const auto& E = newest(static_cast<int>(k));
            if (nextType == kFnDerivative) {
              double dt = X.time - E.time;
              if (dt == 0.0) return false;  // a division fault: the value is dropped
              stack.Push((X.value - E.value) / dt);
            } else {
              double sum = 0.0;
              for (int i = 1; i <= k; ++i) sum += newest(i).value;
              stack.Push(sum / static_cast<double>(k));
            }
            span(E.time, X.time);
            break;
          }
          case kFnWhen: stack.Push(X.time); span(X.time, X.time); break;
          case kFnLast: {
            double n = stack.Pop();
            long k = WholeCount(n);
            k = std::clamp<long>(k, 1, 15);
            if (X.numValues < 2 || static_cast<long>(X.numValues) - 1 < k) return false;
            const auto& E = newest(static_cast<int>(k + 1));
            stack.Push(E.value);
            span(E.time, E.time);
            break;
          }
          case kFnPeriod: {
            double R2 = stack.Pop(), L2 = stack.Pop(), R1 = stack.Pop(), L1 = stack.Pop();
            double v = X.value;
            if (v > in.envelopeMax) in.envelopeMax = v;
            else if (R1 != 0.0) in.envelopeMax -= std::fabs(in.envelopeMax - in.envelopeMin) / R1;
            if (v < in.envelopeMin) in.envelopeMin = v;
            else if (R2 != 0.0) in.envelopeMin += std::fabs(in.envelopeMax - in.envelopeMin) / R2;
            if (X.numValues < 2 || L1 == 0.0 || L2 == 0.0) return false;
            if (!in.periodArmed) {
              double low = ((L2 - 1) * in.envelopeMin + in.envelopeMax) / L2;
              if (v <= low) in.periodArmed = 1;
              return false;
            }
            double high = ((L1 - 1) * in.envelopeMax + in.envelopeMin) / L1;
            if (v < high) return false;
            uint32_t last = in.lastCrossing;
            in.lastCrossing = N;
            in.periodArmed = 0;
            if (last == 0) return false;
            stack.Push(static_cast<double>(N - last) * P);
            span(last * P, X.time);
            break;
          }
          default:
            if (X.type == kSourceTiming) {
              stack.Push(X.value);
              double s = X.timingType == 2 ? X.time - X.windowSeconds / 2
                         : X.timingType == 5 ? X.time
                                             : X.time - X.value / 2;
              span(s, s);
            } else {
              double at = gKeyboardSampling ? X.history[X.slotA].time : T;
              stack.Push(ValueAt(X, at));
              span(at, at);
            }
            break;
        }
        break;
      }
      default:
        Arithmetic<false, kWrapped>(t->type, stack);
        break;
    }
  }
  if (stack.broken || stack.depth == 0) return false;
  time = earliest == latest ? earliest : (earliest + latest) / 2;
  return true;
}

}  // namespace

Boolean IsInputToken(InputSource* inputs, ChSetupRec* context, const char* name, ExpToken* token) {
  InputDescription d;
  if (!Resolve(context, name, d)) return FALSE;
  if (!inputs || !token) return TRUE;
  token->value = 0.0;
  token->input = inputs->AddFormulaInput(d.type, d.channel, d.name, nullptr);
  return token->input ? TRUE : FALSE;
}

ExpToken* CompileExpression(InputSource* inputs, ChSetupRec* context, const char* postfix) {
  if (!inputs) return nullptr;  // the names bind to a run's inputs
  char text[kTokenTextSize];
  uint8_t kind;
  size_t count = 0;
  for (const char* p = postfix; (p = GetToken(p, &kind, text));) ++count;
  ExpToken* tokens = new (std::nothrow) ExpToken[count + 1];
  if (!tokens) {
    ErrorAlert(kDlgAlertOutOfMemory, kMsgMemoryForCompile);
    return nullptr;
  }
  auto fail = [tokens] {
    delete[] tokens;
    return nullptr;
  };
  size_t n = 0;
  const char* p = postfix;
  while (const char* next = GetToken(p, &kind, text)) {
    ExpToken& t = tokens[n++];
    p = next;
    if (kind == kTokOpen) {
      // The text up to the matching parenthesis is a series of its own.
      const char* start = p;
      const char* end = p;
      int level = 1;
      for (const char* q = p; level > 0;) {
        const char* after = GetToken(q, &kind, text);
        if (!after) return fail();
        if (kind == kTokOpen) ++level;
        if (kind == kTokClose && --level == 0) end = q;
        q = after;
        p = after;
      }
      std::string inner(start, end);
      t.type = kTokenInput;
      t.input = inputs->AddFormulaInput(kSourceNested, context, "", inner.c_str());
      if (!t.input) return fail();
    } else if (kind == kTokNumber) {
      t.type = kTokenConstant;
      t.value = StringToDouble(text);
    } else if (kind == kTokName) {
      if (const SensorParam* param = FindParam(context, text)) {
        t.type = kTokenConstant;
        t.value = param->value;
      } else if (IsInputToken(inputs, context, text, &t)) {
        t.type = kTokenInput;
      } else {
        return fail();
      }
    } else {
      t.type = FunctionTokenType(text);
      if (t.type == 0) return fail();
    }
  }
  tokens[n].type = kTokenListEnd;
  return tokens;
}

void ReleaseExpression(ExpToken* tokens) { delete[] tokens; }

int16_t CheckExpression(ChSetupRec*, const char* formula) {
  char text[kTokenTextSize];
  uint8_t kind;
  for (const char* p = formula; (p = GetToken(p, &kind, text));) {
    if (kind >= kTokFirstError) {
      char message[512];
      std::snprintf(message, sizeof message, LoadResourceString(kMsgBadTokens).c_str(), text);
      ErrorAlert(kDlgAlertCompile, message);
      return -1;
    }
  }
  return 0;
}

Boolean EvaluateCalc(ExpInput* input, uint32_t N, double P, uint8_t K, double* value, double* time) {
  if (!input || !input->calc) return FALSE;
  ExpInput& in = *input;
  auto previous = [&] {
    *value = in.value;
    *time = in.time;
    return FALSE;
  };
  if (in.hasValue && in.index >= N && in.header == K) {
    *value = in.value;
    *time = in.time;
    return TRUE;
  }
  ExpInput* const* list = in.calcInputs;
  if (!list[0]) return previous();
  bool fresh = false;
  for (int i = 0; i < kMaxCalcInputs && list[i]; ++i) {
    if (list[i]->numValues == 0) return previous();
    if (list[i]->index >= N && list[i]->header == K) fresh = true;
  }
  if (!fresh) return previous();

  double T = 0.0;
  if (gKeyboardSampling) {
    for (int i = 0; i < kMaxCalcInputs && list[i]; ++i)
      list[i]->slotA = list[i]->slotB = static_cast<int16_t>(Slot(*list[i], 1));
  } else if (!ChooseTime(in, T)) {
    return previous();
  }

  // The walk runs with the plain library calls and one look at the flags
  // at its end. Only when a flag is up (a library error, or a fault in the
  // arithmetic) does it run again, from the same "período" state, with
  // each call under the numeric rule and the faults told apart.
  const PeriodState saved = PeriodState::Of(in);
  double at = 0.0;
  Stack stack;
  FpWatch watch;
  bool done = WalkTokens<false>(in, N, P, T, stack, at);
  if (watch.Raised()) {
    saved.Restore(in);
    stack = Stack{};
    FpGuard guard;
    done = WalkTokens<true>(in, N, P, T, stack, at);
    // A processor fault in the arithmetic abandons the evaluation.
    if (done && guard.Faulted()) done = false;
  }
  if (!done) return previous();
  *value = gStack[stack.depth - 1];
  *time = at;
  return TRUE;
}

double EvaluateConstant(const char* postfix) {
  ConstantStack stack;
  char text[kTokenTextSize];
  uint8_t kind;
  for (const char* p = postfix; (p = GetToken(p, &kind, text));) {
    if (kind == kTokNumber) stack.Push(StringToDouble(text));
    else Arithmetic<true>(FunctionTokenType(text), stack);
  }
  return stack.values[stack.depth - 1];
}
