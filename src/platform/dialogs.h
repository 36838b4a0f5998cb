#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/windowing.h"
#include "support/ascii.h"
#include "support/unique_function.h"

// Native dialogs: message boxes and the system's file choosers. Every member is called on the main
// thread and returns at once; the dialog stays open while the loop runs, and its completion runs
// later on the main thread, exactly once (possibly before the call returns, when the dialog cannot
// be shown at all). Nothing here waits for the user.
namespace orvel::platform {

enum class MessageKind { info, warning, error };

// The system's own buttons, shown with its own (translated) labels.
enum class CommonButton { ok, cancel, yes, no };

struct MessageButton {
  int id = 0;  // what the completion reports when the user presses this button
  std::optional<CommonButton> common;
  std::string label;  // when not a common button: shown exactly as written, no mnemonics
  friend bool operator==(const MessageButton&, const MessageButton&) = default;
};

struct MessageRequest {
  std::string title;  // the dialog's window title
  std::string message;
  MessageKind kind = MessageKind::info;
  std::vector<MessageButton> buttons;  // left to right; the first is the default
  friend bool operator==(const MessageRequest&, const MessageRequest&) = default;
};

// The id of the button that closed the dialog; none when it was closed another way (Escape, the
// close box, its owner going away) or could not be shown.
using MessageDone = support::UniqueFunction<void(std::optional<int>)>;

enum class PickMode { file, files, folder, folders, save };

// One choice of the file-type list. A name is shown when it matches one of the patterns the way
// Windows matches file types (see matches_file_type); folders are always shown.
struct FileType {
  std::string name;
  std::vector<std::string> patterns;  // "*.png"; none: the type shows no file
  friend bool operator==(const FileType&, const FileType&) = default;
};

struct FileRequest {
  PickMode mode = PickMode::file;
  std::optional<std::string> title;  // none: the dialog's usual caption
  // Where the dialog opens; skipped when it is not an existing folder.
  std::optional<std::filesystem::path> folder;
  // The proposed name: typed in for save, selected when it exists for the open modes.
  std::optional<std::string> file_name;
  std::vector<FileType> types;         // in order, the first in force; ignored for folder modes
  std::optional<bool> create_folders;  // none: the dialog's default
  friend bool operator==(const FileRequest&, const FileRequest&) = default;
};

// The picked paths in the order the dialog reports them; empty when nothing was picked (cancelled,
// closed, or the dialog could not be shown).
using FilesDone = support::UniqueFunction<void(std::vector<std::filesystem::path>)>;

// Closes one dialog that is still open as if the user cancelled it: its completion runs at once
// with nothing chosen. Does nothing once the dialog has closed; may be dropped unused. Main thread.
using CloseDialog = support::UniqueFunction<void()>;

class Dialogs {
 public:
  static constexpr std::string_view kServiceName = "dialogs";
  virtual ~Dialogs() = default;

  // Shows a message box, modal to `owner` when there is one.
  virtual CloseDialog show_message(const MessageRequest& request, NativeWindow* owner,
                                   MessageDone done) = 0;

  // Shows a file chooser for `request.mode`, modal to `owner` when there is one. Save asks
  // before it answers a file that exists already.
  virtual CloseDialog show_file_chooser(const FileRequest& request, NativeWindow* owner,
                                        FilesDone done) = 0;
};

// Whether the file name `name` matches a file-type pattern as Windows matches it: '*' stands for
// any run of characters, '?' for one character, everything else for itself with ASCII letters in
// either case; a pattern that ends with ".*" also takes a name without that extension, so that
// "*.*" takes every name, with a dot or without.
[[nodiscard]] inline bool matches_file_type(std::string_view name, std::string_view pattern) {
  // A character is one UTF-8 sequence: '?' must not take half of one.
  const auto next = [](std::string_view text, std::size_t at) {
    std::size_t end = at + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end;
  };
  const auto glob = [&](std::string_view p) {
    // Greedy matching with one backtrack point, linear in practice and never exponential.
    std::size_t n = 0, q = 0;
    std::optional<std::size_t> star_p, star_n;
    while (n < name.size()) {
      if (q < p.size() && p[q] == '*') {
        star_p = ++q;
        star_n = n;
      } else if (q < p.size() && p[q] == '?') {
        ++q;
        n = next(name, n);
      } else if (q < p.size() && support::ascii_lower(p[q]) == support::ascii_lower(name[n])) {
        ++q;
        ++n;
      } else if (star_p) {
        q = *star_p;
        n = *star_n = next(name, *star_n);
      } else {
        return false;
      }
    }
    while (q < p.size() && p[q] == '*') ++q;
    return q == p.size();
  };
  if (glob(pattern)) return true;
  return pattern.ends_with(".*") && glob(pattern.substr(0, pattern.size() - 2));
}

}  // namespace orvel::platform
