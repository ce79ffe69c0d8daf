// SPDX-License-Identifier: GPL-3.0-or-later
// What a client on the open internet can try against the front end, through real sockets:
// heads that drip or never end, idle connections by the hundred, pipelined requests, a
// second server on a port already in use. Deadlines are set short so each case takes well
// under a few seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raw_socket.h"
#include "server/lib/log.h"
#include "server/lib/score_server.h"

using namespace reefbite::server;
using reefbite::test::RawSocket;
using reefbite::test::statusOf;

namespace {

const std::string kList = "/api/brinovo/getscore.php";

long residentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

std::string get(const std::string& target, const char* extra = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
}

class AttackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setLogQuiet(true); }

  static ServerConfig shortLimits() {
    ServerConfig config;
    config.uploadPerMinute = 0;
    config.requestDeadlineMs = 400;
    config.idleMs = 300;
    config.maxConnectionsPerAddress = 8;
    return config;
  }

  void start(ServerConfig config) {
    ServerOptions options;
    options.config = std::move(config);
    options.threads = 2;
    server = std::make_unique<ScoreServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
  }

  // A normal player's list read on a connection of its own, from its own address.
  int normalRead(const char* from = "127.0.0.3") {
    RawSocket s(server->port(), from);
    s.send(get(kList, "Connection: close\r\n"));
    return statusOf(s.readFor(2000));
  }

  // reefbite_open_connections, this request's own connection included.
  long openConnections() {
    RawSocket s(server->port(), "127.0.0.9");
    s.send(get("/metrics", "Connection: close\r\n"));
    const std::string reply = s.readFor(2000);
    const auto at = reply.find("\nreefbite_open_connections ");
    return at == std::string::npos ? -1 : std::stol(reply.substr(at + 27));
  }

  std::unique_ptr<ScoreServer> server;
};

