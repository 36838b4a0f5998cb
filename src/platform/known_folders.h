#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace orvel::platform {

// The folders the base directories are made of. Each names a role, not a place: the platform says
// where it is. What each one is on Windows (the known folder asked with SHGetKnownFolderPath, no
// flags, no access token) and on Linux (XDG base and user directories, POSIX):
enum class Folder {
  audio,           // Windows FOLDERID_Music;          Linux XDG_MUSIC_DIR
  cache,           // Windows FOLDERID_LocalAppData;   Linux $XDG_CACHE_HOME, ~/.cache
  config,          // Windows FOLDERID_RoamingAppData; Linux $XDG_CONFIG_HOME, ~/.config
  data,            // Windows FOLDERID_RoamingAppData; Linux $XDG_DATA_HOME, ~/.local/share
  local_data,      // Windows FOLDERID_LocalAppData;   Linux $XDG_DATA_HOME, ~/.local/share
  desktop,         // Windows FOLDERID_Desktop;        Linux XDG_DESKTOP_DIR
  documents,       // Windows FOLDERID_Documents;      Linux XDG_DOCUMENTS_DIR
  downloads,       // Windows FOLDERID_Downloads;      Linux XDG_DOWNLOAD_DIR
  executables,     // Windows none;                    Linux ~/.local/bin
  fonts,           // Windows none;                    Linux $XDG_DATA_HOME/fonts
  home,            // Windows FOLDERID_Profile;        Linux $HOME, else the password database
  pictures,        // Windows FOLDERID_Pictures;       Linux XDG_PICTURES_DIR
  public_share,    // Windows FOLDERID_Public;         Linux XDG_PUBLICSHARE_DIR
  runtime,         // Windows none;                    Linux $XDG_RUNTIME_DIR, none when unset
  temp,            // Windows GetTempPath2W, else GetTempPathW; Linux $TMPDIR, else /tmp
  templates,       // Windows FOLDERID_Templates;      Linux XDG_TEMPLATES_DIR
  videos,          // Windows FOLDERID_Videos;         Linux XDG_VIDEOS_DIR
  executable_dir,  // the folder that holds the running executable
};

// The user's folders and the process's place as the operating system reports them. Every answer
// is asked afresh, so a changed environment or settings file counts at once. Nothing is created.
class KnownFolders {
 public:
  static constexpr std::string_view kServiceName = "known folders";
  virtual ~KnownFolders() = default;

  // The folder, as an absolute path in the system's own form. None when this platform has no such
  // folder or the system cannot say where it is.
  [[nodiscard]] virtual std::optional<std::filesystem::path> folder(Folder folder) const = 0;

  // The process's current directory, or the system's message when it cannot report it.
  [[nodiscard]] virtual support::Result<std::filesystem::path> current_directory() const = 0;

  // Where applications keep the user's local data (Windows: LocalAppData; Linux: $XDG_DATA_HOME,
  // by default ~/.local/share), in the system's own form. None when it cannot be resolved.
  [[nodiscard]] virtual std::optional<std::string> local_data() const {
    auto found = folder(Folder::local_data);
    if (!found) return std::nullopt;
    return found->string();
  }
};

// The operating system's folders.
[[nodiscard]] const KnownFolders& system_known_folders();

}  // namespace orvel::platform
