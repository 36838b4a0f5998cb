#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace orvel::platform {
namespace {

namespace fs = std::filesystem;

// An environment variable counts only when it holds an absolute path; a relative one (which
// would depend on the current directory) is treated as unset, as XDG base directories require.
std::optional<fs::path> absolute_variable(const char* name) {
  if (const char* value = std::getenv(name); value && *value == '/') return fs::path(value);
  return std::nullopt;
}

std::optional<fs::path> home() {
  if (auto env = absolute_variable("HOME")) return env;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/') {
    return fs::path(entry->pw_dir);
  }
  return std::nullopt;
}

std::optional<fs::path> xdg(const char* variable, const char* below_home) {
  if (auto env = absolute_variable(variable)) return env;
  auto base = home();
  if (!base) return std::nullopt;
  return *base / below_home;
}

std::optional<fs::path> data_home() {
  return xdg("XDG_DATA_HOME", ".local/share");
}

// One line of user-dirs.dirs: NAME="$HOME/rest" or NAME="/absolute". The value is read the way
// the shell would read it, a backslash taking the next character literally; any other form is
// ignored, as xdg-user-dirs itself ignores it.
std::optional<fs::path> user_dir_value(std::string_view line, std::string_view key,
                                       const fs::path& home_dir) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with(key) || line.substr(key.size()).substr(0, 2) != "=\"") return std::nullopt;
  line.remove_prefix(key.size() + 2);
  std::string value;
  bool closed = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      value += line[++i];
    } else if (line[i] == '"') {
      closed = true;
      break;
    } else {
      value += line[i];
    }
  }
  if (!closed) return std::nullopt;
  constexpr std::string_view kHome = "$HOME";
  if (value == kHome) return home_dir;
  if (value.starts_with("$HOME/")) return home_dir / value.substr(kHome.size() + 1);
  if (value.starts_with('/')) return fs::path(value);
  return std::nullopt;
}

// An XDG user directory: from $XDG_CONFIG_HOME/user-dirs.dirs when it names one, else the default
// name of xdg-user-dirs below the home folder (a directory is named whether it exists or not).
std::optional<fs::path> user_dir(std::string_view key, const char* default_name) {
  const auto home_dir = home();
  if (!home_dir) return std::nullopt;
  std::optional<fs::path> found;
  if (const auto config = xdg("XDG_CONFIG_HOME", ".config")) {
    std::ifstream file(*config / "user-dirs.dirs");
    for (std::string line; std::getline(file, line);) {
      if (auto value = user_dir_value(line, key, *home_dir)) found = std::move(value);  // last wins
    }
  }
  if (found) return found;
  return *home_dir / default_name;
}

std::optional<fs::path> executable_dir() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || !executable.is_absolute()) return std::nullopt;
  return executable.parent_path();
}

class XdgFolders final : public KnownFolders {
 public:
  std::optional<fs::path> folder(Folder folder) const override {
    switch (folder) {
      case Folder::audio:
        return user_dir("XDG_MUSIC_DIR", "Music");
      case Folder::cache:
        return xdg("XDG_CACHE_HOME", ".cache");
      case Folder::config:
        return xdg("XDG_CONFIG_HOME", ".config");
      case Folder::data:
      case Folder::local_data:
        return data_home();
      case Folder::desktop:
        return user_dir("XDG_DESKTOP_DIR", "Desktop");
      case Folder::documents:
        return user_dir("XDG_DOCUMENTS_DIR", "Documents");
      case Folder::downloads:
        return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
      case Folder::executables: {
        auto base = home();
        if (!base) return std::nullopt;
        return *base / ".local/bin";
      }
      case Folder::fonts: {
        auto base = data_home();
        if (!base) return std::nullopt;
        return *base / "fonts";
      }
      case Folder::home:
        return home();
      case Folder::pictures:
        return user_dir("XDG_PICTURES_DIR", "Pictures");
      case Folder::public_share:
        return user_dir("XDG_PUBLICSHARE_DIR", "Public");
      case Folder::runtime:
        return absolute_variable("XDG_RUNTIME_DIR");
      case Folder::temp:
        if (auto env = absolute_variable("TMPDIR")) return env;
        return fs::path("/tmp");
      case Folder::templates:
        return user_dir("XDG_TEMPLATES_DIR", "Templates");
      case Folder::videos:
        return user_dir("XDG_VIDEOS_DIR", "Videos");
      case Folder::executable_dir:
        return executable_dir();
    }
    return std::nullopt;
  }

  support::Result<fs::path> current_directory() const override {
    std::error_code error;
    fs::path current = fs::current_path(error);
    if (error) {
      return support::make_error(error.message() + " (os error " + std::to_string(error.value()) +
                                 ")");
    }
    return current;
  }
};

}  // namespace

const KnownFolders& system_known_folders() {
  static const XdgFolders folders;
  return folders;
}

}  // namespace orvel::platform
