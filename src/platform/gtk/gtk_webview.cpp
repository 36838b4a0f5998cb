#include "platform/gtk/gtk_webview.h"

#include <libsoup/soup.h>

#include <string_view>
#include <vector>

#include "platform/gtk/ipc_messages.h"
#include "platform/gtk/scheme_io.h"
#include "platform/gtk/scheme_reply.h"
#include "platform/gtk/web_origin.h"
#include "support/ascii.h"

namespace orvel::platform::gtk {

struct WebviewFactory::Registered {
  std::string label;
  std::map<std::string, SchemeHandler, std::less<>> schemes;
};

namespace {

constexpr std::string_view kCacheSubfolder = "cache";
constexpr const char* kMediaStateKey = "orvel-media-state";

// What a web view keeps for its media policy: the decision of its requests, the permission states
// of its profile, and the origin of the document it shows.
struct MediaState {
  std::function<RequestDecision(const MediaRequest&)> decide;
  std::map<std::string, std::set<MediaKind>, std::less<>> allowed;  // by serialised origin
  std::string committed_origin;  // of the committed document, not of one that is still loading
  CallbackGuard* guard = nullptr;
};

std::string origin_of(const char* uri) {
  return web_origin_of(uri).value_or("");
}

MediaState& media_state(WebKitWebView* view) {
  return *static_cast<MediaState*>(g_object_get_data(G_OBJECT(view), kMediaStateKey));
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return FALSE;
  MediaState& state = media_state(view);
  if (!state.decide) return FALSE;
  auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
  const MediaRequest asked{
      .microphone = webkit_user_media_permission_is_for_audio_device(media) != FALSE,
      .camera = webkit_user_media_permission_is_for_video_device(media) != FALSE,
      .origin = state.committed_origin};
  RequestDecision decision = RequestDecision::engine_default;
  (*state.guard)([&] { decision = state.decide(asked); });
  if (decision != RequestDecision::allow) return FALSE;  // the engine's default: denied
  webkit_permission_request_allow(request);
  return TRUE;
}

gboolean on_query_permission_state(WebKitWebView* view, WebKitPermissionStateQuery* query,
                                   gpointer) {
  const char* name = webkit_permission_state_query_get_name(query);
  const std::string_view asked = name ? name : "";
  const MediaKind kind = asked == "microphone" ? MediaKind::microphone : MediaKind::camera;
  if (asked != "microphone" && asked != "camera") return FALSE;
  WebKitSecurityOrigin* origin = webkit_permission_state_query_get_security_origin(query);
  gchar* text = origin ? webkit_security_origin_to_string(origin) : nullptr;
  const std::string key = text ? text : "";
  g_free(text);
  MediaState& state = media_state(view);
  // Granted when the profile holds the state, or when a request from there would be allowed
  // without a prompt anyway; otherwise the engine answers.
  const auto found = state.allowed.find(key);
  bool granted = found != state.allowed.end() && found->second.contains(kind);
  if (!granted && state.decide) {
    const MediaRequest asked{.microphone = kind == MediaKind::microphone,
                             .camera = kind == MediaKind::camera,
                             .origin = key};
    (*state.guard)([&] { granted = state.decide(asked) == RequestDecision::allow; });
  }
  if (!granted) return FALSE;
  webkit_permission_state_query_finish(query, WEBKIT_PERMISSION_STATE_GRANTED);
  return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED)
    media_state(view).committed_origin = origin_of(webkit_web_view_get_uri(view));
}

// New windows open nothing. A response the engine cannot show is offered as a download, as the
// product's web view offers it (left alone, WebKitGTK drops it without a word); every download goes
// through the user (download_guard). Attachments are downloads already; the rest is shown.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      if (webkit_response_policy_decision_is_mime_type_supported(
              WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        return FALSE;
      }
      webkit_policy_decision_download(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      break;
  }
  return FALSE;
}

