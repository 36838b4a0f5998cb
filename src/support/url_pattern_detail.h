#pragma once

// Pieces of the URL pattern compiler shared between its source files. Not for use outside
// url_pattern*.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"
#include "support/utf8.h"

namespace orvel::support::url_pattern_detail {

// ---- tokenizer ---------------------------------------------------------------------------------

enum class TokenType {
  open,            // {
  close,           // }
  regexp,          // (...)
  name,            // :name
  character,       // any other code point
  escaped_char,    // \x
  other_modifier,  // ? or +
  asterisk,        // *
  end,
  invalid_char,  // what the lenient policy keeps of a malformed piece
};

enum class TokenizePolicy { strict, lenient };

struct Token {
  TokenType type;
  std::size_t index;  // code point index of the token's first code point in the input
  std::string value;  // UTF-8
};

// Fails only under the strict policy.
[[nodiscard]] Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy);

// ---- pattern strings ---------------------------------------------------------------------------

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type;
  std::string value;  // the text of a fixed part, the expression of a regexp part
  Modifier modifier = Modifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// The standard's options of one component: its delimiter and prefix code points (empty or one
// ASCII character here).
struct PatternOptions {
  std::string_view delimiter;
  std::string_view prefix;
};
inline constexpr PatternOptions kDefaultOptions{"", ""};
inline constexpr PatternOptions kHostnameOptions{".", ""};
inline constexpr PatternOptions kPathnameOptions{"/", "/"};

// Canonicalises the fixed text of one component.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

[[nodiscard]] Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                             const PatternOptions& options,
                                                             const EncodingCallback& encode);

[[nodiscard]] std::string generate_regular_expression(const std::vector<Part>& parts,
                                                      const PatternOptions& options);

// One compiled component.
struct Component {
  std::string regexp_source;
  std::regex regexp;

  [[nodiscard]] bool matches(std::string_view input) const;
};

// What counts may add to an expression: every "{n}", "{n,}" and "{n,m}" copies the atom before it
// (n, n + 1 and m times), and the copies, counts inside counts multiplied, may hold this many atoms
// more than the expression as written.
inline constexpr std::uint64_t kMaxAddedAtoms = 1000;

// Whether std::regex may be handed `regexp_source`: it holds no back-reference (the polynomial
// matcher refuses them) and its counts add at most kMaxAddedAtoms atoms, so no digit run reaches
// a number beyond what the library reads safely. Also false for some texts std::regex refuses.
[[nodiscard]] bool regexp_within_limits(std::string_view regexp_source);

[[nodiscard]] Result<Component> compile_component(std::string_view input,
                                                  const EncodingCallback& encode,
                                                  const PatternOptions& options);

// Whether the protocol component matches one of the special schemes.
[[nodiscard]] bool matches_special_scheme(const Component& protocol);

// ---- constructor strings -----------------------------------------------------------------------

// Indexes of the eight components, in the standard's order.
inline constexpr std::size_t kProtocol = 0;
inline constexpr std::size_t kUsername = 1;
inline constexpr std::size_t kPassword = 2;
inline constexpr std::size_t kHostname = 3;
inline constexpr std::size_t kPort = 4;
inline constexpr std::size_t kPathname = 5;
inline constexpr std::size_t kSearch = 6;
inline constexpr std::size_t kHash = 7;
inline constexpr std::size_t kComponentCount = 8;

// What a constructor string gives for each component; absent ones are not set.
using PatternInit = std::array<std::optional<std::string>, kComponentCount>;

[[nodiscard]] Result<PatternInit> parse_constructor_string(std::u32string_view input);

// ---- canonicalisation of fixed text ------------------------------------------------------------

[[nodiscard]] Result<std::string> canonicalize_protocol(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_username(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_password(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_hostname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_port(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_opaque_pathname(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_search(std::string_view value);
[[nodiscard]] Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace orvel::support::url_pattern_detail
