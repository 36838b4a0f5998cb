#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "harness/http_server.h"

namespace orvel::e2e {
namespace {

// A connection to the server, closed with the test.
struct Connection {
  int fd = -1;
  explicit Connection(const LoopbackServer& server) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(server.port());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      fd = -1;
    }
    // A server that never answers fails the test instead of hanging it.
    const timeval timeout{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
  // Sends a GET of `path` and reads the answer until the server closes.
  std::string get(const std::string& path) const {
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
      return {};
    std::string answer;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
    return answer;
  }
};

// The engine opens connections ahead of requests and may leave them unused (it did so for a page
// that a link of another page loaded): the request it then sends on another connection is
// answered all the same.
TEST(LoopbackServer, AConnectionLeftUnusedHoldsBackNoOtherRequest) {
  LoopbackServer server;
  server.route("/page", [](const HttpRequest&) { return HttpResponse{.body = "answered"}; });
  const Connection unused(server);
  ASSERT_GE(unused.fd, 0);
  const Connection used(server);
  ASSERT_GE(used.fd, 0);
  const std::string answer = used.get("/page");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
  EXPECT_TRUE(answer.ends_with("answered")) << answer;
}

}  // namespace
}  // namespace orvel::e2e
