// SPDX-License-Identifier: GPL-3.0-or-later
// The score upload: the name checks, the encoding rule, the request as the server sees it.
#include "test_leaderboard_fixture.h"

#include "game/state/game_config.h"
#include "game/state/global.h"
#include "game/services/score_client.h"

using namespace onlinetest;
namespace sc = game::scoreClient;

namespace {

// Follows a player's name from the raw input to the score server: it is trimmed and checked,
// encoded into the upload address, sent, and read back from the list. The encoding and name checks
// are tables of inputs and expected results that need no server. The request tests use a stub to
// see the exact target, then a real server to see what is stored. In the encoding table a run of
// spaces becomes one "+", a newline becomes %0D%0A, and "~" and "#" are dropped.
TEST(UploadEncoding, FollowsTheRuleStepByStep) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{
           {"abc de", "abc+de"},
           {"a  b", "a+b"},
           {"x-1", "x%2D1"},
           {"a\nb", "a%0D%0Ab"},
           {"Blue Fish 7", "Blue+Fish+7"},
           {"C\xC3\xA1", "C%C3%A1"},  // "Cá"
           {"a+b", "a%2Bb"},          // an input "+" is not merged with spaces
           {"a + b", "a+%2B+b"},
           {"~x#y~", "xy"},
           {"Pixel 7 Pro", "Pixel+7+Pro"},
           {"", ""},
       }) {
    EXPECT_EQ(sc::encode(c.in), c.out) << c.in;
  }
}

TEST(UploadNameCheck, RefusesInOrderEmptyLongAndPunctuation) {
  using C = sc::NameCheck;
  // One letter of three bytes. The limit counts bytes, not letters: ten of them make 30 and pass,
  // eleven make 33 and are too long.
  const std::string threeBytes = "\xE1\xBA\xA1";  // "ạ"
  std::string ten, eleven;
  for (int i = 0; i < 10; ++i) ten += threeBytes;
  eleven = ten + threeBytes;
  struct Case {
    std::string raw;
    C want;
  };
  for (const Case& c : std::vector<Case>{
           {"   ", C::empty},
           {"", C::empty},
           {std::string(30, 'a'), C::ok},
           {std::string(31, 'a'), C::tooLong},
           {ten, C::ok},
           {eleven, C::tooLong},
           {"A.B", C::special},
           {"a~b", C::special},
           {std::string(31, '.'), C::tooLong},  // length is checked first
           {"C\xC3\xA1", C::ok},
           {"  Blue Fish 7  ", C::ok},
       }) {
    // Trimmed before the check, so three spaces count as empty and the outer spaces of a name are
    // accepted.
    EXPECT_EQ(sc::checkName(sc::trim(c.raw)), c.want) << c.raw;
  }
}

TEST(UploadNameCheck, MessagesComeFromTheTextTable) {
  game::resetGlobal();
  EXPECT_EQ(sc::checkMessage(sc::NameCheck::empty), "Please enter your name!");
  EXPECT_EQ(sc::checkMessage(sc::NameCheck::tooLong), "The name input is too long (>30 characters)");
  EXPECT_EQ(sc::checkMessage(sc::NameCheck::special), "The name input contains invalid\ncharacter (A-Z, a-z, 0-9)");
  // An accepted name has no message, only an empty string.
  EXPECT_EQ(sc::checkMessage(sc::NameCheck::ok), "");
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class UploadTest : public OnlineTest {};

TEST_F(UploadTest, TheRequestCarriesItsFourParametersInOrder) {
  StubServer stub;
  stub.set("/api/brinovo/sendscore.php", {200, "OK", 0});
  // The trailing slash is deliberate: the address built from it must still have a single slash
  // before "api".
  useScoreServer(stub.base() + "/");
  ASSERT_EQ(game::config().url, stub.base() + "/api/brinovo/sendscore.php");
  // The device name goes through the same encoding as the player's name, so its space and newline
  // are escaped too.
  auto r = get(sc::uploadUrl(game::config().url, "Blue Fish 7", 98765, "My Phone\n2", 1920, 1080));
  EXPECT_EQ(r.status, 200);
  ASSERT_EQ(stub.targets().size(), 1u);
  EXPECT_EQ(
      stub.targets()[0],
      "/api/brinovo/sendscore.php?username=Blue+Fish+7&score=98765&devicename=My+Phone%0D%0A2&resolution=1920x1080");
}

// A round trip: "Blue+Fish+7" must come back with its spaces and the two-byte letter unchanged,
// which shows that the encoding and the server's decoding agree.
TEST_F(UploadTest, TheServerStoresNamesAsTypedAfterItsDecoding) {
  RealServer server(serverDir());
  ASSERT_TRUE(server.ok()) << server.error;
  useScoreServer(server.base());
  for (const auto& [name, score] : std::vector<std::pair<std::string, int>>{{"Blue Fish 7", 500}, {"C\xC3\xA1", 400}}) {
    auto r = get(sc::uploadUrl(game::config().url, name, score, "Desk Top", 800, 480));
    ASSERT_EQ(r.status, 200) << name << " " << r.body;
  }
  auto list = get(server.base() + sc::listPath(3));
  ASSERT_EQ(list.status, 200);
  auto records = sc::parseList(list.body);
  // Stops here if the count is wrong, since the lines below index both records. A record holds the
  // name at 0, the score as text at 1 and the device at 3.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0][0], "Blue Fish 7");
  EXPECT_EQ(records[0][1], "500");
  EXPECT_EQ(records[0][3], "Desk Top");
  EXPECT_EQ(records[1][0], "C\xC3\xA1");
}

}  // namespace
