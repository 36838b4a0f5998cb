#pragma once

#include "ipc/service_set.h"
#include "platform/os_file.h"

namespace orvel::sets::fs {

// Files and folders inside the file-system scope. Commands (sync ones run on the main thread,
// async ones on the worker pool):
// - exists (sync) {path, options?: {baseDir}}: whether the file's metadata can be read;
// - mkdir (sync) {path, options?: {mode, recursive, baseDir}};
// - open (sync) {path, options?: {read, write, append, truncate, create, createNew, mode,
//   customFlags, baseDir}}: the resource id of an open file;
// - read_dir (async) {path, options?}: [{name, isDirectory, isFile, isSymlink}];
// - read_file, read_text_file (async) {path, options?}: the file's bytes;
// - read_text_file_lines (sync) {path, options?: {encoding, baseDir}}: the resource id of a
//   line reader;
// - read_text_file_lines_next (async) {rid}: the next line's bytes and 0, or 1 at the end;
// - write (async) {rid, data}: one write to an open file, answering the count written;
// - write_file, write_text_file (async): the raw body written to the file named by the "path"
//   header, with the write options of the "options" header; the file is replaced through `files`
//   (which must outlive the set) only by its complete new content.
// Every path passes the file-system scope first ("forbidden path: {}"), which is empty until the
// user picks or drops something. The commands look up `FsScope`, `const path::BaseDirectories`
// and `const acl::AccessAuthority` among the services, and keep open files and line readers in
// the calling web view's resource table.
[[nodiscard]] ipc::ServiceSet fs_set(
    platform::FileReplacer& files = platform::system_file_replacer());

}  // namespace orvel::sets::fs
