// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
// Uploads with proof: a score and the game's run record, listed only once the game's own
// replay (`reefbite --verify`) gives the score.
//
// An accepted upload is written to the queue folder (fsynced, renamed into place) before it
// is answered, so kill -9 loses none: a restart verifies what it finds there. Workers take
// the queue one run at a time: runs that would enter a board first, then one address after
// another (a flood from a few addresses cannot hold back everyone else's), then oldest
// first. Each replay runs in a child process with limits on CPU time, memory, files and
// processes, with no network (a network namespace of its own; as root it also drops to
// nobody), in a scratch folder, within a time budget from the record's length.
//
// The folder (`runs_dir`):
//   queue/<n>.run      waiting: a JSON line of the upload, then the record (a run of the day's
//                      reef names its date in the line's "daily")
//   listed/<digest>.run  listed, by the digest of its inputs: a replay of the same play is a duplicate
//   scratch/           the replays' folders, emptied as each ends
//   unverified.log     score-only uploads kept while require_verified holds (JSON lines)

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/lib/config.h"
#include "server/lib/metrics.h"
#include "server/lib/score_store.h"

namespace reefbite::server {

struct RunSettings {
  std::string dir;       // the folder above; created when missing
  std::string verifier;  // the game's binary
  int workers = 2;
  std::size_t maxQueued = 1000;
  std::size_t maxRecordBytes = std::size_t{1} << 20;
  // The replay's budget: base plus so much per minute of play, capped.
  int budgetBaseMs = 5000;
  int budgetMsPerMinute = 1200;
  int budgetMaxMs = 120000;
  int memoryMb = 1024;
};

// The runs settings for a server of this config and store: nullopt when there is no folder
// for them (a store in memory and no runs_dir). An empty verifier: none was found.
std::optional<RunSettings> runSettingsFor(const ServerConfig& config, const std::string& db);

// The state a run of the record began from, as the replay read it.
struct RunStart {
  int level = 0;
  std::uint64_t seed = 0;
  std::int64_t lives = -1;
  std::int64_t totalscore = -1;
  double dx = 0, dy = 0;
};

// What a replay said.
struct RunVerdict {
  bool ok = false;               // consistent, and it gives the claimed score
  std::string reason;            // why not
  std::string digest;            // of the inputs, when the replay got that far
  std::int64_t score = -1;       // what the replay gave
  bool retry = false;            // the replay could not be run here at all: the run waits
  bool overBudget = false;       // stopped at its time budget
  std::vector<RunStart> starts;  // each run's, in order
};

// Why a verified record is not a run of the day's reef of `day` ("" when it is): every run
// in it plays the day's level with the day's seed from the level's start (3 lives, score 0)
// at the fixed scale factors.
std::string dailyFault(const RunVerdict& verdict, const std::string& day);

// The record's length in ticks as its header says, or nullopt when it is no run record.
std::optional<std::uint32_t> recordTicks(std::string_view record);

// Runs `reefbite --verify` on the record in a sandbox and reads its verdict. Blocks until it
// ends or its budget is spent (then it is killed).
// `cancel`, when given and set while the replay runs, stops it at once: the verdict is then a
// retry, so the run stays queued for the next start.
RunVerdict verifyRecord(const RunSettings& settings, const std::string& record, std::int64_t claimedScore,
                        const std::atomic<bool>* cancel = nullptr);

class RunQueue {
 public:
  // Lists a verified run once by the digest of its inputs: stores the entry (its id set;
  // fresh false when that digest was listed before, as row id) or returns false (store
  // failure: the run stays queued and is tried again).
  using Lister = std::function<bool(ScoreEntry& entry, const std::string& digest, bool& fresh)>;
  // Whether a score would enter one of the boards as they stand.
  using Ranker = std::function<bool(std::int64_t score)>;
  // Lists a verified run of the day's reef on the board of `day` (entry.id set to its run id).
  using DailyLister =
      std::function<bool(const std::string& day, ScoreEntry& entry, const std::string& digest, bool& fresh)>;

  RunQueue(RunSettings settings, Lister lister, Ranker ranker, Metrics* metrics = nullptr,
           DailyLister dailyLister = nullptr);
  ~RunQueue();
  RunQueue(const RunQueue&) = delete;
  RunQueue& operator=(const RunQueue&) = delete;

  // Makes the folders and reads the queue and the listed digests.
  bool open(std::string* error);
  void start();  // the workers
  void stop();   // lets each worker finish (or kill) its replay

  enum class Accepted { queued, duplicate, full, failed };
  // `day`: the date whose board a run of the day's reef is for ("" for the other boards).
  Accepted accept(const ScoreEntry& entry, const std::string& address, const std::string& record,
                  const std::string& day = {});
  // A score-only upload, kept but not listed.
  bool keepUnverified(const ScoreEntry& entry, const std::string& address);

  std::size_t queued() const;
  const RunSettings& settings() const { return settings_; }

  // Operator commands over the listed runs (the server need not run). Each returns the
  // number of runs it unlisted, or nullopt with a reason.
  static std::optional<int> removeListed(const RunSettings& settings, ScoreStore& store, std::int64_t id,
                                         std::string* error);
  // The record of the listed daily run `id` whose inputs have `digest` (from the store), or
  // nullopt when there is none.
  std::optional<std::string> listedDailyRecord(const std::string& digest, std::int64_t id) const;
  static std::optional<int> removeListedDaily(const RunSettings& settings, ScoreStore& store, std::int64_t id,
                                              std::string* error);
  static std::optional<int> reverifyListed(const RunSettings& settings, ScoreStore& store, std::string* error);

 private:
  struct Item {
    std::uint64_t seq = 0;
    std::string address;
    std::int64_t score = 0;
    std::string sha;
    bool daily = false;
    std::uint32_t ticks = 0;  // of play, as the record's header says
  };
  // Longer than this, a run is long (see pick): 15 minutes of play, a replay of some 6 s.
  static constexpr std::uint32_t kLongRunTicks = 30 * 60 * 15;
  void work();
  bool pick(Item& out);
  void finish(const Item& item);

  RunSettings settings_;
  Lister lister_;
  Ranker ranker_;
  Metrics* metrics_;
  DailyLister dailyLister_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::atomic<bool> cancel_{false};      // set with stopping_: replays under way end at once
  std::map<std::uint64_t, Item> items_;  // waiting, by arrival
  std::set<std::uint64_t> busy_;
  std::set<std::string> shas_;                        // of every record queued or listed, byte for byte
  std::set<std::string> digests_;                     // of every listed run's inputs
  std::map<std::string, std::uint64_t> servedAt_;     // per address: the turn it was last served
  std::map<std::string, std::uint32_t> refusedFrom_;  // per address: its runs refused so far
  void noteRefused(const std::string& address);
  std::uint64_t turn_ = 0, nextSeq_ = 1;
  std::vector<std::thread> workers_;
};

}  // namespace reefbite::server
