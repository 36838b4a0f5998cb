#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Compiled-in tables with one row per value of an enum, in the enum's order, so that a value finds
// its row by index.
namespace orvel::support {

// Whether row i holds the enum value i; `key` reads a row's value.
template <class Row, std::size_t N, class Key>
constexpr bool rows_in_enum_order(const std::array<Row, N>& rows, Key key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (static_cast<std::size_t>(key(rows[i])) != i) return false;
  }
  return true;
}

// The `name` of every row, in order.
template <class Row, std::size_t N>
constexpr std::array<std::string_view, N> row_names(const std::array<Row, N>& rows) {
  std::array<std::string_view, N> names{};
  for (std::size_t i = 0; i < N; ++i) names[i] = rows[i].name;
  return names;
}

}  // namespace orvel::support
