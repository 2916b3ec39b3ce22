#include "label/label_font.h"

#include <atomic>
#include <utility>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/thread_slot.h"

namespace morvane::label {

namespace {

std::atomic<std::uint64_t> next_font_id{1};

// Faces of the fonts this thread has drawn with. Tests load several fonts;
// the program only ever one, so a short list is enough.
struct ThreadFaces {
  static constexpr std::size_t kKept = 4;
  std::vector<std::pair<std::uint64_t, std::unique_ptr<FontFace>>> faces;

  FontFace* find(std::uint64_t id) {
    for (auto& [font_id, face] : faces)
      if (font_id == id) return face.get();
    return nullptr;
  }
  FontFace& add(std::uint64_t id, FontFace face) {
    if (faces.size() >= kKept) faces.erase(faces.begin());
    faces.emplace_back(id, std::make_unique<FontFace>(std::move(face)));
    return *faces.back().second;
  }
};

}  // namespace

LabelFont::LabelFont(std::shared_ptr<const std::string> bytes, std::string path)
    : bytes_(std::move(bytes)), path_(std::move(path)), id_(next_font_id.fetch_add(1)) {}

std::optional<LabelFont> LabelFont::parse(std::string bytes, std::string path) {
  auto shared = std::make_shared<const std::string>(std::move(bytes));
  if (!FontFace::open(shared)) return std::nullopt;
  return LabelFont(std::move(shared), std::move(path));
}

FontFace& LabelFont::face() const {
  ThreadFaces& mine = platform::this_thread_object<ThreadFaces>();
  if (FontFace* face = mine.find(id_)) return *face;
  // The same bytes parsed once already; only a lack of memory (thrown) stops it.
  std::optional<FontFace> face = FontFace::open(bytes_);
  if (!face) throw std::bad_alloc();
  return mine.add(id_, std::move(*face));
}

std::string windows_folder() {
  const platform::EnvValue windir = platform::env_lookup("WINDIR");
  if (windir.state != platform::EnvState::value) return "C:\\Windows";
  return windir.value;
}

std::array<std::string, 3> label_font_paths() {
  const std::string folder = windows_folder();
  std::array<std::string, 3> paths;
  for (std::size_t i = 0; i < kLabelFontFiles.size(); ++i)
    paths[i] = folder + "\\Fonts\\" + std::string(kLabelFontFiles[i]);
  return paths;
}

FontOutcome load_label_font() {
  for (const std::string& path : label_font_paths()) {
    auto bytes = platform::read_file(path);
    if (!bytes) continue;
    if (auto font = LabelFont::parse(std::move(*bytes), path)) return std::move(*font);
  }
  return std::unexpected(std::string(kFontMissingError));
}

LabelFontCell::LabelFontCell(std::function<FontOutcome()> loader) : loader_(std::move(loader)) {}

void LabelFontCell::label_font_init() { outcome_ = std::make_unique<FontOutcome>(loader_()); }

std::expected<const LabelFont*, std::string> LabelFontCell::get() {
  std::call_once(once_, [this] { label_font_init(); });
  if (!*outcome_) return std::unexpected(outcome_->error());
  return &**outcome_;
}

std::expected<const LabelFont*, std::string> label_font() {
  // Never destroyed: detached threads (the print worker) may still draw while
  // the process exits.
  static LabelFontCell* const cell = new LabelFontCell();
  return cell->get();
}

}  // namespace morvane::label
