#include "label/measure_text.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "text/utf8.h"

namespace morvane::label {

namespace {

// Metrics of the distinct glyphs of one line at one size: a cell number
// repeats few glyphs, so each is loaded once per size instead of per character.
class SizeMetrics {
 public:
  explicit SizeMetrics(FontFace& face) : face_(face) {}

  const GlyphMetrics& of(std::uint32_t glyph) {
    for (const auto& [g, m] : known_)
      if (g == glyph) return m;
    known_.emplace_back(glyph, face_.metrics(glyph));
    return known_.back().second;
  }

 private:
  FontFace& face_;
  std::vector<std::pair<std::uint32_t, GlyphMetrics>> known_;
};

}  // namespace

InkBox measure_text(const LabelFont& font, std::string_view text, float size) {
  const auto lease = font.face();
  FontFace& face = *lease;
  if (!face.set_size(size)) return {};
  SizeMetrics metrics(face);
  float pen = 0;
  bool inked = false;
  float left = 0, right = 0, bottom = 0, top = 0;
  for (char32_t c : utf8_decode_lossy(text)) {
    const GlyphMetrics& m = metrics.of(face.glyph_index(c));
    if (m.width != 0) {
      const float l = pen + static_cast<float>(m.xmin);
      const float r = l + static_cast<float>(m.width);
      const auto b = static_cast<float>(m.ymin);
      const float t = b + static_cast<float>(m.height);
      left = inked ? std::min(left, l) : l;
      right = inked ? std::max(right, r) : r;
      bottom = inked ? std::min(bottom, b) : b;
      top = inked ? std::max(top, t) : t;
      inked = true;
    }
    pen += m.advance;
  }
  if (!inked) return {};
  return {left, right - left, top, top - bottom};
}

}  // namespace morvane::label
