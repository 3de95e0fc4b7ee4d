#pragma once
// The texts that the program shows in its own windows, each in Russian and in
// English, compiled in.
//
// The table is one flat sequence of UTF-16 strings, entry after entry: the
// text of entry e in language L is element 2 * e + L. Entries 0 to 125 hold a
// Russian and an English text; entry 126 (the caption of the status-history
// window) holds Russian, English, German and French, so its German and French
// forms are elements 254 and 255. The entries after it (127 on: the texts of
// comments that do not fit, of commands that wait for another one, of
// characters that a name or a comment cannot hold, and why a table file
// cannot be read or written) hold a
// Russian and an English text again, at element 2 * e + 2 + L. Callers name a
// text by its entry number, usually with the English text as a comment:
// UiText(54) // "Version".
//
// The table is constant data, initialised before any code runs; reading it
// from any thread is safe.

#include <QString>

// Number of entries, and of strings in the flat sequence (143 * 2 + 2).
inline constexpr int UiTextEntryCount = 143;
inline constexpr int UiTextStringCount = 288;
// The one entry with four forms (the status-history window's caption).
inline constexpr int UiTextFourFormEntry = 126;

// Language indices as used by platform::LangIndex, plus the two extra forms
// that only entry 126 carries.
inline constexpr int UiLangRussian = 0;
inline constexpr int UiLangEnglish = 1;
inline constexpr int UiLangGerman = 2;
inline constexpr int UiLangFrench = 3;

extern const char16_t *const UiTextTable[UiTextStringCount];

// Text of an entry in the current interface language (platform::LangIndex).
QString UiText(int entry);

// Text of an entry in the given language: 0 Russian, 1 English for every
// entry; 2 German and 3 French for entry 126 only. Any other pair gives an
// empty string rather than a neighbouring entry's text.
QString UiText(int entry, int lang);
