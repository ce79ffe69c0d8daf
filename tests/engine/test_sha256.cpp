// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 against the published test vectors, across the one- and two-block padding edges.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/sha256.h"

TEST(Sha256, GivesThePublishedDigests) {
  struct Case {
    std::string in, hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::sha256Hex(c.in), c.hex) << c.in.size() << " bytes";
}
