/*
 * Tests the conversion from MPa to kgf/cm2 and the strength-class labels that StrengthClass gives
 * for a strength and a selector. Selector 0 uses a ladder of kgf/cm2 thresholds that tops out at
 * "B 15"; selector 7 uses a longer ladder that ends at "> B 80", and selectors 1 and 0xFFFFFFFF
 * give the same labels as 7 in the examples. Each boundary is checked at the smallest float that
 * reaches its threshold and at the float just below it.
 */
#include <gtest/gtest.h>

#include "archive/StrengthClass.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

float kgf(float mpa)
{
    // Narrows the long double result to float, so that thresholds are reached at single precision.
    return static_cast<float>(archive::MPaToKgfCm2(mpa));
}

TEST(StrengthUnits, OneMPaInKgfPerSquareCentimetre)
{
    EXPECT_EQ(archive::MPaToKgfCm2(1.0f), 10.197162129779283L);
    EXPECT_EQ(archive::MPaToKgfCm2(0.0f), 0.0L);
}

TEST(StrengthClass, Examples)
{
    struct Case {
        float r;
        const char *other;
        const char *zero;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, negative values and minus infinity give the lowest label. Example: 30 MPa is about
    // 305.9 kgf/cm2, which reaches 294.68 ("B 22.5") on the long ladder and 217.02 ("B 15") for
    // selector 0.
    const Case cases[] = {
        {0.0f, "<B 2.5", "< B 1"},
        {150.0f, "> B 80", "B 15"},
        {30.0f, "B 22.5", "B 15"},
        {nan, "<B 2.5", "< B 1"},
        {-5.0f, "<B 2.5", "< B 1"},
        {inf, "> B 80", "B 15"},
        {-inf, "<B 2.5", "< B 1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(archive::StrengthClass(1, c.r), QLatin1String(c.other)) << c.r;
        EXPECT_EQ(archive::StrengthClass(0xFFFFFFFFu, c.r), QLatin1String(c.other)) << c.r;
        EXPECT_EQ(archive::StrengthClass(0, c.r), QLatin1String(c.zero)) << c.r;
    }
}

struct Step {
    double threshold;
    const char *text;
};

// The smallest strength whose kgf/cm2 value (single precision) reaches the
// threshold.
float firstReaching(double threshold)
{
    float r = static_cast<float>(threshold / 10.197162129779283);
    // The first guess may be off by rounding. The two loops step up until the threshold is
    // reached, then down while the float below still reaches it.
    while (static_cast<double>(kgf(r)) < threshold)
        r = std::nextafter(r, 1e9f);
    while (static_cast<double>(kgf(std::nextafter(r, 0.0f))) >= threshold)
        r = std::nextafter(r, 0.0f);
    return r;
}

void checkLadder(std::uint32_t selector, const std::vector<Step> &ladder, const char *below)
{
    for (std::size_t i = 0; i < ladder.size(); ++i) {
        const float at = firstReaching(ladder[i].threshold);
        const float under = std::nextafter(at, 0.0f);
        // Just under a rung the expected label is the next rung down; under the last rung it is
        // `below`.
        const char *lower = i + 1 < ladder.size() ? ladder[i + 1].text : below;
        EXPECT_EQ(archive::StrengthClass(selector, at), QLatin1String(ladder[i].text))
            << "just at " << ladder[i].threshold;
        EXPECT_EQ(archive::StrengthClass(selector, under), QLatin1String(lower))
            << "just under " << ladder[i].threshold;
    }
}

TEST(StrengthClass, LadderBoundariesForEverySelector)
{
    checkLadder(7, {{1113.14, "> B 80"}, {1047.7, "B 80"},   {982.26, "B 75"},  {916.78, "B 70"},
                    {851.3, "B 65"},     {785.81, "B 60"},   {720.32, "B 55"},  {654.84, "B 50"},
                    {589.35, "B 45"},    {523.87, "B 40"},   {458.39, "B 35"},  {392.9, "B 30"},
                    {360.18, "B 27.5"},  {327.42, "B 25"},   {294.68, "B 22.5"}, {261.93, "B 20"},
                    {196.45, "B 15"},    {163.71, "B 12.5"}, {130.97, "B 10"},  {98.23, "B 7.5"},
                    {65.48, "B 5"},      {45.84, "B 3.5"},   {32.74, "B 2.5"}},
                "<B 2.5");
    checkLadder(0, {{217.02, "B 15"}, {180.85, "B 12.5"}, {144.68, "B 10"}, {108.51, "B 7.5"},
                    {72.34, "B 5"},   {50.64, "B 3.5"},   {36.17, "B 2.5"}, {28.94, "B 2"},
                    {21.7, "B 1.5"},  {14.47, "B 1"}},
                "< B 1");
}

} // namespace
