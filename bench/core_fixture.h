#pragma once

// The command surface as the application wires it, for the Google Benchmarks: the product's
// context, its access check and the app set behind a dispatcher, without any engine.
#include <memory>
#include <string_view>
#include <vector>

#include "context/build_context.h"
#include "ipc/dispatch.h"
#include "sets/app/app_set.h"
#include "shell/access_check.h"

namespace orvel::bench {

inline constexpr std::string_view kFrontend = "https://app.orvel.fr/dashboard/";

struct CoreFixture {
  context::AppContext context = context::build_context_from({.frontend_url = kFrontend}, {});
  ipc::Services services;
  support::ThreadPool pool{1};
  std::unique_ptr<ipc::Dispatcher> dispatcher;
  std::shared_ptr<ipc::Caller> caller =
      std::make_shared<ipc::Caller>(ipc::Caller{"main", "main", nullptr, nullptr});

  CoreFixture() {
    services.provide<const context::AppContext>(&context);
    std::vector<ipc::RegisteredSet> sets;
    auto app = sets::app::app_set();
    sets.push_back({app.name, std::move(app.commands)});
    dispatcher = std::make_unique<ipc::Dispatcher>(
        ipc::OriginClassifier({support::Url::parse("wevra://localhost").value()},
                              support::Url::parse(kFrontend).value()),
        shell::access_check(context.access), std::move(sets), services, pool);
  }
};

// One fixture per benchmark program: building the context is not what is measured.
inline CoreFixture& core_fixture() {
  static CoreFixture fixture;
  return fixture;
}

}  // namespace orvel::bench
