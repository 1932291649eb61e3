// The formula language's words and the conversions between infix and
// postfix text, with the exact messages a user sees for bad formulas.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "calc/calculations.h"
#include "calc/parser.h"
#include "calc/tokens.h"
#include "records/doc_records.h"
#include "setup/ch_setup.h"
#include "setup/sensor_catalogue.h"
#include "shell/chars.h"
#include "shell/text_encoding.h"

namespace {

// Texts here are written in UTF-8 and used in Windows-1252, as the program holds them.
std::string W(const char* utf8) { return *Utf8ToCp1252(utf8); }
std::string U(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// Gives each test the same three calculations and converts through two helpers that return the
// result code with the text, so a table row can hold both. Names not in the list, such as w or q,
// are unknown to the parser.
class Formulas : public ::testing::Test {
 protected:
  void SetUp() override {
    InitChannelRecords();
    // "Seno" differs from the function seno only by its capital. It is an operand, so "Seno(%A)"
    // is refused at the bracket, while "Coseno(%A)", which is neither function nor calculation, is
    // refused as an unknown name.
    Calculations() = {CalcRec{"x", "", "", "%A"}, CalcRec{"y", "", "", "%B"},
                      CalcRec{"Seno", "", "", "%A"}};
  }
  // The list is shared by the whole program, so whatever a test pushed onto it has to go before
  // the next one starts.
  void TearDown() override { Calculations().clear(); }
  // (result, text) of a conversion, the text back in UTF-8.
  std::pair<int, std::string> ToPostfix(const char* infix, const char* self = "") {
    char out[kConvertedTextSize];
    int r = InfixToPostfix(self, W(infix).c_str(), out);
    // On a refusal the buffer holds the user's message instead of a formula, which lets good and
    // bad cases be compared through the same string.
    return {r, U(out)};
  }
  std::pair<int, std::string> ToInfix(const char* postfix, const char* self = "") {
    char out[kConvertedTextSize];
    int r = PostfixToInfix(self, W(postfix).c_str(), out);
    return {r, U(out)};
  }
};

TEST_F(Formulas, TheFunctionTableHoldsEveryNameInOrder) {
  const char* names[] = {"+", "-", "*", "/", "^", "seno", "coseno", "tangente", "exponencial",
                         "ln", "log", "raízCuadrada", "potencia", "absoluto", "neg", "pi",
                         "minimo", "máximo", "promedio", "desvEst", "cuentas", "sumas",
                         "integral", "derivada", "alisar", "cuando", "último", "período"};
  // Paired with names by position: a name added above needs its number at the same index here,
  // because the loop takes its length from names alone.
  const int numbers[] = {1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         101, 102, 103, 104, 105, 106, 201, 202, 203, 204, 205, 206};
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(FunctionTokenType(W(names[i]).c_str()), numbers[i]) << names[i];
    EXPECT_EQ(U(FunctionTokenName(static_cast<int16_t>(numbers[i]))), names[i]);
  }
  // Zero means that the word is no function, which leaves it free to be the name of a calculation,
  // as "Seno" is in this fixture.
  EXPECT_EQ(FunctionTokenType("Seno"), 0);     // exact case
  EXPECT_EQ(FunctionTokenType("maximo"), 0);   // the accent belongs to the name
  EXPECT_EQ(FunctionTokenType(W("mínimo").c_str()), 0);
}

TEST_F(Formulas, Tokens) {
  // The rest column is the text still unread at the returned pointer. "1e3" gives the number "1"
  // and leaves "e3", since exponents are not part of a number, and "1.2.3" stops just after its
  // second point, leaving "3". A channel letter comes back in upper case.
  struct Case {
    const char* text;
    uint8_t kind;
    const char* token;
    const char* rest;
  } cases[] = {
      {"  12.5+", kTokNumber, "12.5", "+"},
      {"1.2.3", kTokTwoPoints, "1.2.", "3"},
      {"1e3", kTokNumber, "1", "e3"},
      {"%a*2", kTokName, "%A", "*2"},
      {"@O", kTokName, "@O", ""},
      {"%B.temp1)", kTokName, "%B.temp1", ")"},
      {"%A.5", kTokBadVariable, "%A.5", ""},
      {"%Z", kTokBadChannel, "%Z", ""},
      {"%", kTokBadChannel, "%", ""},
      {"#3x", kTokName, "#3", "x"},
      {"seno(", kTokFunction, "seno", "("},
      {"señal2 ", kTokName, "señal2", " "},
      {"a_b", kTokName, "a", "_b"},
      {"_", kTokIllegal, "_", ""},
      {",", kTokComma, ",", ""},
      {"^", kTokPower, "^", ""},
  };
  for (const Case& c : cases) {
    // GetToken returns a pointer into the text it was given, so the converted string needs a name
    // and must live as long as rest is used.
    std::string text = W(c.text);
    uint8_t kind;
    char token[kTokenTextSize];
    const char* rest = GetToken(text.c_str(), &kind, token);
    // A null pointer means that no token was found; the test has to stop here, because a string
    // cannot be built from null below.
    ASSERT_TRUE(rest) << c.text;
    EXPECT_EQ(kind, c.kind) << c.text;
    EXPECT_EQ(U(token), c.token) << c.text;
    EXPECT_EQ(U(rest), c.rest) << c.text;
  }
  // Set to a value of its own first, so the check after the call shows that the kind is written
  // even when the pointer returned is null.
  uint8_t kind = 99;
  char token[kTokenTextSize];
  EXPECT_EQ(GetToken(" \t\r\n", &kind, token), nullptr);
  EXPECT_EQ(kind, kTokEnd);

  // On a double-byte code page full-width digits and points read as one number.
  SetDoubleByteCodePage(true);
  const char wide[] = "\x82\x50\x81\x42\x82\x54+";  // 1.5+
  // Digit, point and digit take two bytes each, so the six bytes of the number are consumed and
  // the pointer stands at the "+". The token itself comes back in single-byte characters.
  EXPECT_EQ(GetToken(wide, &kind, token), wide + 6);
  EXPECT_EQ(kind, kTokNumber);
  EXPECT_STREQ(token, "1.5");
  const char twoPoints[] = "\x82\x50\x81\x42\x81\x42\x82\x54";  // 1..5
  // Two bytes for each of "1", "." and "." make six: reading stops after the second point, as with
  // "1.2.3", and the last digit stays unread.
  EXPECT_EQ(GetToken(twoPoints, &kind, token), twoPoints + 6);
  EXPECT_EQ(kind, kTokTwoPoints);
  EXPECT_STREQ(token, "1..");
  // Switched back by hand, since TearDown does not do it and the other tests read single-byte
  // text.
  SetDoubleByteCodePage(false);
}

TEST_F(Formulas, InfixToPostfix) {
  // A formula that names no input gives kConvertConstant rather than kConvertOk. The minus sign
  // binds tighter than "^", so "-x^2" squares the negated x: 3 gives 9. An expression inside
  // promedio or período keeps brackets in postfix, while one inside potencia does not.
  struct Case {
    const char* infix;
    int result;
    // Either the postfix text, with a space after every token including the last, or the message
    // that goes with kConvertInvalid.
    const char* out;
  } cases[] = {
      {"2*(x+1)", kConvertOk, "2 x 1 + * "},
      {"-seno(x)^2", kConvertOk, "x seno neg 2 ^ "},
      {"derivada(5,%A)", kConvertOk, "5 %A derivada "},
      {"promedio(%A*2)", kConvertOk, "( %A 2 * ) promedio "},
      {"potencia(x+1,2)", kConvertOk, "x 1 + 2 potencia "},
      {"2*pi/(%A+1)", kConvertOk, "2 pi * %A 1 + / "},
      {"pi()", kConvertConstant, "pi "},
      {"3+4", kConvertConstant, "3 4 + "},
      {"2^3^2", kConvertConstant, "2 3 ^ 2 ^ "},   // left to right
      {"--x", kConvertOk, "x neg neg "},
      {"-x^2", kConvertOk, "x neg 2 ^ "},
      {"2*x^2", kConvertOk, "2 x 2 ^ * "},    // "^" before "*" and "/"
      {"x^2/4", kConvertOk, "x 2 ^ 4 / "},
      {"8/x^2", kConvertOk, "8 x 2 ^ / "},
      {"x-y*2/x", kConvertOk, "x y 2 * x / - "},
      {"período(2,3,2,3,%A+x)", kConvertOk, "2 3 2 3 ( %A x + ) período "},
      {"último(1,x)", kConvertOk, "1 x último "},
      {"%a", kConvertOk, "%A "},
      {"%K*2", kConvertOk, "%K 2 * "},
      // Refusals, with the user's message.
      {"1.2.3", kConvertInvalid, "Porcentajes de dos puntos decimales '1.2.'."},
      {"%Z", kConvertInvalid, "Porcentajes de canal inválido '%Z'."},
      {"%A.5", kConvertInvalid, "Porcentajes del nombre de variable inválido '%A.5'."},
      {"x+", kConvertInvalid, "Formula Incompleta."},
      {"(x", kConvertInvalid, "Falta de  ')'."},
      {"x)", kConvertInvalid, "Falta de '('."},
      {"seno", kConvertInvalid, "'(' esperado."},
      {"seno x", kConvertInvalid, "Porcentajes inesperados x'."},
      {"Coseno(%A)", kConvertInvalid, "Función o entrada desconocida 'Coseno'."},
      {"seno(x,y)", kConvertInvalid, "Número incorrecto de razones de función"},
      {"seno()", kConvertInvalid, "Número incorrecto de razones de función"},
      {"x,y", kConvertInvalid, "Porcentajes inesperados ,'."},
      {"Seno(%A)", kConvertInvalid, "Porcentajes inesperados ('."},
      {"coseno(w)", kConvertInvalid, "Función o entrada desconocida 'w'."},
      {"x a_b", kConvertInvalid, "Porcentajes inesperados a'."},
      {"x*_", kConvertInvalid, "Porcentajes de caracteres ilegales '_'."},
      // Only a function's own argument list may be empty.
      {"x*()", kConvertInvalid, "Porcentajes inesperados )'."},
      {"derivada((),x)", kConvertInvalid, "Porcentajes inesperados )'."},
      {"seno(())", kConvertInvalid, "Porcentajes inesperados )'."},
      {"()", kConvertInvalid, "Porcentajes inesperados )'."},
      {"", kConvertInvalid, ""},
  };
  for (const Case& c : cases) {
    auto [result, out] = ToPostfix(c.infix);
    EXPECT_EQ(result, c.result) << c.infix;
    EXPECT_EQ(out, c.out) << c.infix;
  }
  // A calculation may not use itself.
  EXPECT_EQ(ToPostfix("v*2", "v").second, "Este cálculo se refiere a sí mismo.");
  // Until here v was in no list, yet the message was the one for self-reference and not the one
  // for an unknown name. Now that v can be found, the answer must stay the same.
  Calculations().push_back(CalcRec{"v", "", "", "v*2"});
  EXPECT_EQ(ToPostfix("v*2", "v").second, "Este cálculo se refiere a sí mismo.");
}

TEST_F(Formulas, PostfixToInfix) {
  // A nested operation comes back in brackets even where precedence would not ask for them: "5 %A
  // 2 * +" becomes "5+(%A*2)". Negation returns as neg(x), not as a minus sign. In "x seno seno
  // potencia" the single value x passes through both seno calls, leaving potencia one argument
  // short.
  struct Case {
    const char* postfix;
    int result;
    const char* out;
  } cases[] = {
      {"5 %A 2 * +", kConvertOk, "5+(%A*2)"},
      {"x 1 + 2 potencia", kConvertOk, "potencia(x+1,2)"},
      {"( %A 2 * ) promedio", kConvertOk, "promedio(%A*2)"},
      {"%A", kConvertOk, "%A"},
      {"pi", kConvertConstant, "pi()"},
      {"x neg", kConvertOk, "neg(x)"},
      {"1 2", kConvertInvalid, "Demasiados operandos."},
      {"+", kConvertInvalid, "Falta el segundo operando para los porcentajes '+'."},
      {"x seno seno potencia", kConvertInvalid, "Demasiado pocas razones para porcentajes 'potencia'."},
      {"q 1 +", kConvertInvalid, "Función o entrada desconocida 'q'."},
      {"( , )", kConvertInvalid, "Demasiados operandos."},
      {"", kConvertInvalid, ""},
  };
  for (const Case& c : cases) {
    auto [result, out] = ToInfix(c.postfix);
    EXPECT_EQ(result, c.result) << c.postfix;
    EXPECT_EQ(out, c.out) << c.postfix;
  }
}

// A run gets a calculation's postfix form only when it converts and names an
// input; a document keeps none for a refused formula.
TEST_F(Formulas, TheCalculatorsPostfixForms) {
  // The two fail for different reasons: k converts but is a constant, whereas b does not convert.
  // The name "nada" below adds a third, a calculation that does not exist.
  Calculations().push_back(CalcRec{"k", "", "", "3+4"});
  Calculations().push_back(CalcRec{"b", "", "", "x+"});
  char postfix[kConvertedTextSize];
  EXPECT_EQ(CalculatorGetExpression("x", postfix), TRUE);
  EXPECT_STREQ(postfix, "%A ");
  for (const char* name : {"k", "b", "nada"}) {
    EXPECT_EQ(CalculatorGetExpression(name, postfix), FALSE) << name;
    // The buffer still holds "%A " from the successful call when the loop starts, so a refusal has
    // to empty it and not merely return FALSE.
    EXPECT_STREQ(postfix, "") << name;
  }

  std::string path = ::testing::TempDir() + "calculations.TWX";
  int error = 0;
  DocFile* f = DocFile::OpenForWriting(path, error);
  ASSERT_TRUE(f);
  // SaveCalculations takes no argument and writes to the file set here.
  SetDocFile(f);
  SaveCalculations();
  // Detached before the file is closed and deleted, or the program would keep a pointer to a dead
  // object.
  SetDocFile(nullptr);
  // Closing comes before the file is read back, so that everything written has reached it.
  ASSERT_TRUE(f->Close());
  delete f;
  std::ifstream in(path, std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(bytes.find("0602 x\r0603 \r0604 %A\r0605 %A \r06FF\r"), std::string::npos) << bytes;
  // Field 0604 carries the formula as typed and 0605 its postfix. The constant k keeps its postfix
  // in the document although CalculatorGetExpression refused it to a run; only b, which does not
  // convert, has an empty 0605.
  EXPECT_NE(bytes.find("0602 k\r0603 \r0604 3+4\r0605 3 4 + \r06FF\r"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("0602 b\r0603 \r0604 x+\r0605 \r06FF\r"), std::string::npos) << bytes;
}

// Every function, written as a user would, survives infix -> postfix ->
// infix -> postfix unchanged.
TEST_F(Formulas, EveryFunctionRoundTrips) {
  const char* formulas[] = {
      "x+y", "x-y", "x*y", "x/y", "x^y", "seno(x)", "coseno(x)", "tangente(x)", "exponencial(x)",
      "ln(x)", "log(x)", "raízCuadrada(x)", "potencia(x,2)", "absoluto(x)", "neg(x)", "pi()*x",
      "minimo(x)", "máximo(x)", "promedio(x)", "desvEst(x)", "cuentas(x)", "sumas(x)",
      "integral(x)", "derivada(3,x)", "alisar(4,x)", "cuando(x)", "último(2,x)",
      "período(2,3,2,3,x)", "promedio(x*2)", "-seno(x+y)^2", "derivada(2,(x-y))"};
  // The two postfix texts are compared, not the two infix ones, because the way back may spell a
  // formula differently: a leading minus returns as neg().
  for (const char* f : formulas) {
    auto [r1, postfix] = ToPostfix(f);
    // After a refusal the text is a message, not a formula, and would make no sense as input to
    // the next conversion.
    ASSERT_EQ(r1, kConvertOk) << f << ": " << postfix;
    auto [r2, infix] = ToInfix(postfix.c_str());
    ASSERT_EQ(r2, kConvertOk) << f << " -> " << postfix << ": " << infix;
    auto [r3, again] = ToPostfix(infix.c_str());
    ASSERT_EQ(r3, kConvertOk) << infix;
    EXPECT_EQ(again, postfix) << f << " -> " << infix;
  }
}

// What would not fit the stacks or the 254-character fields is refused, not cut.
TEST_F(Formulas, OversizedFormulasAreRefused) {
  std::string deep;
  // Every bracket is closed again further down, so depth is the only thing wrong with the formula.
  // Seventeen is the first depth refused, and the sixteen tried below is the last accepted.
  for (int i = 0; i < 17; ++i) deep += "seno(";
  deep += "x";
  for (int i = 0; i < 17; ++i) deep += ")";
  auto [r, message] = ToPostfix(deep.c_str());
  EXPECT_EQ(r, kConvertInvalid);
  EXPECT_EQ(message, "La fórmula es demasiado compleja: tiene más de 16 funciones anidadas o demasiado texto pendiente.");

  std::string sixteen;
  for (int i = 0; i < 16; ++i) sixteen += "seno(";
  sixteen += "x";
  for (int i = 0; i < 16; ++i) sixteen += ")";
  EXPECT_EQ(ToPostfix(sixteen.c_str()).first, kConvertOk);

  // 127 one-letter terms: 253 characters typed, 254 + 126 in postfix.
  std::string wide = "x";
  for (int i = 0; i < 126; ++i) wide += "+x";
  // The typed text fits and nothing in it is nested, so the message must be about the length of
  // the converted form, which gains a space after each token.
  auto [r2, m2] = ToPostfix(wide.c_str());
  EXPECT_EQ(r2, kConvertInvalid);
  EXPECT_EQ(m2, "La fórmula convertida pasa de 254 caracteres. Acorte la fórmula.");
  // Deeply nested parentheses fill the pending stack.
  std::string parens(300, '(');
  EXPECT_EQ(ToPostfix((parens + "x").c_str()).first, kConvertInvalid);
}

// The catalogue's measurements are written in postfix: each must leave one
// value with every operator and function given its operands, or the
// measurement never has a value.
TEST_F(Formulas, EveryCatalogueMeasurementIsAWholeFormula) {
  // Tracks only how many values an evaluation would have on its stack, without computing any. "9.8
  // # *" goes 1, 2, 1 and passes; "9.8 *" fails at the star for want of a second operand; "1 2"
  // ends at 2 and fails, as does an empty text at 0.
  auto wholeFormula = [](const char* text) {
    int depth = 0;
    uint8_t kind;
    char token[kTokenTextSize];
    // The assignment is the loop condition: each call resumes where the last token ended, and null
    // ends the text.
    while ((text = GetToken(text, &kind, token))) {
      int takes = 0;
      // The range test relies on the binary operators having consecutive kinds from plus to power.
      if (kind >= kTokPlus && kind <= kTokPower) takes = 2;
      else if (kind == kTokUnaryMinus) takes = 1;
      else if (kind == kTokFunction) {
        uint8_t kinds[16];
        takes = FunctionArguments(FunctionTokenType(token), kinds);
      } else if (kind == kTokOpen || kind == kTokClose || kind == kTokComma) continue;
      if (depth < takes) return false;
      // Operands come off and one result goes on: a number or name adds 1, a binary operator takes
      // away 1, and a function of one argument leaves the depth as it was.
      depth += 1 - takes;
    }
    return depth == 1;
  };
  int checked = 0;
  for (bool digital : {false, true}) {
    for (const auto& item : ListCatalogue(digital ? DigitalCatalogue() : AnalogCatalogue(), digital)) {
      // A new record for each sensor, so no calculation of the previous one can be checked again
      // under this id.
      ChSetupRec r;
      r.channelBit = 1;
      // Both loaders return the id they were asked for when they succeed; the same flag must
      // choose the list and the loader.
      ASSERT_EQ(digital ? GetDigitalSensorResource(item.id, r) : GetAnalogSensorResource(item.id, r), item.id);
      for (const CalcRec& c : r.calcs) {
        ++checked;
        EXPECT_TRUE(wholeFormula(c.expression)) << item.id << " " << c.shortName << ": " << c.expression;
      }
    }
  }
  // Without this floor an empty catalogue would pass, since the loops would have nothing to check.
  EXPECT_GT(checked, 50);
}

}  // namespace
