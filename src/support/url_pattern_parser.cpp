// The two parsers of the URL pattern standard: the pattern-string parser, which turns one
// component's pattern into parts, and the constructor-string parser, which splits a whole pattern
// text into its components.

#include <algorithm>
#include <string>
#include <utility>

#include "support/url_pattern_detail.h"

namespace orvel::support::url_pattern_detail {

namespace {

// add_part also compares a custom regexp against this text, so "(.*)" is stored as a full
// wildcard, the same as "*".
constexpr std::string_view kFullWildcardRegexp = ".*";

std::string segment_wildcard_regexp(const PatternOptions& options);

// Consumes tokens left to right with index_. It collects runs of fixed characters in
// pending_fixed_value_ and flushes them as one encoded fixed_text part before any other part is
// added. options_ and encode_ are references to the caller's arguments, so a parser must not
// outlive them; parse_pattern_string builds and runs one at once.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options,
                const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      // Tries character, then name, then regexp or wildcard. If only a character is consumed, it
      // falls through to the fixed-text branch below.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? char_token->value : std::string();
        // Only a character equal to the component's prefix option becomes the part's prefix. With
        // the pathname options, "/:id" gives prefix "/", while in "-:id" the "-" joins the pending
        // fixed text and the prefix is empty.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (auto status = maybe_add_part_from_pending_fixed_value(); !status) return fail(status);
        const Token* modifier = try_consume_modifier();
        if (auto status = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !status) {
          return fail(status);
        }
        continue;
      }
      // An escaped character is tried only when no plain character was consumed, and it always
      // counts as fixed text, never as a prefix.
      const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_char);
      if (fixed) {
        pending_fixed_value_ += fixed->value;
        continue;
      }
      // A group reads prefix text, an optional name, an optional regexp or wildcard, suffix text,
      // '}', then a modifier. "{/:id}?" gives prefix "/", name "id", empty suffix and an optional
      // modifier.
      if (try_consume(TokenType::open)) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (!try_consume(TokenType::close)) return make_error("a `{` group is not closed");
        const Token* modifier = try_consume_modifier();
        if (auto status = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier);
            !status) {
          return fail(status);
        }
        continue;
      }
      // Anything not consumed above must be the end token. A leading "?" or a stray "}" is
      // reported here as unexpected.
      if (auto status = maybe_add_part_from_pending_fixed_value(); !status) return fail(status);
      if (!try_consume(TokenType::end)) {
        return make_error("unexpected `" + tokens_[index_].value + "`");
      }
    }
    return std::move(parts_);
  }

 private:
  static Error fail(Status& status) { return std::move(status).error(); }

  const Token* try_consume(TokenType type) {
    if (index_ >= tokens_.size() || tokens_[index_].type != type) return nullptr;
    return &tokens_[index_++];
  }

  // A "?" or "+" comes as other_modifier, while "*" as a modifier comes as the asterisk token.
  const Token* try_consume_modifier() {
    if (const Token* token = try_consume(TokenType::other_modifier)) return token;
    return try_consume(TokenType::asterisk);
  }

  // After a name only a regexp can follow, so in ":id*" the "*" is left for try_consume_modifier;
  // without a name, "*" is a full wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::regexp);
    if (!name_token && !token) token = try_consume(TokenType::asterisk);
    return token;
  }

  // Gathers plain and escaped characters until any other token, without encoding them.
  std::string consume_text() {
    std::string result;
    while (true) {
      const Token* token = try_consume(TokenType::character);
      if (!token) token = try_consume(TokenType::escaped_char);
      if (!token) break;
      result += token->value;
    }
    return result;
  }

  // The pending text is cleared only after encoding succeeds; on failure the error goes back to
  // run(), which stops.
  Status maybe_add_part_from_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return Unit{};
    auto encoded = encode_(pending_fixed_value_);
    if (!encoded) return std::move(encoded).error();
    pending_fixed_value_.clear();
    parts_.push_back({PartType::fixed_text, std::move(encoded).value()});
    return Unit{};
  }

  Status add_part(std::string prefix, const Token* name_token, const Token* regexp_or_wildcard,
                  std::string suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token) {
      if (modifier_token->value == "?") modifier = Modifier::optional;
      if (modifier_token->value == "*") modifier = Modifier::zero_or_more;
      if (modifier_token->value == "+") modifier = Modifier::one_or_more;
    }
    // Only a group can reach this: "{abc}" with no modifier merges into the pending text and means
    // the same as "abc".
    if (!name_token && !regexp_or_wildcard && modifier == Modifier::none) {
      pending_fixed_value_ += prefix;
      return Unit{};
    }
    if (auto status = maybe_add_part_from_pending_fixed_value(); !status) return status;
    // "{abc}?" becomes a fixed_text part with the optional modifier, and "{}?" adds no part at
    // all.
    if (!name_token && !regexp_or_wildcard) {
      // A group of fixed text with a modifier, such as "{abc}?".
      if (prefix.empty()) return Unit{};
      auto encoded = encode_(prefix);
      if (!encoded) return std::move(encoded).error();
      parts_.push_back({PartType::fixed_text, std::move(encoded).value(), modifier});
      return Unit{};
    }
    std::string regexp_value;
    // A name with no regexp, such as ":id", matches one segment up to the delimiter.
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = kFullWildcardRegexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == kFullWildcardRegexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // Every earlier part is checked, so a repeated name such as ":id/:id" is refused.
    const bool duplicate = std::any_of(parts_.begin(), parts_.end(),
                                       [&](const Part& part) { return part.name == name; });
    if (duplicate) return make_error("duplicate group name `" + name + "`");
    // Prefix and suffix are canonicalised separately, as fixed text.
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return std::move(encoded_prefix).error();
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return std::move(encoded_suffix).error();
    parts_.push_back({type, std::move(regexp_value), modifier, std::move(name),
                      std::move(encoded_prefix).value(), std::move(encoded_suffix).value()});
    return Unit{};
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  // The segment wildcard expression for this component's delimiter, built once and compared in
  // add_part.
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  std::size_t next_numeric_name_ = 0;
};

