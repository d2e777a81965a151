/*
 * Works out a zone record's derived figures in long double: background losses, normal night use,
 * expected and excess night flow, and the burst count ESPB. Each figure is stored as a double.
 * Pressure factors (AZNP / 50)^pcf come from PowersOf, which handles whole exponents by repeated
 * squaring and others by exp of a cached logarithm. A figure with no finite value is stored as 0,
 * with a NoValue reason in the record's Gaps. Each reason carries on to the figures computed from
 * it, and the first reason wins. ResultText and NoValueText turn a figure and its reason into
 * display text.
 */
#include "model/uCalc.h"

#include "model/uGlobals.h"
#include "model/uValueText.h"

#include <cmath>
#include <optional>

namespace {

long double intPower(long double base, long long exponent)
{
    // Binary exponentiation: an exponent of 5 (binary 101) multiplies the result by base and by
    // base^4. A negative exponent takes the reciprocal of the positive power at the end.
    unsigned long long remaining = exponent < 0 ? -exponent : exponent;
    long double result = 1;
    long double factor = base;
    while (remaining > 0) {
        if (remaining & 1u)
            result *= factor;
        factor *= factor;
        remaining >>= 1;
    }
    return exponent < 0 ? 1 / result : result;
}

// `value` as a double, or 0 when it has no finite value; `gap` then says why, unless it already
// did (a value computed from one without a real value).
double finiteOrZero(long double value, NoValue& gap)
{
    // The narrowing to double happens before the check, so a long double too large for a double
    // also counts as overflow.
    const double stored = static_cast<double>(value);
    if (std::isfinite(stored))
        return stored;
    // An earlier reason is kept: a figure built from one that had no value reports that cause, not
    // Overflow.
    if (gap == NoValue::None)
        gap = NoValue::Overflow;
    return 0.0;
}

NoValue firstGap(NoValue first, NoValue second)
{
    return first != NoValue::None ? first : second;
}

// Powers of one base, which work out its logarithm only once: a record's two pressure
// factors raise the same pressure to two exponents.
class PowersOf
{
public:
    explicit PowersOf(long double base) : m_base(base) {}

    long double operator()(long double exponent)
    {
        // Any base raised to 0 gives 1, including bases of 0 and negative bases.
        if (exponent == 0)
            return 1;
        const bool whole = std::trunc(exponent) == exponent;
        // Whole exponents in int range use exact multiplication, which also gives real results for
        // negative bases, for example (-2)^3 = -8.
        if (whole && std::fabs(exponent) <= 2147483647.0L)
            return intPower(m_base, static_cast<long long>(exponent));
        // A base of 0 is settled here so that log(0) is never taken.
        if (m_base == 0)
            return exponent > 0 || !whole ? 0 : 1 / m_base;
        if (!m_logarithm)
            m_logarithm = std::log(m_base);
        // With a negative base and a non-whole exponent the logarithm is NaN, so the power is NaN.
        // whyNoValue reports this case as NegativeAznp.
        return std::exp(exponent * *m_logarithm);
    }

    // Why the power to `exponent` has no finite value.
    NoValue whyNoValue(long double exponent) const
    {
        const bool whole = std::trunc(exponent) == exponent;
        // A negative base is checked before a zero base. Anything else that is not finite is put
        // down to size.
        if (m_base < 0 && !whole)
            return NoValue::NegativeAznp;
        if (m_base == 0 && exponent < 0)
            return NoValue::ZeroAznp;
        return NoValue::Overflow;
    }

private:
    const long double m_base;
    std::optional<long double> m_logarithm;
};

struct Factor
{
    long double value;
    NoValue gap;
};

// (aznp / 50)^pcf, or 0 where it has no finite value, and why.
Factor pressureFactor(PowersOf& relativePressure, long double pcf)
{
    const long double factor = relativePressure(pcf);
    if (std::isfinite(factor))
        return {factor, NoValue::None};
    return {0, relativePressure.whyNoValue(pcf)};
}

} // namespace

