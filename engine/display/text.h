// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// System-font text through SDL_ttf. The fill colour is the text colour.
#include <memory>
#include <string>

#include "engine/display/display_object.h"
#include "engine/display/group.h"
#include "engine/display/texture.h"

namespace engine {

class Text : public DisplayObject {
 public:
  // fontPath: a .ttf relative to the resource folder, absolute, or "" for the default sans.
  // Centred on (x, y) with the default anchors.
  static std::shared_ptr<Text> create(const std::shared_ptr<Group>& parent, const std::string& text, double x, double y,
                                      const std::string& fontPath = "", double size = 20);
  void setText(const std::string& s);
  const std::string& text() const { return text_; }
  void setFont(const std::string& fontPath, double size);
  double fontSize() const { return size_; }
  // Wrap at this width (0: one line). align: "left", "center", "right".
  void setWrap(double width, const std::string& align = "left");

  double width() const override;
  double height() const override;
  std::optional<std::string> textForDump() const override { return text_; }
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

  static std::string defaultFontPath();
  // Closes every font opened so far (and SDL_ttf); texts reopen what they need.
  static void closeFonts();

 protected:
  void measure() const;
  std::string text_, font_;
  double size_ = 20, wrap_ = 0;
  std::string align_ = "left";
  mutable bool dirty_ = true, measured_ = false;
  mutable double w_ = 0, h_ = 0, scale_ = 1;
  mutable std::shared_ptr<Texture> tex_;
};

}  // namespace engine
