// SPDX-License-Identifier: GPL-3.0-or-later
// Clients that take their replies slowly or not at all, through real sockets with small
// receive windows: a slow download must finish, a reader that takes nothing must be reset
// (so the kernel frees what it held) and must not make the server queue replies for it.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "raw_socket.h"
#include "server/lib/log.h"
#include "server/lib/score_server.h"

using namespace reefbite::server;
using reefbite::test::RawSocket;
using reefbite::test::statusOf;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileBytes = 6u << 20;  // more than the kernel buffers on loopback

// A client socket with a receive buffer of about `window` bytes, set before it connects.
int smallWindowSocket(int port, int window, const char* from) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string metricLine(int port, const std::string& prefix) {
  RawSocket s(port, "127.0.0.9");
  s.send("GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  const std::string reply = s.readFor(2000);
  const auto at = reply.find("\n" + prefix);
  return at == std::string::npos ? "" : reply.substr(at + 1, reply.find('\n', at + 1) - at - 1);
}

class SlowClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogQuiet(true);
    root = fs::temp_directory_path() / ("reefbite-slow-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root);
    std::string bytes(kFileBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 7919) >> 5);
    std::ofstream(root / "reefbite.data", std::ios::binary) << bytes;
  }
  void TearDown() override {
    server.reset();
    fs::remove_all(root);
  }

  void start(int stallMs) {
    ServerOptions options;
    options.config.uploadPerMinute = 0;
    options.config.requestDeadlineMs = 400;
    options.config.idleMs = 300;
    options.config.stallMs = stallMs;
    options.threads = 2;
    options.webRoot = root.string();
    server = std::make_unique<ScoreServer>(std::move(options));
    std::string error;
    ASSERT_TRUE(server->start(&error)) << error;
  }

  fs::path root;
  std::unique_ptr<ScoreServer> server;
};

TEST_F(SlowClientTest, ADownloadTakenSlowlyWithPausesIsNeverCut) {
  start(3000);
  // A phone on a slow link: it takes bytes in small bites, and once stops taking any for
  // longer than the idle time and the head deadline (but less than the stall limit).
  const int fd = smallWindowSocket(server->port(), 8192, "127.0.0.2");
  ASSERT_GE(fd, 0);
  const std::string request = "GET /reefbite.data HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string got;
  char buf[16384];
  bool paused = false;
  const auto begin = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - begin < std::chrono::seconds(20)) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    const auto head = got.find("\r\n\r\n");
    if (head != std::string::npos && got.size() - head - 4 >= kFileBytes) break;
    if (!paused && got.size() > kFileBytes / 4) {
      paused = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  ::close(fd);
  EXPECT_EQ(statusOf(got), 200);
  const auto head = got.find("\r\n\r\n");
  ASSERT_NE(head, std::string::npos);
  EXPECT_EQ(got.size() - head - 4, kFileBytes) << "after " << seconds << " s";
  EXPECT_EQ(metricLine(server->port(), "reefbite_refused_total{limit=\"stalled\"}"),
            "reefbite_refused_total{limit=\"stalled\"} 0");
}

TEST_F(SlowClientTest, AReaderThatTakesNothingIsResetAndGetsNoMoreRepliesQueued) {
  start(500);
  {
    RawSocket seeder(server->port());
    std::string uploads;
    for (int i = 0; i < 40; ++i) {
      uploads += "GET /api/brinovo/sendscore.php?username=Fish" + std::to_string(i) +
                 "&score=" + std::to_string(1000 + i) + "&devicename=" + std::string(40, 'd') +
                 "&resolution=800x480 HTTP/1.1\r\nHost: x\r\n\r\n";
    }
    seeder.send(uploads + "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    seeder.readFor(3000);
  }
  // 400 list reads of ~3 kB each, pipelined, and not one byte read back.
  const int fd = smallWindowSocket(server->port(), 1024, "127.0.0.3");
  ASSERT_GE(fd, 0);
  std::string batch;
  for (int i = 0; i < 400; ++i) batch += "GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_EQ(::send(fd, batch.data(), batch.size(), MSG_NOSIGNAL), static_cast<ssize_t>(batch.size()));

  const auto begin = std::chrono::steady_clock::now();
  int error = 0;
  while (error == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(8)) {
    pollfd p{fd, 0, 0};  // no events asked: only an error or a hang-up shows
    if (::poll(&p, 1, 50) > 0) {
      socklen_t size = sizeof error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
      if (error == 0) error = -1;  // hung up without a reset
    }
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  ::close(fd);
  EXPECT_EQ(error, ECONNRESET) << "a reset, not a close that leaves the reply queued in the kernel";
  EXPECT_GT(ms, 400);
  EXPECT_LT(ms, 5000);

  EXPECT_EQ(metricLine(server->port(), "reefbite_refused_total{limit=\"stalled\"}"),
            "reefbite_refused_total{limit=\"stalled\"} 1");
  const std::string answered =
      metricLine(server->port(), "reefbite_requests_total{path=\"/api/brinovo/getscore.php\",status=\"200\"}");
  ASSERT_FALSE(answered.empty());
  EXPECT_LT(std::stol(answered.substr(answered.rfind(' ') + 1)), 100)
      << "replies stop once a few are waiting unread: " << answered;

  RawSocket player(server->port(), "127.0.0.4");
  player.send("GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(statusOf(player.readFor(2000)), 200);
}

}  // namespace