// Header values with anything but visible ASCII and tabs are left out, as the engine would refuse
// them anyway.
std::optional<SchemeRequest> read_request(WebKitURISchemeRequest* request) {
  SchemeRequest out;
  out.uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  out.method = method ? method : "GET";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    out.headers.reserve(16);  // the engine sends eight or so
    soup_message_headers_foreach(
        headers,
        [](const char* name, const char* value, gpointer data) {
          static_cast<SchemeRequest*>(data)->headers.emplace_back(name, value);
        },
        &out);
  }
  auto body = read_scheme_body(request);
  if (!body) return std::nullopt;
  out.body = std::move(*body);
  return out;
}

void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
  const std::size_t size = response.body_bytes().size();
  // The engine reads the body where it is; the buffer goes with the last reference of the bytes.
  GBytes* bytes = response.shared_body ? bytes_sharing(std::move(response.shared_body))
                                       : bytes_owning(std::move(response.body));
  auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
  g_bytes_unref(bytes);
  auto reply = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  const char* phrase = soup_status_get_phrase(static_cast<guint>(response.status));
  webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status),
                                        phrase ? phrase : "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    if (!support::is_visible_ascii(value)) continue;
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(reply.get(), value.c_str());
    }
    soup_message_headers_replace(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// What the page sees of a request that nothing answers: a failed load. A request the shell leaves
// unanswered fails the same way, so it tells nothing more.
void fail_unanswered(WebKitURISchemeRequest* request) {
  GError* error =
      g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler for this scheme");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

}  // namespace

WebviewFactory::WebviewFactory(CallbackGuard& guard, MainThread& main, GtkOptions options)
    : guard_(guard), main_(main), options_(options), ipc_extension_(ipc_extension_folder()) {}

GtkNativeWebview::GtkNativeWebview(WebKitWebView* view, CallbackGuard& guard)
    : view_(GObjectPtr<WebKitWebView>::share(view)), guard_(guard) {}

support::Status GtkNativeWebview::set_media_request_handler(
    std::function<RequestDecision(const MediaRequest&)> handler) {
  media_state(view_.get()).decide = std::move(handler);
  return support::Unit{};
}

support::Status GtkNativeWebview::set_permission_state(MediaKind kind, std::string_view origin,
                                                       PermissionState state) {
  if (state == PermissionState::allow) {
    // Stored as WebKit serialises the origin, so that queries find it.
    media_state(view_.get()).allowed[origin_of(std::string(origin).c_str())].insert(kind);
  }
  return support::Unit{};
}

WebviewFactory::~WebviewFactory() {
  for (auto& [view, registered] : webviews_) {
    g_object_weak_unref(G_OBJECT(view), &WebviewFactory::on_webview_destroyed, this);
  }
}

WebKitWebContext* WebviewFactory::context_for(const WebViewSpec& spec) {
  const std::string key =
      spec.incognito ? std::string("\x01incognito") : spec.data_directory.value_or("");
  auto& [context, registered] = contexts_[key];
  if (!context) {
    GObjectPtr<WebKitWebsiteDataManager> manager;
    if (spec.incognito) {
      manager =
          GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new_ephemeral());
    } else if (spec.data_directory) {
      const std::string cache = *spec.data_directory + "/" + std::string(kCacheSubfolder);
      manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
          webkit_website_data_manager_new("base-data-directory", spec.data_directory->c_str(),
                                          "base-cache-directory", cache.c_str(), nullptr));
    }
    context = GObjectPtr<WebKitWebContext>::adopt(
        manager ? webkit_web_context_new_with_website_data_manager(manager.get())
                : webkit_web_context_new());
    downloads_.watch(context.get());
    if (ipc_extension_) load_ipc_extension(context.get(), *ipc_extension_);
    if (options_.register_test_schemes) options_.register_test_schemes(context.get());
  }
  // Each scheme once per context. The local schemes are secure (an HTTPS page may call them) and
  // CORS-enabled (the page's fetch is cross-origin).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  for (const auto& [name, handler] : spec.schemes) {
    if (!registered.insert(name).second) continue;
    webkit_web_context_register_uri_scheme(context.get(), name.c_str(),
                                           &WebviewFactory::on_scheme_request, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  return context.get();
}

