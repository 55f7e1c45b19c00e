#pragma once
// The text steps of the store's key derivation. Byte strings throughout (a
// derived key may hold NUL bytes). No state; callable from any thread.

#include <string>

// Swaps the characters of each pair (0 and 1, 2 and 3, ...); an odd last
// character stays: "abcde" becomes "badce". Always true.
bool jumbleStr(std::string& text);

// Appends to `out` the first half of `a` (rounded down), the first half of
// `b`, the rest of `a` and the rest of `b`: "abcd" and "xyz" append
// "abxcdyz". Always true.
bool mergeArrays(std::string& a, std::string& b, std::string& out);
