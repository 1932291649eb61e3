// Character classes of the program's 8-bit texts, with the double-byte
// (full-width) forms of systems whose code page has lead bytes.
#pragma once

#include <cstdint>

#include "shell/boolean.h"

// Off on the program's Roman (Windows-1252) system; tests switch it on.
void SetDoubleByteCodePage(bool on);

Boolean TwoByte(const char* c);    // c is a lead byte
const char* NextChar(const char* c);
char ToRoman(const char* c);       // single-byte equivalent, or 0
void RomanizeString(char* text);
Boolean IsDigit(const char* c);
Boolean IsAlpha(const char* c);
Boolean IsAlphaNum(const char* c);
Boolean IsBlank(const char* c);
int16_t FontScript();              // 0: the Roman script
