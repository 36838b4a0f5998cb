// Writes the compiled-in code-point tables of the shell (see src/support/unicode_ranges.h) from the
// Unicode data of ICU, as sorted, merged ranges, ready to paste into a std::array initializer.
//
//   g++ -std=c++20 tools/unicode_ranges.cpp $(pkg-config --cflags --libs icu-uc) -o unicode_ranges
//   ./unicode_ranges word          # "\w" of Unicode regular expressions
//   ./unicode_ranges alphanumeric  # letters and digits of every script
//
// Not part of the build: the program carries the tables, not ICU.
#include <unicode/uchar.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

bool alphabetic(UChar32 c) {
  return u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
}

bool category(UChar32 c, std::initializer_list<UCharCategory> categories) {
  const auto own = static_cast<UCharCategory>(u_charType(c));
  for (const UCharCategory wanted : categories) {
    if (own == wanted) return true;
  }
  return false;
}

// Alphabetic, marks (Mn, Mc, Me), decimal digits (Nd), connector punctuation (Pc), Join_Control.
bool word(UChar32 c) {
  return alphabetic(c) ||
         category(c, {U_NON_SPACING_MARK, U_COMBINING_SPACING_MARK, U_ENCLOSING_MARK,
                      U_DECIMAL_DIGIT_NUMBER, U_CONNECTOR_PUNCTUATION}) ||
         u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL);
}

// Alphabetic, or numeric: the general categories Nd, Nl and No.
bool alphanumeric(UChar32 c) {
  return alphabetic(c) || category(c, {U_DECIMAL_DIGIT_NUMBER, U_LETTER_NUMBER, U_OTHER_NUMBER});
}

}  // namespace

int main(int argc, char** argv) {
  const std::map<std::string, std::function<bool(UChar32)>> tables = {
      {"word", word}, {"alphanumeric", alphanumeric}};
  const auto table = argc == 2 ? tables.find(argv[1]) : tables.end();
  if (table == tables.end()) {
    std::fprintf(stderr, "usage: %s word|alphanumeric\n", argv[0]);
    return 2;
  }
  int count = 0;
  UChar32 start = -1;
  for (UChar32 c = 0; c <= 0x110000; ++c) {
    const bool in = c <= 0x10FFFF && table->second(c);
    if (in && start < 0) start = c;
    if (!in && start >= 0) {
      std::printf("{0x%04X, 0x%04X},%s", static_cast<unsigned>(start), static_cast<unsigned>(c - 1),
                  ++count % 4 == 0 ? "\n" : " ");
      start = -1;
    }
  }
  std::printf("\n");
  std::fprintf(stderr, "%d ranges, Unicode %s\n", count, U_UNICODE_VERSION);
  return 0;
}
