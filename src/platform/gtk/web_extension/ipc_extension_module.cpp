// The web-process module of the shell: gives each top-level document its `window.ipc`, whose
// `postMessage` forwards a text to the shell together with the URL of the document it belongs to.
//
// The URL is the one the web process committed for the document, taken when the document's window
// object is made; nothing the page sends decides it, and a later document of the same frame never
// lends it its URL.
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
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/gtk/web_extension/ipc_user_message.h"
#include "support/utf8.h"

namespace {

using orvel::platform::gtk::kIpcUserMessageName;

// One top-level document that received `window.ipc`.
struct Document {
  WebKitWebExtension* extension;
  guint64 page_id;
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
  GVariant* parameters = g_variant_new("(s@ay)", (*document)->url.c_str(), bytes);
  // Floating, both: the message takes the parameters, sending takes the message.
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(kIpcUserMessageName, parameters), nullptr, nullptr, nullptr);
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

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer extension) {
  // Child frames get no `window.ipc`, as they get none of the shell's page scripts.
  if (!webkit_frame_is_main_frame(frame)) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  // The script API has no other way to the realm's own context.
  JSGlobalContextRef realm = webkit_frame_get_javascript_context_for_script_world(frame, world);
  G_GNUC_END_IGNORE_DEPRECATIONS
  const char* uri = webkit_frame_get_uri(frame);
  if (!realm || !uri) return;
  auto document = std::make_shared<const Document>(Document{
      static_cast<WebKitWebExtension*>(extension), webkit_web_page_get_id(page), uri, realm});
  JSObjectRef global = JSContextGetGlobalObject(realm);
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
