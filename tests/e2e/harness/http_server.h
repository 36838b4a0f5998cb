#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvel::e2e {

struct HttpRequest {
  std::string method;
  std::string path;                            // without the query
  std::string query;                           // without '?'
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// How the end of an answer's body is told.
enum class Framing {
  length,   // Content-Length
  chunked,  // Transfer-Encoding: chunked, ended by the last chunk
  close,    // an HTTP/1.0 answer without a length, ended by the connection's end
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;  // as sent: already encoded where a Content-Encoding header says so
  std::vector<std::pair<std::string, std::string>> headers;
  Framing framing = Framing::length;
  // A connection cut midway: the answer sends `body` (the part before the cut), calls `before_cut`
  // (which may wait for the test) and closes, without the rest: a length-framed answer announces
  // `announced_length` (longer than `body`), a chunked one never sends its last chunk. A cut of an
  // answer that the connection's end ends looks like its end. Other requests wait meanwhile.
  bool cut = false;
  std::optional<std::size_t> announced_length;
  std::function<void()> before_cut;
  // A pause midway, not a cut: sent once `before_cut` has returned, the rest of a length-framed
  // body whose `announced_length` counts it.
  std::string rest;
};

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) that plays the dashboard's front end.
// Requests are answered one connection at a time, in the order their first bytes arrive, each
// connection closed after its answer.
class LoopbackServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] std::uint16_t port() const { return port_; }
  [[nodiscard]] std::string url(const std::string& path) const;

  // Answers requests to `path` (any method). Unrouted paths get 404.
  void route(const std::string& path, Handler handler);
  // Serves a file of tests/e2e/pages at `path` (as JavaScript when its name ends in ".js", else as
  // HTML), with `headers` added to the answer.
  void serve_page(const std::string& path, const std::string& page_file,
                  std::vector<std::pair<std::string, std::string>> headers = {});

  // Waits for the next request to `path` not yet taken by an earlier wait.
  [[nodiscard]] std::optional<HttpRequest> wait_for(const std::string& path,
                                                    std::chrono::milliseconds timeout);
  [[nodiscard]] std::vector<HttpRequest> requests() const;

 private:
  void serve();
  void handle(int client);

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::map<std::string, Handler> routes_;
  std::vector<HttpRequest> requests_;
  std::map<std::string, std::size_t> taken_;  // per path: how many waits consumed
  bool stopping_ = false;
};

}  // namespace orvel::e2e