TEST_F(AttackTest, ADrippingHeadIsCutWith408AtTheDeadline) {
  start(shortLimits());
  RawSocket drip(server->port(), "127.0.0.2");
  const std::string head = get(kList, "X-Pad: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n");
  const auto begin = std::chrono::steady_clock::now();
  std::string reply;
  for (std::size_t i = 0; i < head.size() && reply.empty(); ++i) {
    drip.send(head.substr(i, 1));  // one byte every 50 ms: every read is "recent"
    reply = drip.readFor(50);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  EXPECT_EQ(statusOf(reply), 408) << reply;
  EXPECT_LT(ms, 1500) << "cut at the deadline for the whole head, not per read";
  EXPECT_TRUE(drip.closedWithin(500));
  EXPECT_EQ(normalRead(), 200);

  // A connection that never sends a byte is cut the same way.
  RawSocket silent(server->port(), "127.0.0.2");
  EXPECT_EQ(statusOf(silent.readFor(1500)), 408);
}

TEST_F(AttackTest, DripAndIdleCrowdsLeaveOtherPlayersServed) {
  ServerConfig config = shortLimits();
  config.requestDeadlineMs = 3000;  // the crowd stays connected through the whole test
  config.idleMs = 3000;
  start(config);
  std::vector<RawSocket> crowd;
  for (int i = 0; i < 60; ++i) {  // one address: only 8 are let in
    crowd.emplace_back(server->port(), "127.0.0.2");
    crowd.back().send("GET " + kList);
  }
  for (int i = 0; i < 200; ++i) {  // idle ones from 20 other addresses, under the cap each
    const std::string from = "127.0.1." + std::to_string(1 + i % 20);
    crowd.emplace_back(server->port(), from.c_str());
  }
  int refused = 0;
  for (int i = 0; i < 60; ++i) refused += crowd[static_cast<std::size_t>(i)].closedWithin(i < 10 ? 100 : 5) ? 1 : 0;
  EXPECT_EQ(refused, 52) << "all but the per-address cap of the first address are closed at once";
  for (int i = 0; i < 30; ++i) ASSERT_EQ(normalRead(), 200) << i;
}

TEST_F(AttackTest, EndlessHeaderLinesAreRefusedAndMemoryStaysBounded) {
  ServerConfig config = shortLimits();
  config.maxHeadBytes = 8192;
  start(config);
  const long before = residentKb();
  const std::string pad = "X-Pad: " + std::string(8000, 'p') + "\r\n";
  std::vector<std::thread> senders;
  std::vector<std::size_t> accepted(8, 0);
  std::vector<int> statuses(8, 0);
  for (int c = 0; c < 8; ++c) {
    senders.emplace_back([&, c] {
      RawSocket s(server->port(), "127.0.0.5");
      s.send("GET " + kList + " HTTP/1.1\r\nHost: x\r\n");
      // Up to 8 MB of header lines; the server stops reading after max_head_bytes (what the
      // kernel's socket buffers take meanwhile is not the server's memory).
      for (int i = 0; i < 1000 && s.send(pad); ++i) accepted[static_cast<std::size_t>(c)] += pad.size();
      statuses[static_cast<std::size_t>(c)] = statusOf(s.readFor(1000));
    });
  }
  for (auto& t : senders) t.join();
  const long grown = residentKb() - before;
  for (int c = 0; c < 8; ++c) {
    EXPECT_TRUE(statuses[static_cast<std::size_t>(c)] == 431 || statuses[static_cast<std::size_t>(c)] == -1)
        << statuses[static_cast<std::size_t>(c)];
  }
  EXPECT_LT(grown, 20 * 1024) << "kB grown";

  // Many short header lines hit the count cap instead.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "X-H" + std::to_string(i) + ": 1\r\n";
  RawSocket s(server->port(), "127.0.0.6");
  s.send(get(kList, many.c_str()));
  EXPECT_EQ(statusOf(s.readFor(1000)), 431);
  EXPECT_EQ(normalRead(), 200);
}

TEST_F(AttackTest, PipelinedRequestsAreAnsweredInOrder) {
  start(shortLimits());
  RawSocket s(server->port());
  std::string batch;
  std::vector<int> expected;
  for (int i = 0; i < 12; ++i) {
    if (i % 4 == 3) {
      batch += get("/no/such/path");
      expected.push_back(404);
    } else {
      batch += get("/api/brinovo/sendscore.php?username=P" + std::to_string(i) + "&score=" + std::to_string(i) +
                   "&devicename=d&resolution=1x1");
      expected.push_back(200);
    }
  }
  batch += get(kList, "Connection: close\r\n");
  expected.push_back(200);
  ASSERT_TRUE(s.send(batch));
  const std::string replies = s.readFor(3000);
  std::vector<int> statuses;
  for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos; at = replies.find("HTTP/1.1 ", at + 1)) {
    statuses.push_back(std::stoi(replies.substr(at + 9, 3)));
  }
  EXPECT_EQ(statuses, expected);
  const auto body = replies.substr(replies.rfind("\r\n\r\n") + 4);
  EXPECT_EQ(body.rfind("P10#10#", 0), 0u) << "the last read sees every upload before it: " << body;
  EXPECT_NE(body.find("P0#0#"), std::string::npos);
}

