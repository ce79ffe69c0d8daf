// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP client against a small server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/net/http.h"
#include "tests/common/loopback_server.h"

using engine::HttpClient;
using engine::HttpOptions;
using engine::HttpResponse;
using namespace std::chrono_literals;

namespace {

// One GET per connection; the paths below are the cases.
void answer(const testsupport::LoopbackServer::Connection& c, const std::string& path) {
  using testsupport::LoopbackServer;
  if (path == "/ok") {
    c.send(LoopbackServer::reply(200, "hello reef"));
  } else if (path == "/missing") {
    c.send(LoopbackServer::reply(404, "no such page"));
  } else if (path == "/broken") {
    c.send(LoopbackServer::reply(500, "oops"));
  } else if (path == "/slow") {
    // Longer than the 300 ms limit set in the time-out test, yet shorter than the 5 s pollUntil
    // allows.
    c.wait(3000);
    c.send(LoopbackServer::reply(200, "late"));
  } else if (path == "/big") {
    // One byte over 1 MiB, which the client must refuse under its default options.
    c.send(LoopbackServer::reply(200, std::string((1 << 20) + 1, 'x')));
  } else if (path == "/endless") {
    // No length: the body runs until the client gives up.
    c.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    std::string chunk(16384, 'y');
    // The send is the whole loop: it ends when a send fails because the client has closed the
    // connection.
    while (c.send(chunk)) {
    }
  } else if (path == "/moved") {
    // A relative target, to be resolved against the address of the request.
    c.send(LoopbackServer::reply(302, "", "Location: /ok\r\n"));
  } else if (path == "/loop") {
    // Points back to itself, so the chain ends only when the client stops following it.
    c.send(LoopbackServer::reply(302, "", "Location: /loop\r\n"));
  } else if (path == "/to-file") {
    // Leaves http for a local file: the scheme has to be checked on redirects too, not just on the
    // address passed to get.
    c.send(LoopbackServer::reply(302, "", "Location: file:///etc/hostname\r\n"));
  } else {
    // A mistyped path in a test shows up as an unexpected 400 instead of a hang.
    c.send(LoopbackServer::reply(400, ""));
  }
}

// Ties the shared server to the answers above, so that each test can own one as a plain member.
struct LoopbackServer : testsupport::LoopbackServer {
  LoopbackServer() : testsupport::LoopbackServer(answer) {}
  int hits() const { return requests(); }
};

// Polls like the frame loop does until the predicate holds or the time is up.
bool pollUntil(HttpClient& c, const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The predicate is tested before the first poll, so a condition that already holds returns at
  // once. False means the time ran out.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    c.poll();
    // Keeps the wait from spinning at full speed while staying short enough not to slow the tests.
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

class HttpTest : public ::testing::Test {
 protected:
  // Turns the callback interface into a plain call: start the request, poll until the callback has
  // stored the response, return it. If none comes in time the result is empty, so callers assert
  // on it before reading.
  std::optional<HttpResponse> fetch(const std::string& path, HttpOptions o = {}) {
    std::optional<HttpResponse> got;
    // An id of 0 means the request was refused and no callback will follow.
    EXPECT_NE(client_.get(
                  server_.url(path), [&](const HttpResponse& r) { got = r; }, o),
              0u);
    EXPECT_TRUE(pollUntil(client_, [&] { return got.has_value(); }));
    return got;
  }
  // Declared before the client so that it is destroyed after it: requests still in flight are gone
  // before their server is.
  LoopbackServer server_;
  HttpClient client_;
};

TEST_F(HttpTest, RepliesCarryStatusAndBodyAndOnlyTransportFailuresAreErrors) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  // /moved expects the status and body of /ok, which shows that the redirect was followed and the
  // 302 itself is not what the caller sees.
  for (Case c : {Case{"/ok", 200, "hello reef"}, Case{"/missing", 404, "no such page"}, Case{"/broken", 500, "oops"},
                 Case{"/moved", 200, "hello reef"}}) {
    SCOPED_TRACE(c.path);
    auto r = fetch(c.path);
    ASSERT_TRUE(r);
    // A 404 or 500 is still a complete reply; callers must look at the status as well as at
    // isError.
    EXPECT_FALSE(r->isError) << r->errorMessage;
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->body, c.body);
  }
  EXPECT_EQ(client_.inFlight(), 0u);
}

TEST_F(HttpTest, FailuresEndInTheErrorCallback) {
  struct Case {
    const char* path;
    const char* why;
  };
  for (Case c : {Case{"/big", "over"}, Case{"/endless", "over"}, Case{"/loop", ""}, Case{"/to-file", ""}}) {
    SCOPED_TRACE(c.path);
    auto r = fetch(c.path);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->isError);
    // Whatever arrived before the failure is dropped, so a truncated body cannot be mistaken for a
    // whole one.
    EXPECT_TRUE(r->body.empty());
    EXPECT_NE(r->errorMessage.find(c.why), std::string::npos) << r->errorMessage;
  }
}

