#pragma once

// Shared pieces of the sensitivity tests: a host that records what it receives, a random source
// that follows a script, and the worked example record of the calculation chain.

#include "analysis/uSensitivity.h"
#include "model/uCalc.h"
#include "model/uGlobals.h"

#include <QStringList>
#include <functional>
#include <memory>

class RecordingHost : public SensitivityHost
{
public:
    void Progress(int percent) override
    {
        progress.append(percent);
        events.append(QStringLiteral("progress"));
    }
    void CurvePoint(double x, double y) override
    {
        points.append({x, y});
        events.append(QStringLiteral("point"));
    }
    void MeanText(const QString& text) override
    {
        mean = text;
        events.append(QStringLiteral("mean"));
    }
    void StdDevText(const QString& text) override
    {
        stdDev = text;
        events.append(QStringLiteral("sd"));
    }
    void PercentileTexts(const QString& p10, const QString& p50, const QString& p90) override
    {
        percentiles = {p10, p50, p90};
        events.append(QStringLiteral("percentiles"));
    }
    void LimitTexts(const QString& p2_5, const QString& p97_5) override
    {
        limits = {p2_5, p97_5};
        events.append(QStringLiteral("limits"));
    }

    QList<int> progress;
    QList<::CurvePoint> points;
    QString mean;
    QString stdDev;
    QStringList percentiles; // P10, P50, P90
    QStringList limits;      // P2.5, P97.5
    QStringList events;
};

// Yields script(i) for the i-th request, counting from 0.
class ScriptedRandom final : public RandomSource
{
public:
    explicit ScriptedRandom(std::function<int(long long)> script) : m_script(std::move(script)) {}
    int NextK() override { return m_script(calls++); }
    long long calls = 0;

private:
    std::function<int(long long)> m_script;
};

// Counts the requests made of a standard generator.
class CountingRandom final : public RandomSource
{
public:
    explicit CountingRandom(std::uint64_t seed) : m_random(seed) {}
    int NextK() override
    {
        ++calls;
        return m_random.NextK();
    }
    long long calls = 0;

private:
    StandardRandom m_random;
};

// AZNP 45, 20 km of mains, 1500 connections, 1600 properties, 6000 residents, 30 m³/hr measured,
// 10 units of 50 l/hr unmetered and 1.2 m³/hr metered, with its results computed under the
// default constants: ESPB 12.3913.
inline std::unique_ptr<ZoneRec> WorkedExample()
{
    auto record = std::make_unique<ZoneRec>();
    record->NightFlowReference = QStringLiteral("Week 12");
    record->AZNP = 45;
    record->MainsLength = 20;
    record->NumConnections = 1500;
    record->NumProperties = 1600;
    record->Population = 6000;
    record->MeasuredMinNF = 30;
    UnmeteredRec unmetered;
    unmetered.NumOff = 10;
    unmetered.Use = 50;
    record->UnMetered.push_back(std::move(unmetered));
    MeteredRec metered;
    metered.Use = 1.2;
    record->Metered.push_back(std::move(metered));
    CalcResults(*record, ZoneConstants{});
    return record;
}

// A table whose every row is fixed at the worked example's values (Min = Best Est. = Max).
inline NumericVariableTable FixedWorkedExampleTable()
{
    const std::array<double, SensitivityRowCount> values = {40,  3,  1,  1.5, 0.5,  6000, 6,   10,
                                                            1.6, 45, 30, 20,  1500, 1600, 0.5, 1.2};
    NumericVariableTable table;
    for (int row = 1; row <= SensitivityRowCount; ++row) {
        const double v = values[std::size_t(row - 1)];
        table.SetRow(row, v, v, v);
    }
    return table;
}
