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

// The download tests' answers in each framing, whole and cut, byte for byte on the wire.
TEST(LoopbackServer, AnswersInEachFramingWholeAndCut) {
  struct Case {
    const char* label;
    HttpResponse response;
    const char* head;    // what the head must hold
    const char* absent;  // what it must not
    std::string ending;  // how the bytes on the wire end
  };
  const std::string body(40'000, 'x');
  const Case cases[] = {
      {"length, whole",
       {.body = body},
       "Content-Length: 40000\r\n",
       "Transfer-Encoding",
       "\r\n\r\n" + body},
      {"length, cut",
       {.body = body.substr(0, 100), .cut = true, .announced_length = 40'000},
       "Content-Length: 40000\r\n",
       "Transfer-Encoding",
       "\r\n\r\n" + body.substr(0, 100)},
      {"chunked, whole",
       {.body = body, .framing = Framing::chunked},
       "Transfer-Encoding: chunked\r\n",
       "Content-Length",
       "\r\n" + body.substr(0, 40'000 - 32'768) + "\r\n0\r\n\r\n"},
      {"chunked, cut",
       {.body = body, .framing = Framing::chunked, .cut = true},
       "Transfer-Encoding: chunked\r\n",
       "Content-Length",
       "\r\n" + body.substr(0, 40'000 - 32'768) + "\r\n"},
      {"ended by the connection",
       {.body = body, .framing = Framing::close},
       "HTTP/1.0 200",
       "Content-Length",
       "\r\n\r\n" + body},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LoopbackServer server;
    server.route("/file", [&](const HttpRequest&) { return c.response; });
    const Connection connection(server);
    ASSERT_GE(connection.fd, 0);
    const std::string answer = connection.get("/file");
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    EXPECT_NE(head.find(c.head), std::string::npos) << head;
    EXPECT_EQ(head.find(c.absent), std::string::npos) << head;
    EXPECT_TRUE(answer.ends_with(c.ending)) << answer.substr(answer.size() - 40);
  }
}

}  // namespace
}  // namespace orvel::e2e
