/*
 * Turns a strength in MPa into a concrete class text. The value is converted to kgf/cm2 and
 * narrowed to float. It is then checked against one of two descending threshold ladders until a
 * threshold is reached: selector 0 picks the short ladder, any other selector the long one.
 */
#include "archive/StrengthClass.h"

#include <iterator>

namespace archive {
namespace {

struct ClassStep {
    double threshold; // kgf/cm2
    const char *text;
};

constexpr ClassStep kLadder[] = {
    {1113.14, "> B 80"}, {1047.7, "B 80"},  {982.26, "B 75"},  {916.78, "B 70"},
    {851.3, "B 65"},     {785.81, "B 60"},  {720.32, "B 55"},  {654.84, "B 50"},
    {589.35, "B 45"},    {523.87, "B 40"},  {458.39, "B 35"},  {392.9, "B 30"},
    {360.18, "B 27.5"},  {327.42, "B 25"},  {294.68, "B 22.5"}, {261.93, "B 20"},
    {196.45, "B 15"},    {163.71, "B 12.5"}, {130.97, "B 10"}, {98.23, "B 7.5"},
    {65.48, "B 5"},      {45.84, "B 3.5"},  {32.74, "B 2.5"},
};
constexpr const char *kLadderBelow = "<B 2.5";

constexpr ClassStep kLadderSelector0[] = {
    {217.02, "B 15"}, {180.85, "B 12.5"}, {144.68, "B 10"}, {108.51, "B 7.5"},
    {72.34, "B 5"},   {50.64, "B 3.5"},   {36.17, "B 2.5"}, {28.94, "B 2"},
    {21.7, "B 1.5"},  {14.47, "B 1"},
};
constexpr const char *kLadderSelector0Below = "< B 1";

// The ladders run in descending order, so the first threshold reached is the highest class. For 30
// MPa (about 305.9 kgf/cm2), the long ladder stops at 294.68, giving "B 22.5", and the short one
// stops at its first step, 217.02, giving "B 15".
template <std::size_t N>
QString classFromLadder(const ClassStep (&ladder)[N], const char *below, float x)
{
    for (const ClassStep &step : ladder) {
        // A value that is not a number reaches no threshold.
        if (static_cast<double>(x) >= step.threshold)
            return QString::fromLatin1(step.text);
    }
    return QString::fromLatin1(below);
}

} // namespace

long double MPaToKgfCm2(float mpa)
{
    return static_cast<long double>(mpa) * kKgfCm2PerMPa;
}

QString StrengthClass(std::uint32_t selector, float strengthMPa)
{
    const float x = static_cast<float>(MPaToKgfCm2(strengthMPa));
    if (selector == 0)
        return classFromLadder(kLadderSelector0, kLadderSelector0Below, x);
    return classFromLadder(kLadder, kLadderBelow, x);
}

} // namespace archive
