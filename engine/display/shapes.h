// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Vector shapes: the fill colour is the shape's colour.
#include <memory>
#include <vector>

#include "engine/display/display_object.h"
#include "engine/display/group.h"

namespace engine {

class Shape : public DisplayObject {
 public:
  void setStrokeColor(double r, double g, double b, double a = 1) { stroke_ = {r, g, b, a}; }
  const Color& strokeColor() const { return stroke_; }
  double strokeWidth = 0;

 protected:
  Color stroke_{1, 1, 1, 1};
};

// Centred on (x, y) with the default anchors.
class Rect : public Shape {
 public:
  static std::shared_ptr<Rect> create(const std::shared_ptr<Group>& parent, double x, double y, double w, double h,
                                      double cornerRadius = 0);
  double cornerRadius = 0;
  double width() const override { return w_; }
  double height() const override { return h_; }
  void setSize(double w, double h) override {
    w_ = w;
    h_ = h;
  }
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

 protected:
  double w_ = 0, h_ = 0;
};

class Circle : public Shape {
 public:
  static std::shared_ptr<Circle> create(const std::shared_ptr<Group>& parent, double x, double y, double radius);
  double radius = 0;
  double width() const override { return radius * 2; }
  double height() const override { return radius * 2; }
  void setSize(double w, double /*h*/) override { radius = w / 2; }
  bool hitLocal(double lx, double ly) const override;
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;
};

// A polyline. The object sits at the first point; points are kept relative to it.
class Line : public Shape {
 public:
  static std::shared_ptr<Line> create(const std::shared_ptr<Group>& parent,
                                      const std::vector<double>& points);  // x1, y1, x2, y2, ...
  void append(double px, double py);                                       // in the parent's coordinates, like create
  const std::vector<Point>& points() const { return pts_; }
  Bounds localBox() const override;
  double width() const override { return localBox().width(); }
  double height() const override { return localBox().height(); }
  void draw(Renderer& r, const Transform& world, const Color& tint, double alpha) override;

 protected:
  std::vector<Point> pts_;
};

}  // namespace engine
