/*
 * A loopback HTTP/1.x server on a port the kernel picks. One background thread accepts
 * connections, reads one request per connection, hands it to the handler registered for its exact
 * path, writes the response in the framing that handler chose, closes the connection and records
 * the request. mutex_ guards routes_, requests_, taken_ and stopping_. arrived_ is notified after
 * each recorded request, so wait_for can hand out the requests for a path in arrival order, one
 * per call.
 */
#include "harness/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace orvel::e2e {
namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Reads until the blank line that ends the headers, then reads until Content-Length body bytes are
// present; false if the peer closes or errors before either is complete.
bool read_request(int client, HttpRequest& request) {
  std::string data;
  char buffer[65536];
  std::size_t header_end = std::string::npos;
  while (header_end == std::string::npos) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(n));
    header_end = data.find("\r\n\r\n");
  }
  std::istringstream head(data.substr(0, header_end));
  std::string line;
  std::getline(head, line);
  std::istringstream first(line);
  std::string target;
  first >> request.method >> target;
  // A target such as "/a?b=1" gives the path "/a" and the query "b=1"; without '?' the query is
  // left empty.
  const auto q = target.find('?');
  request.path = target.substr(0, q);
  if (q != std::string::npos) request.query = target.substr(q + 1);
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    // Header names are lowercased so lookups ignore case, and a repeated header keeps its last
    // value.
    request.headers[lower(line.substr(0, colon))] = value;
  }
  std::size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
    length = std::stoul(it->second);
  }
  // Bytes read past the blank line together with the headers are already the start of the body.
  request.body = data.substr(header_end + 4);
  while (request.body.size() < length) {
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return false;
    request.body.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

void send_all(int client, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a peer that has gone return an error and not raise SIGPIPE in the test
    // process; sending then just stops.
    const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back into port_.
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 64) != 0) {
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  socklen_t size = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  // The thread starts last, once listener_ and port_ are set.
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    // stopping_ is set before the shutdown, so the serve loop sees it once poll wakes.
    stopping_ = true;
  }
  ::shutdown(listener_, SHUT_RDWR);
  // Joining before close means the thread never polls a closed or reused descriptor.
  thread_.join();
  ::close(listener_);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::route(const std::string& path, Handler handler) {
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(handler);
}

void LoopbackServer::serve_page(const std::string& path, const std::string& page_file,
                                std::vector<std::pair<std::string, std::string>> headers) {
  // The file is read once, when the route is registered; later edits to it are not served.
  std::ifstream in(std::string(ORVEL_E2E_PAGES) + "/" + page_file, std::ios::binary);
  if (!in) throw std::runtime_error("no page " + page_file);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string type =
      page_file.ends_with(".js") ? "text/javascript; charset=utf-8" : "text/html; charset=utf-8";
  route(path, [body, type, headers = std::move(headers)](const HttpRequest&) {
    return HttpResponse{.content_type = type, .body = body, .headers = headers};
  });
}

void LoopbackServer::serve() {
  // Connections accepted but not yet readable. The engine opens some ahead of a request it may
  // never send on them; reading such a one would hold back every request behind it, so a
  // connection is served only once something has arrived on it, one at a time.
  std::vector<int> waiting;
  while (true) {
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (const int client : waiting) fds.push_back({client, POLLIN, 0});
    // A failed poll, such as one cut short by a signal, is simply retried. The 200 ms timeout
    // bounds how long a stop can take.
    if (::poll(fds.data(), fds.size(), 200) < 0) continue;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) {
        for (const int client : waiting) ::close(client);
        return;
      }
    }
    waiting.clear();
    // Index 0 is the listener. Connections with any event, including a hangup, are handled in turn
    // on this thread, so a slow handler delays all the others.
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) {
        waiting.push_back(fds[i].fd);
        continue;
      }
      handle(fds[i].fd);  // a connection closed unused reads nothing and is let go
      ::close(fds[i].fd);
    }
    if (!(fds[0].revents & POLLIN)) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) waiting.push_back(client);
  }
}

void LoopbackServer::handle(int client) {
  HttpRequest request;
  // A connection that closes or fails before a full request arrives is neither answered nor
  // recorded.
  if (!read_request(client, request)) return;
  Handler handler;
  {
    std::lock_guard lock(mutex_);
    if (auto it = routes_.find(request.path); it != routes_.end()) handler = it->second;
  }
  HttpResponse response =
      handler ? handler(request) : HttpResponse{.status = 404, .body = "not found"};
  // With close framing the response is HTTP/1.0 with no length header, so the body ends where the
  // connection closes.
  const char* version = response.framing == Framing::close ? "HTTP/1.0 " : "HTTP/1.1 ";
  std::string out = version + std::to_string(response.status) + " X\r\n";
  out += "Content-Type: " + response.content_type + "\r\n";
  if (response.framing == Framing::length) {
    // announced_length lets a handler declare a length that differs from the body it actually
    // sends.
    out += "Content-Length: " +
           std::to_string(response.announced_length.value_or(response.body.size())) + "\r\n";
  } else if (response.framing == Framing::chunked) {
    out += "Transfer-Encoding: chunked\r\n";
  }
  out += "Cache-Control: no-store\r\nConnection: close\r\n";
  for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
  out += "\r\n";
  if (response.framing == Framing::chunked) {
    constexpr std::size_t kChunk = 16 * 1024;
    for (std::size_t at = 0; at < response.body.size(); at += kChunk) {
      const std::string chunk = response.body.substr(at, kChunk);
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
      out += size + chunk + "\r\n";
    }
    // When cut is set the terminating zero chunk is left out, so the body stays unfinished.
    if (!response.cut) out += "0\r\n\r\n";
  } else {
    out += response.body;
  }
  send_all(client, out);
  // before_cut runs after the first part has been sent and before `rest`, which lets a handler act
  // between the two writes.
  if (response.before_cut) response.before_cut();
  if (!response.rest.empty()) send_all(client, response.rest);
  {
    std::lock_guard lock(mutex_);
    // A request is recorded only after its response has been written, so wait_for returns only
    // once that response is sent.
    requests_.push_back(std::move(request));
  }
  arrived_.notify_all();
}

std::optional<HttpRequest> LoopbackServer::wait_for(const std::string& path,
                                                    std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<HttpRequest> found;
  // taken_[path] counts the requests for that path already handed out; the predicate picks the
  // next matching one, so two requests to /x are returned by two successive calls and a third call
  // waits. On timeout found stays empty.
  arrived_.wait_for(lock, timeout, [&] {
    std::size_t seen = 0;
    for (const auto& r : requests_) {
      if (r.path != path) continue;
      if (seen++ == taken_[path]) {
        found = r;
        ++taken_[path];
        return true;
      }
    }
    return false;
  });
  return found;
}

std::vector<HttpRequest> LoopbackServer::requests() const {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock, so the caller can iterate it while the server keeps
  // recording.
  return requests_;
}

}  // namespace orvel::e2e