// ---- constructor strings -----------------------------------------------------------------------

enum class State {
  init,
  protocol,
  authority,
  username,
  password,
  hostname,
  port,
  pathname,
  search,
  hash,
  done,
};

// The result slot of the states that produce a component.
std::optional<std::size_t> component_of(State state) {
  switch (state) {
    case State::protocol:
      return kProtocol;
    case State::username:
      return kUsername;
    case State::password:
      return kPassword;
    case State::hostname:
      return kHostname;
    case State::port:
      return kPort;
    case State::pathname:
      return kPathname;
    case State::search:
      return kSearch;
    case State::hash:
      return kHash;
    default:
      return std::nullopt;
  }
}

template <class... States>
bool is_one_of(State state, States... states) {
  return ((state == states) || ...);
}

// Splits a constructor string into components by walking tokens through a state machine.
// component_start_ marks the token where the current component began. At each change_state, the
// input from that token's code point to the current token's becomes the leaving state's component.
// rewind() returns to component_start_ to read the same tokens again in another state.
// token_increment_ is reset to 1 each round and set to 0 by a state change, so the loop does not
// step past the token a change lands on.
class ConstructorParser {
 public:
  ConstructorParser(std::u32string_view input, std::vector<Token> tokens)
      : input_(input), tokens_(std::move(tokens)) {}

  Result<PatternInit> run() {
    while (token_index_ < tokens_.size()) {
      token_increment_ = 1;
      // Reaching the end still in init means no protocol ':' was seen. The whole text is read
      // again as a hash, a search or a pathname, depending on its first token.
      if (tokens_[token_index_].type == TokenType::end) {
        if (state_ == State::init) {
          rewind();
          if (is_hash_prefix()) {
            change_state(State::hash, 1);
          } else if (is_search_prefix()) {
            change_state(State::search, 1);
          } else {
            change_state(State::pathname, 0);
          }
          token_index_ += token_increment_;
          continue;
        }
        if (state_ == State::authority) {
          rewind_and_set_state(State::hostname);
          token_index_ += token_increment_;
          continue;
        }
        change_state(State::done, 0);
        break;
      }
      // Delimiters inside a "{...}" group are not acted on: nested opens raise the depth, and only
      // the closing token at depth one reaches step().
      if (is_group_open()) {
        ++group_depth_;
        token_index_ += token_increment_;
        continue;
      }
      if (group_depth_ > 0) {
        if (is_group_close()) {
          --group_depth_;
        } else {
          token_index_ += token_increment_;
          continue;
        }
      }
      if (auto status = step(); !status) return std::move(status).error();
      token_index_ += token_increment_;
    }
    // A hostname given without a port gets port "", so the pattern matches only URLs without an
    // explicit port.
    if (result_[kHostname] && !result_[kPort]) result_[kPort] = std::string();
    return std::move(result_);
  }