long double Power(long double base, long double exponent)
{
    return PowersOf(base)(exponent);
}

long double PressureFactor(long double aznp, long double pcf)
{
    PowersOf relativePressure(aznp / 50);
    return pressureFactor(relativePressure, pcf).value;
}

NoValue PressureFactorGap(long double aznp, long double pcf)
{
    PowersOf relativePressure(aznp / 50);
    return pressureFactor(relativePressure, pcf).gap;
}

void CalcResults(ZoneRec& record, const ZoneConstants& constants)
{
    using L = long double;
    ResultGaps gaps;
    PowersOf relativePressure(L(record.AZNP) / 50);
    // When the factor has no finite value it is 0, so the background loss comes out as 0, with the
    // factor's reason already recorded.
    const Factor background = pressureFactor(relativePressure, constants.BackgroundPCF);
    gaps.CalcBackLoss = background.gap;
    record.CalcBackLoss = finiteOrZero(
        background.value * (L(record.MainsLength) * constants.MainsLosses / 1000 +
                            L(record.NumConnections) * constants.ConnectionLosses / 1000 +
                            L(record.NumProperties) * constants.PropertyLosses / 1000),
        gaps.CalcBackLoss);

    L metered = 0;
    for (const auto& item : record.Metered)
        metered += item.Use;
    L unmetered = 0;
    for (const auto& item : record.UnMetered)
        unmetered += L(item.Use) / 1000 * item.NumOff;
    record.NormNightUse = finiteOrZero(L(record.Population) * constants.ActivePopulation / 100 *
                                               constants.UnitNightUse / 1000 +
                                           metered + unmetered,
                                       gaps.NormNightUse);

    // A reason from normal night use takes precedence over one from background loss.
    gaps.ExpectNF = firstGap(gaps.NormNightUse, gaps.CalcBackLoss);
    record.ExpectNF = finiteOrZero(L(record.NormNightUse) + record.CalcBackLoss, gaps.ExpectNF);
    gaps.ExcessNF = gaps.ExpectNF;
    // Excess flow starts from expected flow's reason and only adds Overflow if the subtraction
    // itself is not finite.
    record.ExcessNF = finiteOrZero(L(record.MeasuredMinNF) - record.ExpectNF, gaps.ExcessNF);

    // No burst count for a pressure or burst flow of 0 or less: it is 0 then, by definition.
    record.ESPB = 0;
    // ESPB is set to 0 beforehand, so when AZNP or UnitESPB is 0 or less it stays 0 with no
    // reason.
    if (record.AZNP > 0 && constants.UnitESPB > 0) {
        const Factor burst = pressureFactor(relativePressure, constants.BurstPCF);
        gaps.ESPB = firstGap(burst.gap, gaps.ExcessNF);
        const L divisor = burst.value * constants.UnitESPB;
        // A divisor that is exactly 0 leaves ESPB at 0. That counts as overflow only when there
        // was excess flow to divide and no earlier reason.
        if (divisor != 0)
            record.ESPB = finiteOrZero(record.ExcessNF / divisor, gaps.ESPB);
        else if (record.ExcessNF != 0 && gaps.ESPB == NoValue::None)
            gaps.ESPB = NoValue::Overflow; // a divisor too small for a double
    }
    record.Gaps = gaps;
}

QString ResultText(double value, NoValue gap, int decimals)
{
    // Any figure that has a reason shows as n/a instead of its stored 0.
    return gap == NoValue::None ? FixedText(decimals, value) : QStringLiteral("n/a");
}

QString NoValueText(NoValue gap)
{
    switch (gap) {
    case NoValue::None:
        break;
    case NoValue::NegativeAznp:
        return QStringLiteral("no real value: negative AZNP with a non-whole exponent");
    case NoValue::ZeroAznp:
        return QStringLiteral("no real value: AZNP of 0 with a negative exponent");
    case NoValue::Overflow:
        return QStringLiteral("no real value: too large to compute");
    }
    // Reached for None, which has no explanation, so it returns an empty string.
    return QString();
}
