// The web-process module of the shell: names each top-level document to the shell (a token of its
// own and its origin), gives it the token as a window property the shell's scripts check, and gives
// it its `window.ipc`, whose `postMessage` forwards a text to the shell together with the
// document's token, origin and URL.
//
// All of it is taken when the document's window object is made, before any script runs in it:
// nothing the page sends decides it, and a later document of the same frame never lends it its own.
// The origin is the document's own security origin as its scripts read `self.origin` then: the
// inner origin of a "blob:" document, "null" for a sandboxed one. "about:" and "data:" documents
// count as opaque whatever they inherit.
//
// `window.ipc` cannot be changed: a window property that is neither writable nor configurable, a
// frozen object whose one member is one frozen function. A document can reach another document's
// `window.ipc` (a same-origin child frame through `parent.ipc`), and the engine's function
// callbacks always run in the realm that owns the function, so a call cannot tell who makes it.
// Property reads of the JavaScriptCore class API do see the realm that reads: a read of
// `postMessage` from any realm but the document's own throws. A class property that answers a read
// is reported as configurable, and a realm that sees it so may redefine it; so the document's own
// realm never gets it (the class defers to the object's own, frozen member) and every other realm
// gets a throw instead of a value.

#include <JavaScriptCore/JavaScript.h>
#include <sys/random.h>
#include <webkit2/webkit-web-extension.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/gtk/web_extension/ipc_user_message.h"
#include "support/utf8.h"

namespace {

namespace gtk = orvel::platform::gtk;

// One top-level document that received `window.ipc`.
struct Document {
  WebKitWebExtension* extension;
  guint64 page_id;
  std::string token;
  std::string origin;
  std::string url;
  // Its realm. The ipc object and every function made for this document hold the realm alive (an
  // object keeps its realm's global object), so the address stays this realm's while compared.
  JSGlobalContextRef realm;
};
using DocumentRef = std::shared_ptr<const Document>;

struct StringRelease {
  void operator()(JSStringRef string) const { JSStringRelease(string); }
};
using JsString = std::unique_ptr<OpaqueJSString, StringRelease>;

JsString js_string(const char* text) {
  return JsString(JSStringCreateWithUTF8CString(text));
}

// The string's UTF-16 text as UTF-8: an unpaired surrogate becomes U+FFFD, U+0000 stays.
std::string utf8_of(JSStringRef string) {
  static_assert(std::is_same_v<JSChar, std::uint16_t>);
  return orvel::support::utf8_from_utf16(
      std::span(JSStringGetCharactersPtr(string), JSStringGetLength(string)));
}

DocumentRef* document_of(JSObjectRef object) {
  return static_cast<DocumentRef*>(JSObjectGetPrivate(object));
}

void finalize(JSObjectRef object) {
  delete document_of(object);
}

// `postMessage(text)` of the document's own realm. Anything but a string is ignored.
JSValueRef post(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                const JSValueRef arguments[], JSValueRef*) {
  const DocumentRef* document = document_of(function);
  if (!document || count == 0 || !JSValueIsString(context, arguments[0]))
    return JSValueMakeUndefined(context);
  const JsString string(JSValueToStringCopy(context, arguments[0], nullptr));
  if (!string) return JSValueMakeUndefined(context);
  const std::string text = utf8_of(string.get());
  WebKitWebPage* page = webkit_web_extension_get_page((*document)->extension, (*document)->page_id);
  if (!page) return JSValueMakeUndefined(context);  // the page is closing
  GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, text.data(), text.size(), 1);
  GVariant* parameters =
      g_variant_new("(sss@ay)", (*document)->token.c_str(), (*document)->origin.c_str(),
                    (*document)->url.c_str(), bytes);
  // Floating, both: the message takes the parameters, sending takes the message.
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(gtk::kIpcUserMessageName, parameters), nullptr, nullptr,
      nullptr);
  return JSValueMakeUndefined(context);
}

JSValueRef throw_error(JSContextRef context, const char* text, JSValueRef* exception) {
  const JsString string(js_string(text));
  const JSValueRef message = JSValueMakeString(context, string.get());
  *exception = JSObjectMakeError(context, 1, &message, nullptr);
  return nullptr;
}

JSClassRef poster_class() {
  static JSClassRef const made = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "postMessage";
    definition.finalize = &finalize;
    definition.callAsFunction = &post;
    return JSClassCreate(&definition);
  }();
  return made;
}

// A read of `postMessage`: the document's own realm gets the object's own member (nullptr defers to
// it); any other realm gets a throw.
JSValueRef read_post_message(JSContextRef context, JSObjectRef object, JSStringRef,
                             JSValueRef* exception) {
  const DocumentRef* document = document_of(object);
  if (document && JSContextGetGlobalContext(context) == (*document)->realm) return nullptr;
  return throw_error(context, "window.ipc belongs to another document", exception);
}

