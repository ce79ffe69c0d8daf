// SPDX-License-Identifier: GPL-3.0-or-later
// Sound effects and music, encoded as MP3.
#include <iostream>

#include "assets/audio/mp3.hpp"
#include "assets/audio/music.hpp"
#include "assets/audio/sfx.hpp"
#include "assets/common/gen.hpp"

using namespace assetgen;

int main(int argc, char** argv) {
  return runJob(argc, argv, [](const Entry& e, const std::string& out) {
    std::string name = stem(e.path);
    if (e.job == "sfx") {
      auto s = audiogen::effect(name);
      if (s.empty()) return false;
      // Every effect peaks at the same level, just under full scale.
      audiogen::finish(s, 0.89);
      return audiogen::writeMp3(out, s, nullptr, 96);
    }
    audiogen::Stereo st;
    std::string error;
    if (!audiogen::renderTune(name, st, &error)) {
      std::cerr << name << ": " << error << "\n";
      return false;
    }
    // The browser's set (web/ beside the rest, used by the browser build only) is the same
    // tune at half the rate: it is what a page downloads, and the tunes play under the game.
    std::string web = out.substr(0, out.size() - e.path.size()) + "web/" + e.path;
    return audiogen::writeMp3(out, st.left, &st.right, 128) && audiogen::writeMp3(web, st.left, &st.right, 64);
  });
}