support::Result<WebKitWebView*> WebviewFactory::create(const WebViewSpec& spec) {
  WebKitWebContext* context = context_for(spec);
  auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  for (const auto& script : spec.scripts) {
    WebKitUserScript* user_script =
        webkit_user_script_new(script.source.c_str(),
                               script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME
                                                      : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), user_script);
    webkit_user_script_unref(user_script);
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content.get(), nullptr));
  if (!view) return support::make_error("failed to create webview: the engine refused");

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, !spec.javascript_disabled);
  webkit_settings_set_enable_developer_extras(settings, spec.devtools);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Back and Forward load the page afresh, a new document that the shell serves as any other. A
  // page kept in the engine's page cache would come back alive with callbacks and listeners whose
  // document the shell has ended: its events would never arrive.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  // Media may start without a user gesture, as the product's web view allows.
  webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
  if (spec.user_agent) webkit_settings_set_user_agent(settings, spec.user_agent->c_str());

  // Nothing opens a new window: such requests are dropped (links meant for one are handed to the
  // system by the page scripts).
  g_signal_connect(view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);

  webkit_settings_set_enable_media_stream(settings, TRUE);
  if (options_.mock_capture_devices)
    webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  auto media = std::make_unique<MediaState>();
  media->guard = &guard_;
  g_object_set_data_full(G_OBJECT(view), kMediaStateKey, media.release(), [](gpointer data) {
    std::unique_ptr<MediaState>(static_cast<MediaState*>(data));
  });
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "query-permission-state", G_CALLBACK(on_query_permission_state), nullptr);

  if (spec.message_handler) connect_ipc_messages(view, spec.message_handler, guard_);
  downloads_.watch(view, spec.current_document);

  auto registered = std::make_unique<Registered>();
  registered->label = spec.label;
  for (const auto& [name, handler] : spec.schemes) registered->schemes.emplace(name, handler);
  webviews_.emplace(view, std::move(registered));
  g_object_weak_ref(G_OBJECT(view), &WebviewFactory::on_webview_destroyed, this);

  webkit_web_view_load_uri(view, spec.url.c_str());
  return view;
}

void WebviewFactory::on_webview_destroyed(gpointer self, GObject* webview) {
  static_cast<WebviewFactory*>(self)->webviews_.erase(reinterpret_cast<WebKitWebView*>(webview));
}

void WebviewFactory::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<WebviewFactory*>(self)->serve(request);
}

void WebviewFactory::serve(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const auto found = webviews_.find(view);
  const char* scheme = webkit_uri_scheme_request_get_scheme(request);
  const Registered* registered = found == webviews_.end() ? nullptr : found->second.get();
  const auto handler =
      registered ? registered->schemes.find(scheme) : decltype(registered->schemes.end()){};
  if (!registered || handler == registered->schemes.end()) {
    fail_unanswered(request);
    return;
  }
  auto converted = read_request(request);
  if (!converted) {
    finish(request, SchemeResponse{.status = 400, .headers = {}, .body = {}});
    return;
  }
  // The responder may run on any thread; the response is finished, and the request let go, on the
  // main thread. A responder dropped unanswered fails the request, which the engine then frees.
  SchemeResponder responder =
      scheme_reply(MainThreadRef<WebKitURISchemeRequest>::share(request, main_), main_, &finish,
                   &fail_unanswered);
  const std::string label = registered->label;
  const SchemeHandler& serve_scheme = handler->second;
  guard_([&] { serve_scheme(label, std::move(*converted), std::move(responder)); });
}

}  // namespace orvel::platform::gtk
