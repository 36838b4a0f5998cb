/*
 * Holds literals with quotes, comment openers and digit separators, followed by a <vector> include
 * that depends on BAZ.
 */
#pragma once

inline const char* kRaw = R"x(a " /* )x";
inline constexpr int kMillion = 1'000'000;  // '
inline constexpr char kQuote = '"';
inline const char* kSlashes = "/* \" //";
#if BAZ
#include <vector>
#endif
