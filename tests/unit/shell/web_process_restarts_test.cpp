#include "shell/web_process_restarts.h"

#include <gtest/gtest.h>

#include <memory>

#include "context/build_context.h"
#include "event_bus/event_target.h"
#include "fakes/fake_windowing.h"
#include "shell/app.h"
#include "support/url.h"

namespace orvel::shell {
namespace {

using namespace std::chrono_literals;
using Next = WebProcessRestarts::Next;
using platform::WebProcessEnd;

TEST(WebProcessRestarts, TheThirdEndWithinAMinuteExplainsInsteadOfLoadingAgain) {
  const auto t0 = WebProcessRestarts::Clock::time_point{} + 1h;
  const struct {
    std::vector<std::chrono::milliseconds> ends;  // after t0
    Next last;
  } cases[] = {
      {{0ms}, Next::load_front_end},
      {{0ms, 1ms}, Next::load_front_end},
      {{0ms, 1ms, 2ms}, Next::explain},
      {{0ms, 30s, 59'999ms}, Next::explain},    // all three within a minute
      {{0ms, 30s, 60s}, Next::load_front_end},  // the first is a minute old: two remain
      {{0ms, 1ms, 2ms, 3ms}, Next::explain},    // and again at every further end
      {{0ms, 1ms, 2ms, 62s}, Next::load_front_end},
      {{0ms, 20s, 40s, 61s, 62s}, Next::explain},  // 40 s, 61 s and 62 s
  };
  for (const auto& c : cases) {
    WebProcessRestarts restarts;
    Next next = Next::nothing;
    for (const auto at : c.ends) next = restarts.ended(t0 + at, false);
    EXPECT_EQ(next, c.last) << ::testing::PrintToString(c.ends.size()) << " ends, last at "
                            << c.ends.back().count() << " ms";
  }
}

TEST(WebProcessRestarts, NothingMoreIsLoadedWhenTheExplanationItselfEnded) {
  WebProcessRestarts restarts;
  const auto t0 = WebProcessRestarts::Clock::time_point{};
  EXPECT_EQ(restarts.ended(t0, true), Next::nothing);  // whatever the count
  EXPECT_EQ(restarts.ended(t0 + 2h, true), Next::nothing);
}

TEST(WebProcessRestarts, TheExplanationIsADocumentOfNoOriginThatLinksToTheFrontEnd) {
  const std::string url = explanation_page_url("https://a.example/dash/?x=1&y=\"2\"<");
  ASSERT_TRUE(url.starts_with("data:text/html;charset=utf-8,")) << url;
  const std::string page = support::percent_decode(url.substr(url.find(',') + 1));
  EXPECT_NE(page.find("ended 3 times within a minute"), std::string::npos) << page;
  EXPECT_NE(page.find(R"(<a href="https://a.example/dash/?x=1&amp;y=&quot;2&quot;&lt;">)"),
            std::string::npos)
      << page;
  EXPECT_EQ(page.find("<script"), std::string::npos);  // it needs nothing of the bridge
  // Nothing of the page leaves the data address unencoded: '#' would end it.
  EXPECT_EQ(url.find_first_of("#\"<> \n", 5), std::string::npos) << url;
}

// The App with its window "main" on the front end.
struct WebProcessEndFixture : ::testing::Test {
  static constexpr std::string_view kFrontEnd = "https://app.orvel.fr/dashboard/";
  fakes::FakeWindowing* windowing = nullptr;
  std::unique_ptr<App> app;

  WebProcessEndFixture() {
    auto fake = std::make_unique<fakes::FakeWindowing>();
    windowing = fake.get();
    app = std::make_unique<App>(
        AppBuilder{}, context::build_context_from({.frontend_url = std::string(kFrontEnd)}, {}),
        std::move(fake), PlatformServices{});
    app->first_ready();
  }
  std::vector<std::string>& loaded() {
    return static_cast<fakes::FakeWindowing::Window*>(app->window("main"))->loaded;
  }
  // The web process ends while the web view shows `url`; gives what standard error received.
  std::string end(std::string_view url, WebProcessEnd reason = WebProcessEnd::crashed) {
    windowing->events_of("main").web_process_ended("main", reason, url);
    ::testing::internal::CaptureStderr();
    windowing->run_posted();
    return ::testing::internal::GetCapturedStderr();
  }
};

TEST_F(WebProcessEndFixture, TheFrontEndComesBackThenTheExplanationAfterTheThirdEnd) {
  EXPECT_EQ(end("https://app.orvel.fr/dashboard/settings"),
            "the web process of web view `main` crashed; loading the front end again\n");
  EXPECT_EQ(end(kFrontEnd, WebProcessEnd::memory_limit),
            "the web process of web view `main` exceeded its memory limit; loading the front end "
            "again\n");
  // The front end as start-up loaded it, not the address the page had reached.
  EXPECT_EQ(loaded(), (std::vector<std::string>{std::string(kFrontEnd), std::string(kFrontEnd)}));

  const std::string explanation = explanation_page_url(kFrontEnd);
  EXPECT_EQ(end(kFrontEnd, WebProcessEnd::ended_on_request),
            "the web process of web view `main` was ended on request; it ended 3 times within a "
            "minute, so the front end is not loaded again: showing a page that explains and offers "
            "a reload\n");
  EXPECT_EQ(loaded().back(), explanation);
  // The explanation's own process ending loads nothing more.
  EXPECT_EQ(end(explanation),
            "the web process of web view `main` crashed while it showed the explanation page; "
            "nothing more is loaded\n");
  EXPECT_EQ(loaded().size(), 3u);
}

TEST_F(WebProcessEndFixture, TheDeadDocumentsListenersGoAtOnce) {
  ASSERT_TRUE(app->events()
                  .listen(app->documents().current_document("main"), "wevra://close-requested",
                          {event_bus::TargetKind::webview_window, "main"}, 1)
                  .ok());
  ASSERT_TRUE(windowing->events_of("main").close_requested("main"));
  windowing->events_of("main").web_process_ended("main", WebProcessEnd::crashed, kFrontEnd);
  // Before the new document commits, the dead one's listener no longer keeps the window open.
  EXPECT_FALSE(windowing->events_of("main").close_requested("main"));
}

TEST_F(WebProcessEndFixture, NothingIsLoadedOnceTheProgramIsClosing) {
  windowing->exit(0);
  EXPECT_EQ(end(kFrontEnd), "");
  EXPECT_TRUE(loaded().empty());
}

TEST_F(WebProcessEndFixture, NothingHappensForAWindowClosedBeforeTheLoopGotToIt) {
  windowing->events_of("main").web_process_ended("main", WebProcessEnd::crashed, kFrontEnd);
  windowing->close("main");
  ::testing::internal::CaptureStderr();
  windowing->run_posted();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace orvel::shell