 private:
  Status step() {
    switch (state_) {
      case State::init:
        // At the first ':' the parser rewinds to the start, so the protocol is read from token 0.
        if (is_protocol_suffix()) rewind_and_set_state(State::protocol);
        break;
      case State::protocol:
        // A failure to compile the protocol text aborts the whole parse. "://" skips all three
        // tokens, and a special scheme without slashes, as in "https:a.test", still enters
        // authority after the ':'.
        if (is_protocol_suffix()) {
          if (auto status = compute_protocol_matches_special_scheme(); !status) return status;
          State next_state = State::pathname;
          std::size_t skip = 1;
          if (next_is_authority_slashes()) {
            next_state = State::authority;
            skip = 3;
          } else if (protocol_matches_special_scheme_) {
            next_state = State::authority;
          }
          change_state(next_state, skip);
        }
        break;
      case State::authority:
        if (is_identity_terminator()) {
          rewind_and_set_state(State::username);
        } else if (is_pathname_start() || is_search_prefix() || is_hash_prefix()) {
          rewind_and_set_state(State::hostname);
        }
        break;
      case State::username:
        if (is_password_prefix()) {
          change_state(State::password, 1);
        } else if (is_identity_terminator()) {
          change_state(State::hostname, 1);
        }
        break;
      case State::password:
        if (is_identity_terminator()) change_state(State::hostname, 1);
        break;
      case State::hostname:
        // Bracket depth keeps the colons of "[::1]" from starting a port.
        if (is_ipv6_open()) {
          ++ipv6_bracket_depth_;
        } else if (is_ipv6_close()) {
          --ipv6_bracket_depth_;
        } else if (is_port_prefix() && ipv6_bracket_depth_ == 0) {
          change_state(State::port, 1);
        } else if (is_pathname_start()) {
          // Skipping nothing keeps the '/' in the pathname.
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::port:
        if (is_pathname_start()) {
          change_state(State::pathname, 0);
        } else if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::pathname:
        if (is_search_prefix()) {
          change_state(State::search, 1);
        } else if (is_hash_prefix()) {
          change_state(State::hash, 1);
        }
        break;
      case State::search:
        if (is_hash_prefix()) change_state(State::hash, 1);
        break;
      case State::hash:
      case State::done:
        break;
    }
    return Unit{};
  }

  void change_state(State new_state, std::size_t skip) {
    if (const auto slot = component_of(state_)) result_[*slot] = make_component_string();
    if (state_ != State::init && new_state != State::done) {
      if (is_one_of(state_, State::protocol, State::authority, State::username, State::password) &&
          is_one_of(new_state, State::port, State::pathname, State::search, State::hash) &&
          !result_[kHostname]) {
        result_[kHostname] = std::string();
      }
      if (is_one_of(state_, State::protocol, State::authority, State::username, State::password,
                    State::hostname, State::port) &&
          is_one_of(new_state, State::search, State::hash) && !result_[kPathname]) {
        result_[kPathname] = protocol_matches_special_scheme_ ? "/" : "";
      }
      if (is_one_of(state_, State::protocol, State::authority, State::username, State::password,
                    State::hostname, State::port, State::pathname) &&
          new_state == State::hash && !result_[kSearch]) {
        result_[kSearch] = std::string();
      }
    }
    state_ = new_state;
    token_index_ += skip;
    component_start_ = token_index_;
    token_increment_ = 0;
  }

  void rewind() {
    token_index_ = component_start_;
    token_increment_ = 0;
  }

  void rewind_and_set_state(State state) {
    rewind();
    state_ = state;
  }

  // An index past the end yields the last token, so look-aheads such as next_is_authority_slashes
  // stay in range.
  const Token& safe_token(std::size_t index) const {
    return index < tokens_.size() ? tokens_[index] : tokens_.back();
  }

  // Only plain, escaped or invalid character tokens count as delimiters, so the ':' that starts a
  // name token such as ":id" is never a protocol suffix.
  bool is_non_special_pattern_char(std::size_t index, std::string_view value) const {
    const Token& token = safe_token(index);
    if (token.value != value) return false;
    return token.type == TokenType::character || token.type == TokenType::escaped_char ||
           token.type == TokenType::invalid_char;
  }

  bool is_protocol_suffix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_identity_terminator() const { return is_non_special_pattern_char(token_index_, "@"); }
  bool is_password_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_port_prefix() const { return is_non_special_pattern_char(token_index_, ":"); }
  bool is_pathname_start() const { return is_non_special_pattern_char(token_index_, "/"); }
  bool is_hash_prefix() const { return is_non_special_pattern_char(token_index_, "#"); }
  bool is_ipv6_open() const { return is_non_special_pattern_char(token_index_, "["); }
  bool is_ipv6_close() const { return is_non_special_pattern_char(token_index_, "]"); }
  bool is_group_open() const { return tokens_[token_index_].type == TokenType::open; }
  bool is_group_close() const { return tokens_[token_index_].type == TokenType::close; }

  // A '?' that follows a name, a regexp, a group or a '*' is a modifier, not the search's start.
  bool is_search_prefix() const {
    // A character '?' starts the search. A '?' of another token type does so only at the start or
    // when it follows a token it cannot modify: in "/:id?" it is a modifier, not a search.
    if (is_non_special_pattern_char(token_index_, "?")) return true;
    if (tokens_[token_index_].value != "?") return false;
    if (token_index_ == 0) return true;
    const TokenType previous = safe_token(token_index_ - 1).type;
    return !is_one_of_type(previous, TokenType::name, TokenType::regexp, TokenType::close,
                           TokenType::asterisk);
  }

  template <class... Types>
  static bool is_one_of_type(TokenType type, Types... types) {
    return ((type == types) || ...);
  }

  bool next_is_authority_slashes() const {
    return is_non_special_pattern_char(token_index_ + 1, "/") &&
           is_non_special_pattern_char(token_index_ + 2, "/");
  }

  // Cuts by code point indexes in the original input and encodes the cut back to UTF-8. The end is
  // the current token's start, so a delimiter the state stopped at is excluded.
  std::string make_component_string() const {
    const std::size_t start = safe_token(component_start_).index;
    const std::size_t end = tokens_[token_index_].index;
    return encode_utf8(input_.substr(start, end - start));
  }

  Status compute_protocol_matches_special_scheme() {
    auto protocol =
        compile_component(make_component_string(), canonicalize_protocol, kDefaultOptions);
    if (!protocol) return std::move(protocol).error();
    protocol_matches_special_scheme_ = matches_special_scheme(protocol.value());
    return Unit{};
  }

  std::u32string_view input_;
  std::vector<Token> tokens_;
  PatternInit result_;
  std::size_t component_start_ = 0;
  std::size_t token_index_ = 0;
  std::size_t token_increment_ = 1;
  std::size_t group_depth_ = 0;
  std::size_t ipv6_bracket_depth_ = 0;
  bool protocol_matches_special_scheme_ = false;
  State state_ = State::init;
};

// Works byte by byte, so UTF-8 sequences pass through unchanged; "a.b" becomes "a\.b".
std::string escape_regexp_string(std::string_view input) {
  constexpr std::string_view kSpecial = ".+*?^${}()[]|/\\";
  std::string result;
  for (const char c : input) {
    if (kSpecial.find(c) != std::string_view::npos) result.push_back('\\');
    result.push_back(c);
  }
  return result;
}

// With the pathname delimiter this gives "[^\/]+?", and with the hostname one "[^\.]+?".
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

std::string_view modifier_text(Modifier modifier) {
  switch (modifier) {
    case Modifier::none:
      return "";
    case Modifier::optional:
      return "?";
    case Modifier::zero_or_more:
      return "*";
    case Modifier::one_or_more:
      return "+";
  }
  return "";
}

}  // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               const EncodingCallback& encode) {
  // Pattern strings are tokenized strictly, so malformed input fails here, unlike the lenient
  // constructor parse.
  const auto code_points = decode_utf8_strict(input);
  if (!code_points) return make_error("not valid UTF-8");
  auto tokens = tokenize(*code_points, TokenizePolicy::strict);
  if (!tokens) return std::move(tokens).error();
  return PatternParser(std::move(tokens).value(), options, encode).run();
}

