#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "ipc/arguments.h"
#include "ipc/command_request.h"
#include "ipc/resource_table.h"

namespace orvel::ipc {

// Which page calls: its web view and that web view's window, with their resource tables.
struct Caller {
  std::string webview_label;
  std::string window_label;
  std::shared_ptr<ResourceTable> resources;         // the web view's
  std::shared_ptr<ResourceTable> window_resources;  // its window's
};

class CommandContext;

// A type that the application offers commands. It names itself in words
// (`static constexpr std::string_view kServiceName`), so that a command whose service is missing
// fails with a readable text.
template <class T>
concept Service = requires {
  { std::remove_const_t<T>::kServiceName } -> std::convertible_to<std::string_view>;
};

// Whatever the application offers every command: the application's resource table and anything a
// set's commands need at call time (the context, the access authority's scopes, platform seams).
// Services are looked up by type so that the ipc layer knows none of them.
class Services {
 public:
  template <Service T>
  void provide(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <Service T>
  [[nodiscard]] T* find() const {
    const auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : std::any_cast<T*>(it->second);
  }
  // The service, or a failure of the command: "service not available: file-system scope".
  template <Service T>
  [[nodiscard]] T& get() const {
    T* service = find<T>();
    if (!service) {
      throw CommandFailure("service not available: " +
                           std::string(std::remove_const_t<T>::kServiceName));
    }
    return *service;
  }

 private:
  std::map<std::type_index, std::any> services_;
};

enum class Execution { sync, async };

// What one command handler is given.
class CommandContext {
 public:
  CommandContext(std::string command, std::string set, Payload payload, Headers headers,
                 std::shared_ptr<Caller> caller, const Services& services, Responder responder,
                 DocumentNumber document = 0)
      : command_(std::move(command)),
        set_(std::move(set)),
        payload_(std::move(payload)),
        headers_(std::move(headers)),
        caller_(std::move(caller)),
        services_(services),
        responder_(std::move(responder)),
        document_(document),
        args_(command_, payload_) {}

  [[nodiscard]] const std::string& command() const { return command_; }  // the bare name
  [[nodiscard]] const std::string& set() const { return set_; }
  [[nodiscard]] const Arguments& args() const { return args_; }
  [[nodiscard]] const Payload& payload() const { return payload_; }
  [[nodiscard]] const Headers& headers() const { return headers_; }
  [[nodiscard]] Caller& caller() { return *caller_; }
  [[nodiscard]] const std::shared_ptr<Caller>& caller_ptr() const { return caller_; }
  [[nodiscard]] const Services& services() const { return services_; }
  // The document that made the call: what the command makes for the page (channels, listeners,
  // scripts) is for that document alone.
  [[nodiscard]] Document calling_document() const { return {caller_->webview_label, document_}; }

  // For a command that answers later (from a dialog's response, say): the handler takes the
  // responder and must answer through it exactly once.
  [[nodiscard]] Responder take_responder() { return std::move(responder_); }
  [[nodiscard]] Responder& responder() { return responder_; }

 private:
  std::string command_;
  std::string set_;
  Payload payload_;
  Headers headers_;
  std::shared_ptr<Caller> caller_;
  const Services& services_;
  Responder responder_;
  DocumentNumber document_;
  Arguments args_;
};

// A handler answers by returning; a handler that took the responder returns nullopt.
using CommandHandler = std::function<std::optional<CommandAnswer>(CommandContext&)>;

struct Command {
  Execution execution = Execution::sync;
  CommandHandler handler;
};

// The commands of one set, by bare name.
using CommandTable = std::map<std::string, Command, std::less<>>;

// Runs one handler and makes sure its call gets exactly one answer: a thrown failure becomes the
// failure answer, and a handler that neither answered nor kept the responder answers a failure.
void run_command(const Command& command, CommandContext& context);

}  // namespace orvel::ipc
