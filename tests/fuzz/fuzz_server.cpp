// SPDX-License-Identifier: GPL-3.0-or-later
// The score server's request handling, without sockets: the steps of an upload (query,
// name, score, resolution and device name checks, the store) and of the ads key read, each
// through the same functions the handlers call, then the list reply built from what was
// stored. A list reply must split in the game exactly into the fields the server meant.
// The config reader and the command line are fed the same bytes.
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_common.h"
#include "game/services/score_client.h"
#include "server/lib/checks.h"
#include "server/lib/config.h"
#include "server/lib/log.h"
#include "server/lib/periods.h"
#include "server/lib/query.h"
#include "server/lib/score_store.h"

namespace srv = reefbite::server;

namespace {
std::unique_ptr<srv::ScoreStore> store;
std::int64_t clockSeconds = 1'700'000'000;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  srv::setLogQuiet(true);
  store = srv::ScoreStore::open(":memory:", nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view target = fuzz::asText(data, size);
  const srv::ServerConfig config;

  // The ads request reads only secret_key.
  if (const auto raw = srv::rawQueryValue(target, "secret_key")) {
    FUZZ_CHECK(target.find(*raw) != std::string_view::npos);
    srv::decodeFormValue(*raw);
  }

  // The upload.
  if (target.size() <= config.maxQueryLength) {
    if (const auto params = srv::parseQuery(target)) {
      for (const auto& [k, v] : params->items) FUZZ_CHECK(params->find(k) != nullptr);
      const std::string* username = params->find("username");
      const std::string* score = params->find("score");
      const std::string* devicename = params->find("devicename");
      const std::string* resolution = params->find("resolution");
      if (username && score && devicename && resolution) {
        srv::ScoreEntry entry;
        entry.name = std::string(srv::trimSpace(*username));
        const auto check = srv::checkName(entry.name);
        // The server's first three checks are the game's, in the game's order.
        const auto game = game::scoreClient::checkName(entry.name);
        if (game == game::scoreClient::NameCheck::empty) FUZZ_CHECK(check == srv::NameCheck::empty);
        if (game == game::scoreClient::NameCheck::tooLong) FUZZ_CHECK(check == srv::NameCheck::tooLong);
        if (game == game::scoreClient::NameCheck::special) FUZZ_CHECK(check == srv::NameCheck::punctuation);
        const auto value = srv::parseScore(*score, config.maxScore);
        if (value) FUZZ_CHECK(*value >= 0 && *value <= config.maxScore);
        if (check == srv::NameCheck::ok && value && srv::isValidResolution(*resolution)) {
          entry.score = *value;
          entry.resolution = *resolution;
          entry.deviceName = srv::cleanDeviceName(*devicename, config.maxDeviceNameBytes);
          FUZZ_CHECK(entry.deviceName.size() <= config.maxDeviceNameBytes);
          FUZZ_CHECK(srv::isValidUtf8(entry.deviceName));
          entry.createdAt = clockSeconds++;
          FUZZ_CHECK(store->insert(entry));
        }
      }
    }
  }

  // A list reply of the best rows, as the list handlers write it, split as the game splits it.
  const auto rows = store->best(srv::boardSince(srv::Board::allTime, clockSeconds), 50);
  FUZZ_CHECK(rows.has_value());
  for (const auto& row : *rows) {
    const std::string body = srv::listField(row.name) + "#" + std::to_string(row.score) + "#" +
                             srv::utcDate(row.createdAt) + "#" + srv::listField(row.deviceName);
    const auto records = game::scoreClient::parseList(body);
    FUZZ_CHECK(records.size() == 1);
    FUZZ_CHECK(records[0].size() == 4);
    FUZZ_CHECK(records[0][1] == std::to_string(row.score));
  }
  if (store->count().value_or(0) > 5000) store = srv::ScoreStore::open(":memory:", nullptr);

  // The same bytes as the config file and as a command line.
  const auto j = nlohmann::json::parse(target, nullptr, false);
  if (!j.is_discarded()) {
    std::string error;
    const auto cfg = srv::configFromJson(j, &error);
    if (!cfg) FUZZ_CHECK(!error.empty());
  }
  std::vector<std::string> args;
  std::string arg;
  for (char c : target) {
    if (c == '\n' || c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += c;
    }
  }
  args.push_back(arg);
  std::string error;
  srv::parseCommandLine(args, &error);
  return 0;
}
