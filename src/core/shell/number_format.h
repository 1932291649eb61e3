// The program's only number formatter and parser: no locale, "." as the
// decimal point, no thousands separators, "INF"/"-INF" beyond the limit.
#pragma once

#include <cstdint>

// Values at or beyond +-kInfinityThreshold count as infinite.
constexpr float kInfinityThreshold = 3.4028235e37f;
// The largest 32-bit real: stores use it (and its negative) for "infinite".
constexpr float kSaturation = 3.4028235e38f;

// `out` must hold kNumberTextSize bytes.
constexpr int kNumberTextSize = 96;  // 38 digits, sign, point, 30 decimals, exponent
void FloatToString(double value, int16_t decimals, char* out, bool allowExponent = false);

// Decimal text; negative values write "-" and then the magnitude, so the
// most negative value prints right. (`int` is the 32-bit form here.)
void NumToString(int16_t value, char* out);
void NumToString(int32_t value, char* out);
void NumToString(uint32_t value, char* out);
void NumToString(int64_t value, char* out);

int16_t ComputePrecision(double range);

// Romanizes `text` in place, then reads it as strtod does; no number: 0.0.
double StringToDouble(char* text);
// The same reading; false when the text holds no number (as a "%lf" scan fails).
bool ReadNumber(char* text, double& out);
