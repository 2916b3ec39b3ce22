// The label font: the first of three Windows font files that loads, loaded on
// first use and then kept, loaded or failed, for the life of the process.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "label/font_face.h"
#include "platform/lease_pool.h"

namespace morvane::label {

inline constexpr std::string_view kFontMissingError = "Не найден шрифт Arial для этикетки";
// Arial Bold first; Segoe UI Semibold and the regular Arial stand in for it.
inline constexpr std::array<std::string_view, 3> kLabelFontFiles = {"arialbd.ttf", "seguisb.ttf",
                                                                    "arial.ttf"};

// A parsed font file. Copies share the bytes and the faces. The font is
// read-only; every use of it gets a rasteriser face that nobody else uses at
// the time (a face must not be used by two threads at once), so threads never
// wait for each other's drawing.
class LabelFont {
 public:
  // Parses the bytes as a font; none when they are not one.
  static std::optional<LabelFont> parse(std::string bytes, std::string path);

  // The font file it came from.
  const std::string& path() const { return path_; }
  // A face of the font for one use, returned to the font's idle faces when
  // the lease ends.
  using FaceLease = platform::LeasePool<FontFace>::Lease;
  FaceLease face() const;

 private:
  LabelFont(std::shared_ptr<const std::string> bytes, std::string path);

  std::shared_ptr<const std::string> bytes_;
  std::string path_;
  std::shared_ptr<platform::LeasePool<FontFace>> faces_;
};

using FontOutcome = std::expected<LabelFont, std::string>;

// WINDIR as it stands (also empty), or "C:\Windows" when unset or not Unicode.
std::string windows_folder();
// The font files in the order they are tried.
std::array<std::string, 3> label_font_paths();
// Tries the files in order; the first that reads and parses is the font.
FontOutcome load_label_font();

// A cell that runs its loader once, on first access; threads that come while
// it runs wait for it. The outcome, font or error, never changes afterwards.
class LabelFontCell {
 public:
  explicit LabelFontCell(std::function<FontOutcome()> loader = load_label_font);
  // The font, or a copy of the stored error text.
  std::expected<const LabelFont*, std::string> get();

 private:
  void label_font_init();

  std::function<FontOutcome()> loader_;
  std::once_flag once_;
  std::unique_ptr<FontOutcome> outcome_;
};

// The process-wide label font; the first call loads it.
std::expected<const LabelFont*, std::string> label_font();

}  // namespace morvane::label
