// The TrueType rasteriser behind the label font (FreeType): parse a font file,
// look glyphs up, give their metrics and their coverage bitmaps at a size.
// A face keeps mutable state (current size, glyph slot), so one face serves
// one thread at a time; LabelFont hands every use a face nobody else holds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace morvane::label {

// The whole-dot box of a glyph's coverage bitmap and its advance, at one size.
struct GlyphMetrics {
  int width = 0;      // bitmap columns
  int height = 0;     // bitmap rows
  int xmin = 0;       // left edge of the bitmap from the pen
  int ymin = 0;       // bottom edge of the bitmap from the baseline, y upward
  float advance = 0;  // unhinted, fractional
};

struct GlyphBitmap {
  GlyphMetrics metrics;
  std::vector<std::uint8_t> coverage;  // width x height, top row first, 0..255
};

class FontFace {
 public:
  // Parses the first face of the font file; none when the bytes are no font.
  // The face reads the bytes in place, so it shares their ownership.
  static std::optional<FontFace> open(std::shared_ptr<const std::string> bytes);

  FontFace(FontFace&&) noexcept;
  FontFace& operator=(FontFace&&) noexcept;
  ~FontFace();

  // Glyph index of a character; 0 when the font has none.
  std::uint32_t glyph_index(char32_t c);
  // Selects the em size in dots (quantised to 1/64 dot). False when the size
  // is not usable (not finite, not positive, or beyond the rasteriser).
  bool set_size(float size);
  // Metrics at the current size; zeros when the glyph cannot be loaded.
  GlyphMetrics metrics(std::uint32_t glyph);
  // Coverage bitmap at the current size; its box equals metrics()'s box.
  GlyphBitmap rasterise(std::uint32_t glyph);

 private:
  struct Handles;
  explicit FontFace(std::unique_ptr<Handles> handles);
  bool load(std::uint32_t glyph);
  GlyphMetrics slot_metrics() const;

  std::unique_ptr<Handles> handles_;
  std::unordered_map<char32_t, std::uint32_t> index_cache_;
};

}  // namespace morvane::label
