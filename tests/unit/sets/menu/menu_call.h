#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "channels/channel.h"
#include "channels/channel_scripts.h"
#include "context/build_context.h"
#include "fakes/fake_menu_toolkit.h"
#include "fakes/fake_webview_scripts.h"
#include "fakes/fake_windowing.h"
#include "ipc/document_closers.h"
#include "ipc/documents.h"
#include "ipc/main_thread.h"
#include "menu_model/menus.h"
#include "sets/menu/menu_set.h"

namespace orvel::sets::menu {

using nlohmann::json;

// The menu set with everything it needs, faked: one window "main" (and "other" when asked for)
// whose web view calls the commands, and a menu toolkit that records what it shows.
struct MenuCall : ::testing::Test {
  struct Windows final : platform::WindowLookup {
    std::map<std::string, std::unique_ptr<fakes::FakeWindowing::Window>, std::less<>> open;
    // Looked up on another thread than the one that made the fixture (the main thread).
    std::atomic<int> looked_up_off_main_thread{0};
    platform::NativeWindow* find_window(std::string_view label) override {
      if (std::this_thread::get_id() != main_thread) ++looked_up_off_main_thread;
      const auto found = open.find(label);
      return found == open.end() ? nullptr : found->second.get();
    }
    void add(const std::string& label) {
      open[label] = std::make_unique<fakes::FakeWindowing::Window>(label);
    }
    const std::thread::id main_thread = std::this_thread::get_id();
  };

  context::AppContext context =
      context::build_context_from({.frontend_url = "https://app.orvel.fr/dashboard/"}, {});
  fakes::FakeWindowing loop;
  fakes::FakeWebviewScripts scripts;
  ipc::Documents documents;
  ipc::DocumentClosers closers;
  channels::ChannelDataQueue queue{documents};
  fakes::FakeMenuToolkit toolkit;
  Windows windows;
  orvel::menu_model::Menus menus{
      {.toolkit = &toolkit, .loop = &loop, .windows = &windows, .window_labels = [this] {
         std::vector<std::string> labels;
         for (const auto& [label, window] : windows.open) labels.push_back(label);
         return labels;
       }}};
  ipc::MainThread main_thread{loop};
  ipc::Services services;
  ipc::ServiceSet set = menu_set();
  std::shared_ptr<ipc::Caller> caller = std::make_shared<ipc::Caller>(
      ipc::Caller{"main", "main", std::make_shared<ipc::ResourceTable>(), nullptr});

  MenuCall() {
    windows.add("main");
    services.provide<const context::AppContext>(&context);
    services.provide<orvel::menu_model::Menus>(&menus);
    services.provide<ipc::MainThread>(&main_thread);
    services.provide<ipc::WebviewScripts>(&scripts);
    services.provide<channels::ChannelDataQueue>(&queue);
    services.provide<const ipc::Documents>(&documents);
    services.provide<ipc::DocumentClosers>(&closers);
  }

  // Runs one command as the dispatcher would, an asynchronous one on a worker (this thread plays
  // the main thread), then the work it left for the main loop, and describes its answer: the JSON
  // text, or "failure " and the message.
  std::string call(const std::string& command, json payload) {
    auto answer = std::make_shared<std::optional<ipc::CommandAnswer>>();
    ipc::CommandContext context(
        command, "menu", std::move(payload), {}, caller, services,
        ipc::Responder([answer](ipc::CommandAnswer given) { *answer = std::move(given); }));
    const ipc::Command& handler = set.commands.at(command);
    if (handler.execution == ipc::Execution::async) {
      std::thread([&] { ipc::run_command(handler, context); }).join();
    } else {
      ipc::run_command(handler, context);
    }
    loop.run_posted();
    if (!*answer) return "no answer";
    if (const auto* ok = std::get_if<ipc::JsonAnswer>(&**answer)) return ok->text;
    return "failure " + std::get<ipc::FailureAnswer>(**answer).value.get<std::string>();
  }
  json value(const std::string& command, json payload) {
    const std::string answer = call(command, std::move(payload));
    if (answer.starts_with("failure ") || answer == "no answer") {
      ADD_FAILURE() << command << ": " << answer;
      return nullptr;
    }
    return json::parse(answer);
  }

  // A new object of `kind`; its [resource id, menu id].
  json make(const std::string& kind, json options = json::object(), int handler = 1) {
    return value("new", {{"kind", kind},
                         {"options", std::move(options)},
                         {"handler", "__CHANNEL__:" + std::to_string(handler)}});
  }
  std::uint32_t rid(const std::string& kind, json options = json::object()) {
    return make(kind, std::move(options))[0].get<std::uint32_t>();
  }
  // The menu ids of a container's items, in order.
  std::vector<std::string> ids(std::uint32_t container, const std::string& kind = "Menu") {
    std::vector<std::string> out;
    for (const auto& item : value("items", {{"rid", container}, {"kind", kind}}))
      out.push_back(item[1].get<std::string>());
    return out;
  }
  std::shared_ptr<orvel::menu_model::Node> node(std::uint32_t rid,
                                                orvel::menu_model::ItemKind kind) {
    auto found = caller->resources->get<orvel::menu_model::Node>(
        rid, orvel::menu_model::resource_kind(kind));
    return found ? found.value() : nullptr;
  }

  // The script that ends the page channel `callback` after `sends` messages.
  static std::string end_notice(std::uint32_t callback, std::uint64_t sends = 0) {
    return channels::callback_script(callback, channels::end_argument(sends));
  }
  // The script that delivers the menu id `id` as message `index` of the channel `callback`.
  static std::string delivery(std::uint32_t callback, const std::string& id,
                              std::uint64_t index = 0) {
    return channels::callback_script(
        callback, channels::inline_argument(channels::json_message(json(id)), index));
  }
};

}  // namespace orvel::sets::menu
