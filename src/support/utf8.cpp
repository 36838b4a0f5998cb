/*
 * Decodes and encodes UTF-8 around one primitive, decode_utf8_at, which reads the lead byte's form
 * from lead_form, checks each following byte against its allowed range and reports either a code
 * point or the ill-formed prefix to skip. The validating, strict, replacing and repairing
 * functions all walk the text by adding each step's length. So every maximal subpart of bad input
 * costs one step and, where replaced, one U+FFFD. append_utf8 writes one code point's bytes and
 * serves encode_utf8, to_valid_utf8 and utf8_from_utf16, while utf16_length counts lead bytes
 * without decoding.
 */
#include "support/utf8.h"

#include <cstdint>

namespace orvel::support {
namespace {

// The lead byte's form: sequence length, its payload bits and the range allowed for the second
// byte (later bytes are always 80-BF). The narrow second ranges exclude overlong forms (E0, F0),
// surrogates (ED) and values above U+10FFFF (F4).
struct LeadForm {
  // Bytes 80-C1 and F5-FF leave this at zero: continuation bytes, C0 and C1, which could only
  // start overlong two-byte forms, and leads beyond F4.
  std::size_t length = 0;  // 0: the byte starts no sequence
  std::uint8_t payload = 0;
  std::uint8_t second_low = 0x80;
  std::uint8_t second_high = 0xBF;
};

constexpr LeadForm lead_form(std::uint8_t lead) {
  if (lead < 0x80) return {1, lead};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, static_cast<std::uint8_t>(lead & 0x1F)};
  if (lead == 0xE0) return {3, 0x00, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x0D, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, static_cast<std::uint8_t>(lead & 0x0F)};
  if (lead == 0xF0) return {4, 0x00, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x04, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, static_cast<std::uint8_t>(lead & 0x07)};
  return {};
}

}  // namespace

Utf8Step decode_utf8_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const LeadForm form = lead_form(byte(at));
  // A byte that starts nothing is a one-byte maximal subpart, so every step takes at least one
  // byte and the callers' loops always advance.
  if (form.length == 0) return {kReplacementCharacter, 1, false};
  char32_t value = form.payload;
  for (std::size_t k = 1; k < form.length; ++k) {
    const std::uint8_t low = k == 1 ? form.second_low : 0x80;
    const std::uint8_t high = k == 1 ? form.second_high : 0xBF;
    // The bytes taken so far are the maximal subpart: the next one cannot continue it.
    if (at + k >= text.size() || byte(at + k) < low || byte(at + k) > high) {
      return {kReplacementCharacter, k, false};
    }
    // For E2 82 AC the payload is 0x02, then (0x02 << 6) | 0x02 = 0x82, then (0x82 << 6) | 0x2C =
    // 0x20AC.
    value = (value << 6) | (byte(at + k) & 0x3F);
  }
  return {value, form.length, true};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Step step = decode_utf8_at(text, i);
    if (!step.well_formed) return false;
    i += step.length;
  }
  return true;
}

std::optional<std::u32string> decode_utf8_strict(std::string_view text) {
  std::u32string out;
  // No text has more code points than bytes.
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    if (!step.well_formed) return std::nullopt;
    out.push_back(step.code_point);
    i += step.length;
  }
  return out;
}

std::u32string decode_utf8_replacing(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    out.push_back(step.code_point);
    i += step.length;
  }
  return out;
}

std::string to_valid_utf8(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  // Each U+FFFD takes three bytes but may replace a single byte, so the output can outgrow the
  // input.
  out.reserve(text.size() + 8);
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Step step = decode_utf8_at(text, i);
    if (step.well_formed) {
      out.append(text.substr(i, step.length));
    } else {
      append_utf8(out, kReplacementCharacter);
    }
    i += step.length;
  }
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](char32_t value) { out += static_cast<char>(value); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t code_point : text) append_utf8(out, code_point);
  return out;
}

std::string utf8_from_utf16(std::span<const std::uint16_t> units) {
  const auto is_high = [](char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  const auto is_low = [](char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t code_point = units[i];
    if (is_high(code_point) && i + 1 < units.size() && is_low(units[i + 1])) {
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the ++i consumes the low unit
      // so it is not read again.
      code_point = 0x10000 + ((code_point - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (is_high(code_point) || is_low(code_point)) {
      code_point = kReplacementCharacter;
    }
    append_utf8(out, code_point);
  }
  return out;
}

std::size_t utf16_length(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    units += byte >= 0xF0 ? 2 : 1;        // four-byte sequences need a surrogate pair
  }
  return units;
}

}  // namespace orvel::support
