// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libTextImage: a number or short text drawn with one picture per character, the picture
// chosen by the character's byte values: prefix "images/char_" and the digit 5 (byte 53)
// give "images/char_53.png". The top bar of a level shows lives, score and level with it.
#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.h"
#include "engine/display/image.h"

namespace game::libTextImage {

class TextImage : public engine::Group {
 public:
  TextImage() = default;

  // Replaces the pictures and places the group again at its anchor.
  void setTextImage(const std::string& text);
  void setTextImage(long long number) { setTextImage(std::to_string(number)); }
  void setTextImage(int number) { setTextImage(static_cast<long long>(number)); }
  // Width of the first picture as drawn, 0 when there is none.
  double getWidthElementFirst() const;
  // Width of the whole text as drawn, from the first picture's left edge to the last one's right.
  double totalWidth() const;

  std::vector<std::shared_ptr<engine::Image>> txt;  // the pictures, in order
  std::string prefix;
  double spacing = 0;
  double posX = 0, posY = 0;       // the anchor point
  double scaleX = 1, scaleY = 1;   // of every picture
  std::string alignment = "left";  // "left" or "center"
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// Builds the text in parent (null: the stage).
std::shared_ptr<TextImage> newTextImage(const std::shared_ptr<engine::Group>& parent, const std::string& text,
                                        const std::string& prefix, double spacing = 0, double anchorX = 0,
                                        double anchorY = 0, double scaleX = 1, double scaleY = 1,
                                        const std::string& alignment = "left");
std::shared_ptr<TextImage> newTextImage(const std::shared_ptr<engine::Group>& parent, long long number,
                                        const std::string& prefix, double spacing = 0, double anchorX = 0,
                                        double anchorY = 0, double scaleX = 1, double scaleY = 1,
                                        const std::string& alignment = "left");

}  // namespace game::libTextImage
