// A drawing target that keeps every call, for checking what the painting draws.
#pragma once

#include <string>
#include <vector>

#include "platform/draw_target.h"

struct DrawCall {
  enum Kind { kFill, kLine, kPolyline, kText } kind;
  // fill: its top-left and bottom-right corners; line: start, end; polyline: its vertices;
  // text: its corner
  std::vector<CanvasPoint> points;
  std::string text;
  CanvasColour color = 0;
};

class RecordingTarget : public DrawTarget {
 public:
  void FillRectangle(int left, int top, int right, int bottom, CanvasColour color) override {
    calls.push_back({DrawCall::kFill, {{left, top}, {right, bottom}}, {}, color});
  }
  void Line(int x0, int y0, int x1, int y1) override {
    calls.push_back({DrawCall::kLine, {{x0, y0}, {x1, y1}}, {}, 0});
  }
  void Polyline(const CanvasPoint* points, int count) override {
    calls.push_back({DrawCall::kPolyline, std::vector<CanvasPoint>(points, points + count), {}, 0});
  }
  void Text(int x, int y, const char* gbk, int length, CanvasColour color) override {
    calls.push_back(
        {DrawCall::kText, {{x, y}}, std::string(gbk, static_cast<std::size_t>(length)), color});
  }

  std::vector<DrawCall> Of(DrawCall::Kind kind) const {
    std::vector<DrawCall> found;
    for (const DrawCall& call : calls) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }

  std::vector<DrawCall> calls;
};

inline bool operator==(const CanvasPoint& a, const CanvasPoint& b) {
  return a.x == b.x && a.y == b.y;
}