// Every assignment to `window.ipc`'s members, strict or not: the engine would otherwise let one to
// `postMessage` pass silently.
bool refuse_assignment(JSContextRef context, JSObjectRef, JSStringRef, JSValueRef,
                       JSValueRef* exception) {
  throw_error(context, "window.ipc cannot be changed", exception);
  return true;
}

JSClassRef ipc_class() {
  static const JSStaticValue values[] = {
      {"postMessage", &read_post_message, nullptr,
       kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete},
      {nullptr, nullptr, nullptr, 0},
  };
  static JSClassRef const made = [] {
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "Object";
    definition.staticValues = values;
    definition.setProperty = &refuse_assignment;
    definition.finalize = &finalize;
    return JSClassCreate(&definition);
  }();
  return made;
}

// `object[name]` when it is an object, else nullptr.
JSObjectRef property_object(JSContextRef context, JSObjectRef object, const char* name) {
  if (!object) return nullptr;
  const JsString key(js_string(name));
  const JSValueRef value = JSObjectGetProperty(context, object, key.get(), nullptr);
  return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr)
                                                  : nullptr;
}

JSObjectRef property_function(JSContextRef context, JSObjectRef object, const char* name) {
  JSObjectRef found = property_object(context, object, name);
  return found && JSObjectIsFunction(context, found) ? found : nullptr;
}

// A new token, from the system's random source; empty when that fails.
std::string new_token() {
  std::array<unsigned char, gtk::kDocumentTokenLength / 2> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bytes) {
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0xf];
  }
  return token;
}

// The document's origin as its scripts read `self.origin`, read before any of them has run.
std::string origin_of(JSContextRef realm, JSObjectRef global, std::string_view url) {
  if (url.starts_with("about:") || url.starts_with("data:")) return "null";
  const JsString key(js_string("origin"));
  const JSValueRef value = JSObjectGetProperty(realm, global, key.get(), nullptr);
  if (!value || !JSValueIsString(realm, value)) return "null";
  const JsString text(JSValueToStringCopy(realm, value, nullptr));
  return text ? utf8_of(text.get()) : "null";
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer extension) {
  // Child frames get no `window.ipc`, as they get none of the shell's page scripts.
  if (!webkit_frame_is_main_frame(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The script API has no other way to the realm's own context.
  JSGlobalContextRef realm = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!realm) return;
  const char* uri = webkit_frame_get_uri(frame);
  const std::string url = uri ? uri : "";
  JSObjectRef global = JSContextGetGlobalObject(realm);
  const JsString token_name(js_string(gtk::kDocumentTokenProperty));
  // A window object that already has a token has run scripts of its own: it is named no more, and
  // the shell, which has seen its document end, runs nothing in it.
  if (JSObjectHasProperty(realm, global, token_name.get())) return;
  // The token is the window's own property before anything else can fail: a window without one
  // would look it up on its prototypes, where its own scripts could put any token. Without a random
  // source it is empty, which no script of the shell names.
  const std::string token = new_token();
  const JsString token_text(js_string(token.c_str()));
  JSObjectSetProperty(
      realm, global, token_name.get(), JSValueMakeString(realm, token_text.get()),
      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete,
      nullptr);
  if (token.empty()) return;
  auto document = std::make_shared<const Document>(
      Document{static_cast<WebKitWebExtension*>(extension), webkit_web_page_get_id(page), token,
               origin_of(realm, global, url), url, realm});
  webkit_web_page_send_message_to_view(
      page,
      webkit_user_message_new(gtk::kDocumentUserMessageName,
                              g_variant_new("(ss)", token.c_str(), document->origin.c_str())),
      nullptr, nullptr, nullptr);

  // No page script has run yet, so `Object` and `Function` are the realm's own; nothing is
  // evaluated, which a page's policy may forbid.
  JSObjectRef freeze = property_function(realm, property_object(realm, global, "Object"), "freeze");
  JSObjectRef function_prototype =
      property_object(realm, property_object(realm, global, "Function"), "prototype");
  if (!freeze || !function_prototype) return;

  JSObjectRef poster = JSObjectMake(realm, poster_class(), new DocumentRef(document));
  // A function like any other: call, apply and bind work on it.
  JSObjectSetPrototype(realm, poster, function_prototype);
  JSObjectRef ipc = JSObjectMake(realm, ipc_class(), new DocumentRef(std::move(document)));
  const JsString member(js_string("postMessage"));
  // Defined, not assigned: the class refuses assignments.
  JSObjectSetProperty(realm, ipc, member.get(), poster,
                      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete, nullptr);
  for (JSObjectRef frozen : {poster, ipc}) {
    const JSValueRef argument = frozen;
    JSObjectCallAsFunction(realm, freeze, nullptr, 1, &argument, nullptr);
  }
  const JsString name(js_string("ipc"));
  JSObjectSetProperty(
      realm, global, name.get(), ipc,
      kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontEnum | kJSPropertyAttributeDontDelete,
      nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(on_window_object_cleared), extension);
}
