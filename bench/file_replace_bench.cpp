// The whole-file write that replaces its file only with the complete new content (a new file
// beside it, written, flushed, renamed over it, the folder flushed), against the plain in-place
// write it took the place of (open with truncation, write), for 16 and 64 MiB, in a folder of the
// temporary folder's file system. The same replacement without its flush shows what the flush
// costs there. A 4 KiB replacement without its flush, in a folder of its own and in one of 10,000
// other files, shows what every write pays whatever its size (the new file and its lock, the
// rename and the folder's flush), and that the folder's size adds nothing to it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os_file.h"
#include "ratio_reporter.h"

namespace {

using namespace orvel;
namespace stdfs = std::filesystem;

constexpr std::int64_t kMiB = 1 << 20;

// One folder for the whole run, removed at its end.
class BenchFolder {
 public:
  BenchFolder() {
    std::string pattern = (stdfs::temp_directory_path() / "orvel-replace-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~BenchFolder() {
    std::error_code ignored;
    stdfs::remove_all(path, ignored);
  }
  stdfs::path path;
};

const stdfs::path& folder() {
  static const BenchFolder made;
  return made.path;
}

void fail(benchmark::State& state, const support::Error& error) {
  state.SkipWithError(error.message.c_str());
}

void BM_InPlaceWrite(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0) * kMiB), 7);
  const stdfs::path path = folder() / "in-place.bin";
  for (auto _ : state) {
    auto file = platform::OsFile::open(path, {.write = true, .truncate = true, .create = true});
    if (!file) return fail(state, file.error());
    if (auto written = file->write_all(bytes); !written) return fail(state, written.error());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

void replace(benchmark::State& state, bool flush) {
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(state.range(0) * kMiB), 7);
  const stdfs::path path = folder() / (flush ? "replaced.bin" : "replaced-unflushed.bin");
  for (auto _ : state) {
    auto write = platform::system_file_replacer().begin(path, {});
    if (!write) return fail(state, write.error());
    if (auto written = write.value()->write_all(bytes); !written)
      return fail(state, written.error());
    if (flush) {
      if (auto flushed = write.value()->flush(); !flushed) return fail(state, flushed.error());
    }
    if (auto committed = write.value()->commit(); !committed) return fail(state, committed.error());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0) * kMiB);
}

void BM_SafeReplace(benchmark::State& state) {
  replace(state, true);
}
void BM_SafeReplaceWithoutFlush(benchmark::State& state) {
  replace(state, false);
}

// A folder holding `others` empty files besides the one replaced, made once.
stdfs::path folder_with(std::int64_t others) {
  const stdfs::path path = folder() / ("small-" + std::to_string(others));
  if (stdfs::create_directory(path)) {
    for (std::int64_t i = 0; i < others; ++i) {
      std::ofstream(path / ("other-" + std::to_string(i))).close();
    }
  }
  return path;
}

void BM_SmallReplace(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(4096, 7);
  const stdfs::path path = folder_with(state.range(0)) / "small.bin";
  for (auto _ : state) {
    auto write = platform::system_file_replacer().begin(path, {});
    if (!write) return fail(state, write.error());
    if (auto written = write.value()->write_all(bytes); !written)
      return fail(state, written.error());
    if (auto committed = write.value()->commit(); !committed) return fail(state, committed.error());
  }
}

BENCHMARK(BM_InPlaceWrite)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeReplace)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SafeReplaceWithoutFlush)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_SmallReplace)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_ratios(
      argc, argv,
      {{"16 MiB, safe replace / in place", "BM_SafeReplace/16/real_time",
        "BM_InPlaceWrite/16/real_time"},
       {"64 MiB, safe replace / in place", "BM_SafeReplace/64/real_time",
        "BM_InPlaceWrite/64/real_time"},
       {"16 MiB, safe replace without its flush / in place",
        "BM_SafeReplaceWithoutFlush/16/real_time", "BM_InPlaceWrite/16/real_time"},
       {"64 MiB, safe replace without its flush / in place",
        "BM_SafeReplaceWithoutFlush/64/real_time", "BM_InPlaceWrite/64/real_time"}});
}
