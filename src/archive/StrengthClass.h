#pragma once
// Strength units and the concrete class of a strength.
//
// Public API (namespace archive):
//   kKgfCm2PerMPa               10.197162129779283
//   MPaToKgfCm2(mpa)            the strength in kgf/cm2, extended precision
//   StrengthClass(selector, r)  the class text of a strength in MPa, with
//                               the series' ClassSelector choosing the ladder
//
// The class compares the strength in kgf/cm2, rounded to single precision,
// with the thresholds of the ladder; a threshold itself counts as reached.
// Selector 0 uses the ladder from "B 1" to "B 15" ("< B 1" below it), any
// other selector the ladder from "B 2.5" to "> B 80" ("<B 2.5" below it).
// A value that is not a number gives the "below" text. The texts are the
// same in both languages.

#include <QString>

#include <cstdint>

namespace archive {

inline constexpr long double kKgfCm2PerMPa = 10.197162129779283L;

long double MPaToKgfCm2(float mpa);

QString StrengthClass(std::uint32_t selector, float strengthMPa);

} // namespace archive
