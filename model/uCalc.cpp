#include "model/uCalc.h"

#include "model/uGlobals.h"

#include <cmath>
#include <optional>

namespace {

long double intPower(long double base, long long exponent)
{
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

double finiteOrZero(long double value)
{
    const double stored = static_cast<double>(value);
    return std::isfinite(stored) ? stored : 0.0;
}

// Powers of one base, which work out its logarithm only once: a record's two pressure
// factors raise the same pressure to two exponents.
class PowersOf
{
public:
    explicit PowersOf(long double base) : m_base(base) {}

    long double operator()(long double exponent)
    {
        if (exponent == 0)
            return 1;
        const bool whole = std::trunc(exponent) == exponent;
        if (whole && std::fabs(exponent) <= 2147483647.0L)
            return intPower(m_base, static_cast<long long>(exponent));
        if (m_base == 0)
            return exponent > 0 || !whole ? 0 : 1 / m_base;
        if (!m_logarithm)
            m_logarithm = std::log(m_base);
        return std::exp(exponent * *m_logarithm);
    }

private:
    const long double m_base;
    std::optional<long double> m_logarithm;
};

// (aznp / 50)^pcf, or 0 where it has no finite value.
long double pressureFactor(PowersOf& relativePressure, long double pcf)
{
    const long double factor = relativePressure(pcf);
    return std::isfinite(factor) ? factor : 0;
}

} // namespace

long double Power(long double base, long double exponent)
{
    return PowersOf(base)(exponent);
}

long double PressureFactor(long double aznp, long double pcf)
{
    PowersOf relativePressure(aznp / 50);
    return pressureFactor(relativePressure, pcf);
}

void CalcResults(ZoneRec& record, const ZoneConstants& constants)
{
    using L = long double;
    PowersOf relativePressure(L(record.AZNP) / 50);
    const L backgroundFactor = pressureFactor(relativePressure, constants.BackgroundPCF);
    record.CalcBackLoss = finiteOrZero(
        backgroundFactor * (L(record.MainsLength) * constants.MainsLosses / 1000 +
                            L(record.NumConnections) * constants.ConnectionLosses / 1000 +
                            L(record.NumProperties) * constants.PropertyLosses / 1000));

    L metered = 0;
    for (const auto& item : record.Metered)
        metered += item.Use;
    L unmetered = 0;
    for (const auto& item : record.UnMetered)
        unmetered += L(item.Use) / 1000 * item.NumOff;
    record.NormNightUse = finiteOrZero(L(record.Population) * constants.ActivePopulation / 100 *
                                           constants.UnitNightUse / 1000 +
                                       metered + unmetered);

    record.ExpectNF = finiteOrZero(L(record.NormNightUse) + record.CalcBackLoss);
    record.ExcessNF = finiteOrZero(L(record.MeasuredMinNF) - record.ExpectNF);

    record.ESPB = 0;
    if (record.AZNP > 0 && constants.UnitESPB > 0) {
        const L divisor = pressureFactor(relativePressure, constants.BurstPCF) * constants.UnitESPB;
        if (divisor != 0)
            record.ESPB = finiteOrZero(record.ExcessNF / divisor);
    }
}
