#pragma once

#include <QString>

#include <cstdint>

enum class NoValue : std::uint8_t;
struct ZoneRec;
struct ZoneConstants;

// The real power base^exponent: a whole exponent (up to 2147483647 in magnitude) by repeated
// multiplication, a negative one as the reciprocal; 0 raised to a non-whole exponent is 0;
// otherwise exp(exponent * ln base), which is NaN for a negative base.
long double Power(long double base, long double exponent);

// The pressure correction factor (aznp / 50)^pcf. Where it has no finite real value (a negative
// pressure with a non-whole exponent, a zero pressure with a negative exponent, an overflow)
// the factor counts as 0, so no result ever holds NaN or infinity.
long double PressureFactor(long double aznp, long double pcf);
// Why that factor has no finite real value; NoValue::None when it has one.
NoValue PressureFactorGap(long double aznp, long double pcf);

// Computes the five result fields of `record` from its inputs, its use lists and `constants`.
// A result without a finite value is stored as 0, and `record.Gaps` says which and why.
void CalcResults(ZoneRec& record, const ZoneConstants& constants);

// How a result is shown: "n/a" when it has no real value, else FixedText with `decimals`.
QString ResultText(double value, NoValue gap, int decimals);

// Why a result is shown as "n/a", for instance "no real value: negative AZNP with a non-whole
// exponent"; empty for NoValue::None.
QString NoValueText(NoValue gap);