TEST_F(HttpTest, TheBodyCapAllowsExactlyItsSize) {
  HttpOptions o;
  o.maxBodyBytes = 10;  // "hello reef"
  auto fits = fetch("/ok", o);
  ASSERT_TRUE(fits);
  EXPECT_FALSE(fits->isError);
  EXPECT_EQ(fits->body, "hello reef");
  // One byte less than the reply's 10: the cap is inclusive, and passing it is an error, not a
  // truncation.
  o.maxBodyBytes = 9;
  auto over = fetch("/ok", o);
  ASSERT_TRUE(over);
  EXPECT_TRUE(over->isError);
}

TEST_F(HttpTest, ASlowServerRunsIntoTheTimeOut) {
  auto start = std::chrono::steady_clock::now();
  HttpOptions quick;
  // The server waits 3 s. Finishing in under 2 s therefore shows that the client gave up by
  // itself, with room to spare for a slow machine.
  quick.timeoutMs = 300;
  auto r = fetch("/slow", quick);
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->isError);
  EXPECT_LT(took, 2s);
}

TEST_F(HttpTest, ARefusedConnectionIsAnError) {
  // A port that was just free and has nobody listening.
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  // The port stays 0 from the initialiser, which lets the system pick a free one at bind;
  // getsockname then tells which.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  std::optional<HttpResponse> got;
  client_.get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/", [&](const HttpResponse& r) { got = r; });
  ASSERT_TRUE(pollUntil(client_, [&] { return got.has_value(); }));
  EXPECT_TRUE(got->isError);
  // No reply was received, so there is no HTTP status to report.
  EXPECT_EQ(got->status, 0);
}

TEST_F(HttpTest, ACancelledRequestNeverCallsBack) {
  int calls = 0;
  auto id = client_.get(server_.url("/slow"), [&](const HttpResponse&) { ++calls; });
  ASSERT_NE(id, 0u);
  // Waits until the server has the request, so that the cancel hits one truly under way and not
  // one still to be sent.
  ASSERT_TRUE(pollUntil(client_, [&] { return server_.hits() == 1; }));
  EXPECT_TRUE(client_.cancel(id));
  // The id is forgotten with the first cancel; a second one finds nothing.
  EXPECT_FALSE(client_.cancel(id));
  EXPECT_EQ(client_.inFlight(), 0u);
  // The predicate never holds, so this simply polls for 400 ms, giving a stray callback the chance
  // to show itself.
  pollUntil(
      client_, [] { return false; }, 400ms);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, CallbacksMayCancelOrStartRequests) {
  int calls = 0;
  // Declared ahead and captured by reference, because b has no id yet when the first callback is
  // written.
  engine::RequestId a = 0, b = 0;
  std::optional<HttpResponse> third;
  a = client_.get(server_.url("/ok"), [&](const HttpResponse&) {
    ++calls;
    client_.cancel(b);
  });
  b = client_.get(server_.url("/ok"), [&](const HttpResponse&) {
    ++calls;
    client_.cancel(a);
    // Runs only if b finishes first, so nothing is expected of third; the wait below still covers
    // it through inFlight.
    client_.get(server_.url("/missing"), [&](const HttpResponse& r) { third = r; });
  });
  ASSERT_TRUE(pollUntil(client_, [&] { return calls > 0 && client_.inFlight() == 0; }));
  pollUntil(
      client_, [] { return false; }, 100ms);
  EXPECT_EQ(calls, 1) << "whichever finished first cancelled the other";
}

TEST_F(HttpTest, OnlyWebAddressesAreAccepted) {
  int calls = 0;
  // Refusal is told by the returned 0 alone: the error callback does not run and nothing counts as
  // in flight.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "", "gopher://x"})
    EXPECT_EQ(client_.get(url, [&](const HttpResponse&) { ++calls; }), 0u) << url;
  EXPECT_EQ(client_.inFlight(), 0u);
  EXPECT_EQ(calls, 0);
}

TEST_F(HttpTest, TheRuntimeDeliversInItsTicksAndCountsRequestsInFlight) {
  // This fixture does not set up the runtime, so the test starts it from a known state itself.
  engine::rt().reset();
  std::optional<HttpResponse> got;
  engine::http().get(server_.url("/ok"), [&](const HttpResponse& r) { got = r; });
  EXPECT_EQ(engine::rt().ioInFlight(), 1);
  auto end = std::chrono::steady_clock::now() + 5s;
  while (!got && std::chrono::steady_clock::now() < end) {
    // Nothing here polls the client directly; the tick has to do it for the callback to run.
    engine::rt().tick();
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body, "hello reef");
  EXPECT_EQ(engine::rt().ioInFlight(), 0);

  // A reset cancels what is in flight, and nothing calls back afterwards.
  int late = 0;
  // The server holds this reply for 3 s, so the request is still open when the reset comes.
  engine::http().get(server_.url("/slow"), [&](const HttpResponse&) { ++late; });
  engine::rt().reset();
  EXPECT_EQ(engine::rt().ioInFlight(), 0);
  for (int i = 0; i < 20; ++i) engine::rt().tick();
  EXPECT_EQ(late, 0);
}

}  // namespace
