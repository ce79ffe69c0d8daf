// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/audio/mp3.hpp"

#include <lame/lame.h>

#include <cstdio>
#include <filesystem>

#include "assets/common/gen.hpp"

namespace audiogen {

// Encodes the samples in memory at a fixed bit rate, then writes the result beside its destination
// and renames it into place, so a run that breaks off while writing leaves the old file at path.
// The tag can be filled in only after the flush, once the totals are known. When right is given it
// must hold at least as many samples as left, because left alone sets the length.
bool writeMp3(const std::string& path, const std::vector<float>& left, const std::vector<float>* right, int kbps) {
  lame_global_flags* gf = lame_init();
  if (!gf) return false;
  lame_set_in_samplerate(gf, kRate);
  lame_set_out_samplerate(gf, kRate);
  lame_set_num_channels(gf, right ? 2 : 1);
  lame_set_mode(gf, right ? JOINT_STEREO : MONO);
  lame_set_brate(gf, kbps);
  lame_set_quality(gf, 2);
  lame_set_bWriteVbrTag(gf, 1);
  if (lame_init_params(gf) < 0) {
    lame_close(gf);
    return false;
  }
  std::vector<unsigned char> out;
  std::vector<unsigned char> buf(1 << 16);
  const std::size_t block = 4096;
  for (std::size_t i = 0; i < left.size(); i += block) {
    int n = static_cast<int>(std::min(block, left.size() - i));
    int got = lame_encode_buffer_ieee_float(gf, left.data() + i, right ? right->data() + i : left.data() + i, n,
                                            buf.data(), static_cast<int>(buf.size()));
    if (got < 0) {
      lame_close(gf);
      return false;
    }
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  // LAME holds samples back between calls, so without the flush the end of the sound would be
  // lost.
  int got = lame_encode_flush(gf, buf.data(), static_cast<int>(buf.size()));
  if (got > 0) out.insert(out.end(), buf.begin(), buf.begin() + got);
  // The first frame was kept free for the tag.
  std::size_t tagSize = lame_get_lametag_frame(gf, buf.data(), buf.size());
  if (tagSize > 0 && tagSize <= out.size()) std::copy(buf.begin(), buf.begin() + tagSize, out.begin());
  lame_close(gf);
  assetgen::makeParents(path);
  std::string tmp = path + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // fclose stands first in the test so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  std::error_code ec;
  if (ok) std::filesystem::rename(tmp, path, ec);
  return ok && !ec;
}

}  // namespace audiogen
