#pragma once

#include <string>

#include "platform/os_file.h"
#include "sets/fs/line_reader.h"
#include "support/mutex.h"

// The objects the fs commands enter in the calling web view's resource table. Each has its own
// lock, held for one write or one line, so calls on one resource take turns and calls on
// different resources run side by side.
namespace orvel::sets::fs {

// From open; written by write; closed by the resources set's close.
struct OpenFileResource {
  explicit OpenFileResource(platform::OsFile opened) : file(std::move(opened)) {}
  support::Mutex mutex;
  platform::OsFile file ORVEL_GUARDED_BY(mutex);
};

// From read_text_file_lines; read by read_text_file_lines_next, which also takes it out of the
// table at the end of the file.
struct LineReaderResource {
  LineReaderResource(LineReader line_reader, std::string shown_path)
      : reader(std::move(line_reader)), shown(std::move(shown_path)) {}
  support::Mutex mutex;
  LineReader reader ORVEL_GUARDED_BY(mutex);
  std::string shown;  // the path as failures name it
};

}  // namespace orvel::sets::fs
