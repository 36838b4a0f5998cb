#pragma once

// The file of a download, from the engine's first byte to its place in the user's folder.
#ifndef _WIN32

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvel::platform::posix {

// The name a download is offered under: the last part of the suggested name, without leading
// dots (no folders, nothing hidden), "download" when nothing is left; cut (keeping its extension,
// on a UTF-8 boundary) so that it and the additions a download makes to it (the engine's own
// ".wkdownload" while it writes, " (N)" for a free name) fit in one name.
[[nodiscard]] std::string plain_file_name(std::string_view suggested);

// Whether all of a finished download arrived, as far as what the engine reports can tell.
enum class Completeness {
  whole,    // the body's framing shows that all of it arrived
  cut,      // it shows that some of it is missing
  unknown,  // a cut could not be told from the end (no length the received bytes can be held to)
};

struct CommitResult {
  enum class Outcome {
    placed,            // at the chosen path
    placed_elsewhere,  // under a free name beside it; `reason` says why
    failed,            // nothing was saved; `reason` says why
  };
  Outcome outcome = Outcome::failed;
  std::filesystem::path path;  // where the file is now (placed, placed_elsewhere)
  std::string reason;          // for the user; empty for a clean placement
};

// Where the engine writes a download (a private folder the shell makes in the user's own cache,
// so that no other user can plant a link at any name it writes) and the move of the finished file
// to the user's choice. Move-only; the destructor removes whatever is left of the staging folder,
// the engine's own partial file included.
class DownloadFile {
 public:
  // A fresh 0700 folder in the user's cache folder, and the path in it for the engine to write.
  // None when no such folder can be made.
  [[nodiscard]] static std::optional<DownloadFile> stage(std::string_view name);
  // The same under `root` (made 0700 when missing) instead of the cache folder.
  [[nodiscard]] static std::optional<DownloadFile> stage_in(const std::filesystem::path& root,
                                                            std::string_view name);

  DownloadFile(DownloadFile&& other) noexcept;
  DownloadFile& operator=(DownloadFile&& other) noexcept;
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;
  ~DownloadFile();

  // The engine's destination; gone once committed.
  [[nodiscard]] const std::filesystem::path& temporary() const { return temporary_; }

  // Moves the finished download to `chosen`, through a private folder made beside it (so that no
  // other user of that folder can redirect a name it writes; copied there when the staging folder
  // is on another file system), then into place in one rename that never follows a link. An
  // existing file (a link counts as one, and is replaced, not written through) is replaced only
  // when `replace` (the user agreed) and the download is whole. A cut download is not saved. One
  // whose end cannot tell a cut is placed at a free name; where that name is taken and the user
  // agreed to replace, it goes to "name (N).ext" beside it and the file there is kept. Every
  // result leaves nothing of the download's own behind but the placed file; one call per file.
  [[nodiscard]] CommitResult commit(const std::filesystem::path& chosen, bool replace,
                                    Completeness completeness);

 private:
  DownloadFile(std::filesystem::path folder, std::filesystem::path temporary);
  void remove_staging() noexcept;

  std::filesystem::path folder_;     // the staging folder; empty once removed
  std::filesystem::path temporary_;  // in it
};

}  // namespace orvel::platform::posix

#endif  // _WIN32
