/*
 * Finds the label font on disk and keeps the outcome for the whole process. label_font() asks one
 * static cell, whose first get() runs the loader: it builds the candidate paths, reads each file
 * and parses it until one succeeds. Drawing code then calls face() on the font, which parses the
 * kept bytes again whenever the pool needs a new face.
 */
#include "label/label_font.h"

#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"

namespace morvane::label {

LabelFont::LabelFont(std::shared_ptr<const std::string> bytes, std::string path)
    : bytes_(std::move(bytes)), path_(std::move(path)), faces_(std::make_shared<platform::LeasePool<FontFace>>()) {}

std::optional<LabelFont> LabelFont::parse(std::string bytes, std::string path) {
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  // This face only proves that the bytes parse; it is dropped here and does not enter the pool.
  if (!FontFace::open(shared)) return std::nullopt;
  return LabelFont(std::move(shared), std::move(path));
}

LabelFont::FaceLease LabelFont::face() const {
  return faces_->take([&] {
    // The same bytes parsed once already; only a lack of memory (thrown) stops it.
    std::optional<FontFace> face = FontFace::open(bytes_);
    if (!face) throw std::bad_alloc();
    return std::make_unique<FontFace>(std::move(*face));
  });
}

std::string windows_folder() {
  const platform::EnvValue windir = platform::env_lookup("WINDIR");
  if (windir.state != platform::EnvState::value) return "C:\\Windows";
  return windir.value;
}

std::array<std::string, 3> label_font_paths() {
  const std::string folder = windows_folder();
  std::array<std::string, 3> paths;
  // With WINDIR unset the first path is C:\Windows\Fonts\arialbd.ttf.
  for (std::size_t i = 0; i < kLabelFontFiles.size(); ++i)
    paths[i] = folder + "\\Fonts\\" + std::string(kLabelFontFiles[i]);
  return paths;
}

FontOutcome load_label_font() {
  for (const std::string& path : label_font_paths()) {
    auto bytes = platform::read_file(path);
    if (!bytes) continue;
    // A file that reads but does not parse falls through to the next path, just like an unreadable
    // one.
    if (auto font = LabelFont::parse(std::move(*bytes), path)) return std::move(*font);
  }
  return std::unexpected(std::string(kFontMissingError));
}

LabelFontCell::LabelFontCell(std::function<FontOutcome()> loader) : loader_(std::move(loader)) {}

void LabelFontCell::label_font_init() { outcome_ = std::make_unique<FontOutcome>(loader_()); }

std::expected<const LabelFont*, std::string> LabelFontCell::get() {
  // If the loader throws, the flag stays unset and the next call runs it again.
  std::call_once(once_, [this] { label_font_init(); });
  if (!*outcome_) return std::unexpected(outcome_->error());
  // The pointer leads into outcome_, so it lives as long as the cell.
  return &**outcome_;
}

std::expected<const LabelFont*, std::string> label_font() {
  // Never destroyed: detached threads (the print worker) may still draw while
  // the process exits.
  static LabelFontCell* const cell = new LabelFontCell();
  return cell->get();
}

}  // namespace morvane::label
