#include "platform/gtk/ipc_message_reader.h"

#include "platform/gtk/web_extension/ipc_user_message.h"

namespace orvel::platform::gtk {
namespace {

bool in_form(GVariant* parameters, const char* type) {
  return parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE(type));
}

// The text of a string child. A child that is not in normal form (a web process may send any
// bytes) reads as GLib's default, "".
std::string_view string_child(GVariant* parameters, gsize index) {
  GVariant* child = g_variant_get_child_value(parameters, index);
  // The parent holds the child's data; the reference taken here is not needed to read it.
  const char* text = g_variant_get_string(child, nullptr);
  g_variant_unref(child);
  return text;
}

}  // namespace

bool is_document_token(std::string_view text) {
  if (text.size() != kDocumentTokenLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<PageDocument> read_document_message(std::string_view name, GVariant* parameters) {
  if (name != kDocumentUserMessageName || !in_form(parameters, kDocumentUserMessageType))
    return std::nullopt;
  const std::string_view token = string_child(parameters, 0);
  if (!is_document_token(token)) return std::nullopt;
  return PageDocument{std::string(token), std::string(string_child(parameters, 1))};
}

PostedTextMessage read_posted_text_message(std::string_view name, GVariant* parameters) {
  if (name != kIpcUserMessageName) return {};
  // Ours, but not in its form, or from no document the module named: dropped.
  if (!in_form(parameters, kIpcUserMessageType)) return {.ours = true};
  const std::string_view token = string_child(parameters, 0);
  if (!is_document_token(token)) return {.ours = true};
  GVariant* bytes = g_variant_get_child_value(parameters, 3);
  gsize size = 0;
  const auto* text = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
  g_variant_unref(bytes);
  return {.ours = true,
          .posted =
              PostedText{PageDocument{std::string(token), std::string(string_child(parameters, 1))},
                         string_child(parameters, 2), std::string_view(text, size)}};
}

}  // namespace orvel::platform::gtk
