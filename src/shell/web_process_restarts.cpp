/*
 * Decides how a web view answers an end of its web process, builds the explanation page, and
 * writes the log line. Ends are kept as times in a sliding one-minute window. The page is a
 * complete HTML document carried in a "data:" address, whose only link points back at the front
 * end. The escaped front end address is placed between two fixed halves of that page.
 */
#include "shell/web_process_restarts.h"

#include "support/url.h"

namespace orvel::shell {
namespace {

// Text for an HTML attribute value in double quotes, or for element content.
std::string html_escaped(std::string_view text) {
  // Escapes all five characters, so the address can neither close the double-quoted href nor start
  // markup: `a"b<` becomes `a&quot;b&lt;`.
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Ends just after the href's opening quote; the escaped address follows, then kPageEnd closes the
// quote.
constexpr std::string_view kPageStart = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Orvel</title>
<style>
body { margin: 0; min-height: 100vh; display: flex; align-items: center; justify-content: center;
       font: 15px/1.5 system-ui, sans-serif; background: #f4f5f7; color: #1f2328; }
main { max-width: 34em; padding: 2em; }
h1 { font-size: 1.4em; font-weight: 600; }
a { display: inline-block; padding: .5em 1.4em; border-radius: 4px; background: #2155c4;
    color: #fff; text-decoration: none; }
a:focus { outline: 3px solid #9bb7f0; }
</style></head>
<body><main>
<h1>The dashboard stopped</h1>
<p>The process that shows the dashboard ended 3 times within a minute: it crashed, or the system
stopped it, for instance because memory ran short. It was not loaded again, so that it does not keep
failing.</p>
<p><a href=")";
constexpr std::string_view kPageEnd = R"(">Reload the dashboard</a></p>
</main></body></html>
)";
// Changing either constant fails the build until the page text and the log line here are edited to
// match.
static_assert(WebProcessRestarts::kEndsToExplain == 3 &&
                  WebProcessRestarts::kPeriod == std::chrono::minutes(1),
              "the explanation page and the log line name the count and the period");

std::string_view reason_text(platform::WebProcessEnd reason) {
  switch (reason) {
    case platform::WebProcessEnd::crashed:
      return "crashed";
    case platform::WebProcessEnd::memory_limit:
      return "exceeded its memory limit";
    case platform::WebProcessEnd::ended_on_request:
      return "was ended on request";
  }
  // Reached only for a value outside the three named enumerators.
  return "ended";
}

}  // namespace

WebProcessRestarts::Next WebProcessRestarts::ended(Clock::time_point now, bool explanation_ended) {
  while (!ends_.empty() && now - ends_.front() >= kPeriod) ends_.pop_front();
  ends_.push_back(now);
  // The end is still recorded first, so it counts toward later ends.
  if (explanation_ended) return Next::nothing;
  return ends_.size() >= kEndsToExplain ? Next::explain : Next::load_front_end;
}

std::string explanation_page_url(std::string_view front_end_url) {
  std::string page(kPageStart);
  page += html_escaped(front_end_url);
  page += kPageEnd;
  // Component encoding escapes characters such as '#' and '%', which would otherwise end or
  // corrupt the data address.
  return "data:text/html;charset=utf-8," +
         support::percent_encode(page, support::PercentEncodeSet::component);
}

std::string web_process_end_line(std::string_view webview_label, platform::WebProcessEnd reason,
                                 WebProcessRestarts::Next next) {
  std::string line = "the web process of web view `" + std::string(webview_label) + "` " +
                     std::string(reason_text(reason));
  switch (next) {
    case WebProcessRestarts::Next::load_front_end:
      line += "; loading the front end again";
      break;
    case WebProcessRestarts::Next::explain:
      line +=
          "; it ended 3 times within a minute, so the front end is not loaded again: "
          "showing a page that explains and offers a reload";
      break;
    case WebProcessRestarts::Next::nothing:
      line += " while it showed the explanation page; nothing more is loaded";
      break;
  }
  // Each call yields exactly one newline-terminated line.
  return line + "\n";
}

}  // namespace orvel::shell