std::string generate_regular_expression(const std::vector<Part>& parts,
                                        const PatternOptions& options) {
  std::string result = "^";
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")" + std::string(modifier);
      }
      continue;
    }
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = kFullWildcardRegexp;
    }
    // A none or '?' modifier applies to a single match. '*' and '+' are wrapped so that one group
    // captures all repetitions.
    const bool single = part.modifier == Modifier::none || part.modifier == Modifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp_value + ")" + std::string(modifier);
      } else {
        result += "((?:" + regexp_value + ")" + std::string(modifier) + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      // "/:id" in a pathname gives "(?:\/([^\/]+?))", and with '?' the whole prefix and group
      // become optional.
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + std::string(modifier);
      continue;
    }
    // "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))": suffix and prefix repeat between
    // matches, and the trailing '?' added for '*' makes the whole part optional.
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix +
              "(?:" + regexp_value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::zero_or_more) result += "?";
  }
  result += "$";
  return result;
}

Result<PatternInit> parse_constructor_string(std::u32string_view input) {
  // Lenient tokenization keeps malformed pieces as invalid_char tokens, which still count as
  // delimiters.
  auto tokens = tokenize(input, TokenizePolicy::lenient);
  if (!tokens) return std::move(tokens).error();
  return ConstructorParser(input, std::move(tokens).value()).run();
}

}  // namespace orvel::support::url_pattern_detail