TEST_F(AttackTest, IdleKeptAliveConnectionsAreClosedAndTheTotalCapHolds) {
  ServerConfig config = shortLimits();
  config.maxConnections = 5;
  config.requestDeadlineMs = 3000;  // the crowd below stays until the test is done with it
  start(config);
  RawSocket kept(server->port(), "127.0.0.7");
  kept.send(get(kList));
  EXPECT_EQ(statusOf(kept.readFor(300, 1)), 200);
  EXPECT_TRUE(kept.closedWithin(4000)) << "idle past idle_ms";
  for (int i = 0; i < 100 && openConnections() != 1; ++i) {  // until the server has let it go
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  // A crowd holding every place with heads still coming: a new connection is refused.
  std::vector<RawSocket> busy;
  for (int i = 0; i < 5; ++i) {
    busy.emplace_back(server->port(), ("127.0.2." + std::to_string(i + 1)).c_str());
    busy.back().send("GET " + kList + " HTTP/1.1\r\nHost: x\r\n");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  RawSocket extra(server->port(), "127.0.0.8");
  EXPECT_TRUE(extra.closedWithin(500)) << "over the total cap: closed at once";
  busy.clear();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(normalRead(), 200) << "room again once others left";
}

// A crowd that only idles, reconnecting as it is cut, cannot lock new players out: at the
// total cap the connection idle longest is closed to let the new one in.
TEST_F(AttackTest, AtTheTotalCapTheLongestIdleMakesRoomForANewPlayer) {
  ServerConfig config = shortLimits();
  config.maxConnections = 12;
  config.requestDeadlineMs = 5000;
  config.idleMs = 5000;
  start(config);
  std::vector<RawSocket> crowd;
  for (int i = 0; i < 12; ++i) {
    crowd.emplace_back(server->port(), ("127.0.5." + std::to_string(1 + i % 3)).c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int served = 0;
  for (int i = 0; i < 20; ++i) {
    served += normalRead() == 200 ? 1 : 0;
    // The crowd comes back at once.
    crowd.emplace_back(server->port(), ("127.0.5." + std::to_string(1 + i % 3)).c_str());
  }
  EXPECT_EQ(served, 20) << "every new player got in";
  EXPECT_TRUE(crowd.front().closedWithin(3000)) << "the longest idle went first";
  int cut = 0;
  for (auto& idle : crowd) cut += idle.closedWithin(50) ? 1 : 0;
  EXPECT_GE(cut, 20) << "the crowd's oldest made room";
  EXPECT_FALSE(crowd.back().closedWithin(1)) << "the newest is still in";
}

// Framing two parsers could read differently (a proxy one way, this server another) is
// refused and the connection closed, so nothing behind it is run as a request of its own.
TEST_F(AttackTest, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
  start(shortLimits());
  const std::string behind = get(kList);  // must never be answered
  const std::string post = "POST " + kList + " HTTP/1.1\r\nHost: x\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    int status;
  };
  const Case cases[] = {
      {"length and chunked", post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"chunked and length", post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400},
      {"two lengths", post + "Content-Length: 0\r\nContent-Length: 40\r\n\r\n", 400},
      {"no Host", "GET " + kList + " HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET " + kList + " HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"unknown coding", post + "Transfer-Encoding: xchunked\r\n\r\n", 501},
      {"chunked in HTTP/1.0", "POST " + kList + " HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"a body over the cap, 100-continue asked", post + "Content-Length: 1000000\r\nExpect: 100-continue\r\n\r\n",
       413},
  };
  for (const auto& c : cases) {
    RawSocket s(server->port());
    s.send(c.bytes + behind);
    const std::string reply = s.readFor(1500);
    EXPECT_EQ(statusOf(reply), c.status) << c.what << ": " << reply;
    EXPECT_EQ(reply.find("HTTP/1.1", 1), std::string::npos) << c.what << ": one reply only: " << reply;
    EXPECT_TRUE(s.closedWithin(200)) << c.what;
  }
  RawSocket same(server->port());
  same.send(post + "Content-Length: 0\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(statusOf(same.readFor(1000, 12)), 405) << "the same length twice is one length";
}

TEST_F(AttackTest, TheHeadSizeCapIsTheConfiguredOne) {
  ServerConfig config = shortLimits();
  config.maxHeadBytes = 16384;
  start(config);
  for (const auto& [padding, status] : {std::pair{16000, 200}, std::pair{16400, 431}, std::pair{20000, 431}}) {
    RawSocket s(server->port());
    s.send(get(kList, ("X-Pad: " + std::string(static_cast<std::size_t>(padding), 'p') + "\r\n").c_str()));
    EXPECT_EQ(statusOf(s.readFor(1500, 12)), status) << padding << " bytes of padding";
  }
}

TEST_F(AttackTest, ASecondServerCannotTakeAPortInUse) {
  start(shortLimits());
  ServerOptions options;
  options.port = server->port();
  ScoreServer second(std::move(options));
  std::string error;
  EXPECT_FALSE(second.start(&error));
  EXPECT_NE(error.find("cannot listen"), std::string::npos) << error;
  EXPECT_EQ(normalRead(), 200);
}

}  // namespace
