#pragma once

namespace orvel::sets::shell {

// Whether `c` is a word character as Unicode regular expressions read "\w": Alphabetic, a mark,
// a decimal digit, connector punctuation (such as "_") or a join control (U+200C, U+200D).
// Letters and digits of every script count, not only ASCII ones.
[[nodiscard]] bool is_word_character(char32_t c);

}  // namespace orvel::sets::shell
