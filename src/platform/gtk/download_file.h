#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::platform::gtk {

// The name a download is offered under: the last part of the name the response suggests, without
// leading dots (no folders, nothing hidden); "download" when nothing is left.
[[nodiscard]] std::string plain_file_name(std::string_view suggested);

// Where a download is written until it is complete: a file of our own, made fresh beside the file
// the user chose, so that the engine never writes to, or removes, a file that was there before.
// Removed with this object unless it was moved into place.
class DownloadFile {
 public:
  // Makes the temporary file beside `chosen`; `replace` says whether the user agreed to replace a
  // file of that name. None when the folder takes no new file.
  [[nodiscard]] static std::optional<DownloadFile> reserve(const std::filesystem::path& chosen,
                                                           bool replace);
  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&& other) noexcept;
  DownloadFile(const DownloadFile&) = delete;
  ~DownloadFile();

  [[nodiscard]] const std::filesystem::path& temporary() const { return temporary_; }
  [[nodiscard]] const std::filesystem::path& chosen() const { return chosen_; }

  // Moves the complete file into place in one step. A file at the chosen path is replaced only when
  // the user agreed to it; otherwise one that appeared meanwhile stays and the download is dropped.
  [[nodiscard]] bool commit();

 private:
  DownloadFile(std::filesystem::path chosen, std::filesystem::path temporary, bool replace);
  std::filesystem::path chosen_;
  std::filesystem::path temporary_;  // empty once moved into place or handed over
  bool replace_ = false;
};

}  // namespace orvel::platform::gtk
