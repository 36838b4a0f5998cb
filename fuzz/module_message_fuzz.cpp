// The shell's reading of the web-process module's messages (platform/gtk/ipc_message_reader). A web
// process runs the page and may send anything, so the input is a message in GVariant's serialised
// form, not trusted to be in normal form: a type string on the first line, the serialised bytes
// after it.
// - Neither reader ever crashes or reads outside the message (AddressSanitizer), and each takes
//   only its own name: the naming message under the posted-text name is not ours, and the other way
//   round.
// - A reader takes exactly a message of its type whose token is 32 lower-case hexadecimal digits,
//   and gives the fields as GLib's own reading of that type gives them; every other message of its
//   name is refused (the posted-text reader says it is ours, and gives no text).
// - On the first line "module", the lines after it are a token, an origin, an address (UTF-8, as
//   the engine gives them) and a text: a posted-text message made as the module makes it,
//   serialised and read back untrusted, gives them back (the text with every U+0000 it holds).
// - The text a page posts reaches the message as the module converts it (the bytes after the first
//   line as UTF-16 code units): valid UTF-8, every U+0000 kept, every unpaired surrogate one
//   U+FFFD.

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/gtk/ipc_message_reader.h"
#include "platform/gtk/web_extension/ipc_user_message.h"
#include "support/utf8.h"

namespace {

using orvel::fuzz::check;
namespace gtk = orvel::platform::gtk;

struct VariantRelease {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;

bool reference_token(std::string_view text) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  return text.size() == 32 && text.find_first_not_of(kDigits) == std::string_view::npos;
}

Variant untrusted(const char* type, std::string_view bytes) {
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  GVariant* variant = g_variant_new_from_bytes(G_VARIANT_TYPE(type), data, FALSE);
  g_bytes_unref(data);
  return Variant(g_variant_ref_sink(variant));
}

void check_document_reader(GVariant* message) {
  const auto document = gtk::read_document_message(gtk::kDocumentUserMessageName, message);
  check(!gtk::read_document_message(gtk::kIpcUserMessageName, message),
        "the naming reader takes only its own name");
  if (!g_variant_is_of_type(message, G_VARIANT_TYPE(gtk::kDocumentUserMessageType))) {
    check(!document, "a naming message of another type is refused");
    return;
  }
  const char* token = nullptr;
  const char* origin = nullptr;
  g_variant_get(message, "(&s&s)", &token, &origin);
  check(document.has_value() == reference_token(token), "a naming message is taken by its token",
        token);
  if (document) {
    check(document->token == token && document->origin == origin,
          "a naming message gives its fields", origin);
  }
}

void check_posted_text_reader(GVariant* message) {
  const auto read = gtk::read_posted_text_message(gtk::kIpcUserMessageName, message);
  check(read.ours, "every message of the posted-text name is the reader's");
  check(!gtk::read_posted_text_message(gtk::kDocumentUserMessageName, message).ours,
        "the posted-text reader takes only its own name");
  check(!gtk::read_posted_text_message("another", message).ours,
        "the posted-text reader takes only its own name");
  if (!g_variant_is_of_type(message, G_VARIANT_TYPE(gtk::kIpcUserMessageType))) {
    check(!read.posted, "a posted-text message of another type gives no text");
    return;
  }
  const char* token = nullptr;
  const char* origin = nullptr;
  const char* url = nullptr;
  GVariant* bytes = nullptr;
  g_variant_get(message, "(&s&s&s@ay)", &token, &origin, &url, &bytes);
  const Variant held(bytes);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  check(read.posted.has_value() == reference_token(token),
        "a posted-text message is taken by its token", token);
  if (!read.posted) return;
  check(read.posted->sender.token == token && read.posted->sender.origin == origin &&
            read.posted->url == url && read.posted->text == std::string_view(text, size),
        "a posted-text message gives its fields", url);
}

// The module's own message, made as it makes it, through the serialised form.
void check_module_round_trip(const std::vector<std::string>& lines) {
  const auto field = [&](std::size_t index) {
    // The module's fields are C strings: they end at the first U+0000.
    return index < lines.size() ? std::string(lines[index].c_str()) : std::string();
  };
  const std::string token = field(1), origin = field(2), url = field(3);
  const std::string text = lines.size() > 4 ? lines[4] : std::string();
  // The module's texts are UTF-8: an origin and an address as the engine gives them.
  for (const std::string* value : {&token, &origin, &url}) {
    if (!orvel::support::is_valid_utf8(*value)) return;
  }
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
  const Variant made(g_variant_ref_sink(
      g_variant_new("(sss@ay)", token.c_str(), origin.c_str(), url.c_str(), bytes)));
  const std::string_view serialised(static_cast<const char*>(g_variant_get_data(made.get())),
                                    g_variant_get_size(made.get()));
  const Variant message = untrusted(gtk::kIpcUserMessageType, serialised);
  const auto read = gtk::read_posted_text_message(gtk::kIpcUserMessageName, message.get());
  check(read.posted.has_value() == reference_token(token), "the module's message is taken", token);
  if (!read.posted) return;
  check(read.posted->sender.token == token && read.posted->sender.origin == origin &&
            read.posted->url == url && read.posted->text == text,
        "the module's message reads back as it was made", text);
}

// A reference reading of UTF-16 into code points.
std::u32string reference_code_points(std::span<const std::uint16_t> units) {
  std::u32string points;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char32_t unit = units[i];
    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] < 0xE000) {
      points += 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (unit >= 0xD800 && unit < 0xE000) {
      points += orvel::support::kReplacementCharacter;
    } else {
      points += unit;
    }
  }
  return points;
}

void check_page_text(std::string_view bytes) {
  std::vector<std::uint16_t> units(bytes.size() / 2);
  if (!units.empty()) std::memcpy(units.data(), bytes.data(), units.size() * 2);
  const std::string text = orvel::support::utf8_from_utf16(units);
  const auto decoded = orvel::support::decode_utf8_strict(text);
  check(decoded.has_value(), "a posted text is valid UTF-8", text);
  check(*decoded == reference_code_points(units),
        "a posted text keeps every character, an unpaired surrogate as U+FFFD", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = orvel::fuzz::text_of(data, size);
  const std::size_t end = input.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string type(input.substr(0, end));
  const std::string_view rest = input.substr(end + 1);
  check_page_text(rest);
  if (type == "module") {
    check_module_round_trip(orvel::fuzz::lines_of(input));
    return 0;
  }
  // A message's parameters have a definite type ("?" and the like name none).
  if (!g_variant_type_string_is_valid(type.c_str()) ||
      !g_variant_type_is_definite(G_VARIANT_TYPE(type.c_str())))
    return 0;
  const Variant message = untrusted(type.c_str(), rest);
  check_document_reader(message.get());
  check_posted_text_reader(message.get());
  return 0;
}
