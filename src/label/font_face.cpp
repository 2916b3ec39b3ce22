#include "label/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>
#include <new>

namespace morvane::label {

namespace {
// FreeType takes sizes in 26.6 fixed point; its scaler refuses ppem above 16 bits.
constexpr float kMaxSize = 16000.0f;
// No hinting keeps outlines and advances exactly proportional to the size,
// which the fitting of sizes relies on; embedded bitmaps would break that too.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
}  // namespace

struct FontFace::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  std::shared_ptr<const std::string> bytes;

  ~Handles() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

std::optional<FontFace> FontFace::open(std::shared_ptr<const std::string> bytes) {
  auto handles = std::make_unique<Handles>();
  handles->bytes = std::move(bytes);
  FT_Error err = FT_Init_FreeType(&handles->library);
  if (err == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (err) return std::nullopt;
  const auto* data = reinterpret_cast<const FT_Byte*>(handles->bytes->data());
  err = FT_New_Memory_Face(handles->library, data, static_cast<FT_Long>(handles->bytes->size()), 0,
                           &handles->face);
  if (err == FT_Err_Out_Of_Memory) throw std::bad_alloc();
  if (err || !FT_IS_SCALABLE(handles->face)) return std::nullopt;
  return FontFace(std::move(handles));
}

FontFace::FontFace(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
FontFace::FontFace(FontFace&&) noexcept = default;
FontFace& FontFace::operator=(FontFace&&) noexcept = default;
FontFace::~FontFace() = default;

std::uint32_t FontFace::glyph_index(char32_t c) {
  auto it = index_cache_.find(c);
  if (it != index_cache_.end()) return it->second;
  const std::uint32_t glyph = FT_Get_Char_Index(handles_->face, static_cast<FT_ULong>(c));
  index_cache_.emplace(c, glyph);
  return glyph;
}

bool FontFace::set_size(float size) {
  if (!(size > 0.0f) || !(size <= kMaxSize)) return false;
  const auto size_26_6 = static_cast<FT_F26Dot6>(std::lround(size * 64.0f));
  if (size_26_6 < 1) return false;
  // At 72 dpi one point is one dot, so the char size is the em size in dots.
  return FT_Set_Char_Size(handles_->face, 0, size_26_6, 72, 72) == 0;
}

bool FontFace::load(std::uint32_t glyph) {
  return FT_Load_Glyph(handles_->face, glyph, kLoadFlags) == 0 &&
         handles_->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE;
}

// FreeType presets the bitmap box of an outline glyph when it loads it, with
// the same rounding its renderer then uses, so measured and drawn boxes agree.
GlyphMetrics FontFace::slot_metrics() const {
  const FT_GlyphSlot slot = handles_->face->glyph;
  GlyphMetrics m;
  m.width = static_cast<int>(slot->bitmap.width);
  m.height = static_cast<int>(slot->bitmap.rows);
  m.xmin = slot->bitmap_left;
  m.ymin = slot->bitmap_top - m.height;
  m.advance = static_cast<float>(static_cast<double>(slot->linearHoriAdvance) / 65536.0);
  return m;
}

GlyphMetrics FontFace::metrics(std::uint32_t glyph) {
  if (!load(glyph)) return {};
  return slot_metrics();
}

GlyphBitmap FontFace::rasterise(std::uint32_t glyph) {
  GlyphBitmap out;
  if (!load(glyph)) return out;
  const GlyphMetrics preset = slot_metrics();
  const FT_GlyphSlot slot = handles_->face->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    out.metrics.advance = preset.advance;
    return out;
  }
  out.metrics = slot_metrics();
  const FT_Bitmap& bm = slot->bitmap;
  const auto w = static_cast<std::size_t>(bm.width);
  const auto h = static_cast<std::size_t>(bm.rows);
  out.coverage.resize(w * h);
  // The pitch may exceed the width and is negative for bottom-up bitmaps.
  for (std::size_t r = 0; r < h; ++r) {
    const std::ptrdiff_t row = bm.pitch >= 0 ? static_cast<std::ptrdiff_t>(r)
                                             : static_cast<std::ptrdiff_t>(h - 1 - r);
    const unsigned char* src = bm.buffer + row * std::abs(bm.pitch);
    if (w) std::memcpy(out.coverage.data() + r * w, src, w);
  }
  return out;
}

}  // namespace morvane::label
