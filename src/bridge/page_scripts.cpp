/*
 * Builds the ordered scripts a web view runs before each document. FieldList gathers TemplateField
 * values and keeps the first JSON-writer error, so a chain of calls needs no checks between them;
 * render then returns that error or the filled text. render_bundle renders four inner templates
 * and pastes their results raw into the bundle template. The IPC-protocol script is rendered
 * separately and passed to build_page_script_list as text, so every list reuses the same
 * key-bearing script.
 */
#include "bridge/page_scripts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/template_render.h"
#include "embedded_text.h"
#include "event_bus/scripts.h"
#include "support/panic.h"

namespace orvel::bridge {
namespace {

// The operating-system name the page sees. The product's pages are written for this value on
// every platform; the local URL form is told apart by LocalUrlForm instead.
constexpr std::string_view kOsName = "windows";

constexpr std::string_view kFetchChannelDataCommand = "plugin:__WEVRA_CHANNEL__|fetch";
// Pins the command text's length, so editing the text without updating the count fails the build.
static_assert(kFetchChannelDataCommand.size() == 30);

constexpr std::string_view kFreezePrototypeScript = "Object.freeze(Object.prototype)";
constexpr std::string_view kPattern = "brownfield";  // the only pattern this shell builds
constexpr std::string_view kIsolationOrigin = "";

// Together with the suffix, this wraps each service set's script in a function called at once, so
// its top-level declarations stay local to that script.
constexpr std::string_view kServiceSetPrefix = "(function () { ";
constexpr std::string_view kServiceSetSuffix = " })();";

std::string_view url_form_name(LocalUrlForm form) {
  switch (form) {
    case LocalUrlForm::localhost_subdomain:
      return "localhost-subdomain";
    case LocalUrlForm::scheme_at_localhost:
      return "scheme-at-localhost";
  }
  // Reached only for a value outside the two enumerators, which then renders as the first form.
  return "localhost-subdomain";
}

// Collects the JSON fields of one template; the first writer failure wins.
class FieldList {
 public:
  FieldList& json(std::string_view name, const nlohmann::json& value) {
    if (!error_) {
      if (auto field = TemplateField::json(name, value)) {
        fields_.push_back(std::move(field).value());
      } else {
        error_ = std::move(field).error();
      }
    }
    return *this;
  }
  // Raw fields cannot fail, so they are appended even after a JSON failure; render then returns
  // the stored error and fills nothing.
  FieldList& raw(std::string_view name, std::string text) {
    fields_.push_back(TemplateField::raw(name, std::move(text)));
    return *this;
  }
  [[nodiscard]] support::Result<std::string> render(std::string_view text) const {
    if (error_) return *error_;
    return render_template(text, fields_);
  }

 private:
  std::vector<TemplateField> fields_;
  std::optional<support::Error> error_;
};

support::Result<std::string> render_metadata_script(std::string_view webview_label,
                                                    std::string_view window_label) {
  // The labels go in as JSON string literals, so any character reaches the page unchanged.
  auto window = write_json(window_label);
  if (!window) return std::move(window).error();
  auto webview = write_json(webview_label);
  if (!webview) return std::move(webview).error();
  // defineProperty without writable or configurable flags leaves metadata fixed for the page.
  return "Object.defineProperty(window.__WEVRA_INTERNALS__, 'metadata', { value: { "
         "currentWindow: { label: " +
         *window + " }, currentWebview: { label: " + *webview + " } } })";
}

support::Result<std::string> render_bundle(const WebviewScriptInputs& inputs) {
  auto pattern = FieldList()
                     .json("pattern", nlohmann::json{{"pattern", kPattern}})
                     .render(embedded::pattern_js);
  if (!pattern) return pattern;
  auto dispatcher =
      FieldList().json("isolation_origin", kIsolationOrigin).render(embedded::dispatcher_js);
  if (!dispatcher) return dispatcher;
  auto core = FieldList()
                  .json("os_name", kOsName)
                  .json("protocol_scheme", inputs.use_https_scheme ? "https" : "http")
                  .json("local_url_form", url_form_name(inputs.url_form))
                  .render(embedded::core_js);
  if (!core) return core;
  auto events = FieldList()
                    .json("listeners_object_name", event_bus::kListenersObjectName)
                    .json("listeners_function_name", event_bus::kListenersFunctionName)
                    .render(embedded::event_initialization_js);
  if (!events) return events;

  // The inner results go in raw so their JSON.parse calls are not quoted a second time; with
  // freeze_prototype off the freeze placeholder becomes empty text.
  return FieldList()
      .raw("pattern_script", std::move(pattern).value())
      .raw("ipc_script", std::move(dispatcher).value())
      .raw("core_script", std::move(core).value())
      .raw("event_initialization_script", std::move(events).value())
      .raw("freeze_prototype",
           std::string(inputs.freeze_prototype ? kFreezePrototypeScript : std::string_view{}))
      .render(embedded::bundle_js);
}

}  // namespace

std::string render_ipc_protocol_script(std::string_view invoke_key) {
  // Inserted first: fields fill in order, so any later placeholder inside this text is filled too.
  auto script = FieldList()
                    .raw("process_ipc_message_fn", std::string(embedded::process_ipc_message_js))
                    .json("os_name", kOsName)
                    .json("fetch_channel_data_command", kFetchChannelDataCommand)
                    .json("invoke_key", invoke_key)
                    .render(embedded::ipc_protocol_js);
  // A field can fail only through the JSON writer; with no Result to return, such a key panics.
  if (!script) support::panic("the invoke key is not UTF-8 text: " + script.error().message);
  return std::move(script).value();
}

support::Result<std::vector<PageScript>> build_page_script_list(
    std::string_view ipc_protocol_script, const WebviewScriptInputs& inputs) {
  // Both renders finish before the list is built, so a failure yields no partial list.
  auto metadata = render_metadata_script(inputs.webview_label, inputs.window_label);
  if (!metadata) return std::move(metadata).error();
  auto bundle = render_bundle(inputs);
  if (!bundle) return std::move(bundle).error();

  std::vector<PageScript> list;
  // Four shared entries plus one per set; two sets give six.
  list.reserve(4 + inputs.service_set_scripts.size());
  // The four shared entries always run in the top-level document only; service-set entries keep
  // their own flag and the span's order.
  list.push_back({std::string(embedded::prelude_js), true});
  list.push_back({std::string(ipc_protocol_script), true});
  list.push_back({std::move(metadata).value(), true});
  list.push_back({std::move(bundle).value(), true});
  for (const ServiceSetScript& set : inputs.service_set_scripts) {
    std::string source;
    source.reserve(kServiceSetPrefix.size() + set.script.size() + kServiceSetSuffix.size());
    source.append(kServiceSetPrefix).append(set.script).append(kServiceSetSuffix);
    list.push_back({std::move(source), set.main_frame_only});
  }
  return list;
}

}  // namespace orvel::bridge
