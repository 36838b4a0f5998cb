#pragma once

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/os_file.h"
#include "platform/posix/file_replacement.h"

namespace orvel::fakes {

// The system's whole-file writes with one step made to fail, as a full disk or a failing device
// would: the write once `bytes_before_failure` bytes have gone through, the flush, the commit, or
// the write in place after a refused rename. The failing step never reaches the system; what
// happens to the write afterwards is the caller's. Apart from that, `refuse_rename_with` (an error
// number) makes the system's own rename of the commit fail, and the system answers it as it would.
class FailingFileReplacer final : public platform::FileReplacer {
 public:
  enum class Step { none, write, flush, commit, write_in_place };

  Step fail_at = Step::none;
  std::size_t bytes_before_failure = 0;
  std::string error = "No space left on device (os error 28)";
  int refuse_rename_with = 0;

  FailingFileReplacer() = default;
  FailingFileReplacer(const FailingFileReplacer&) = delete;
  FailingFileReplacer& operator=(const FailingFileReplacer&) = delete;

  support::Result<std::unique_ptr<platform::ReplacingWrite>> begin(
      const std::filesystem::path& path, const platform::ReplaceMode& mode) override {
    auto inner = system_->begin(path, mode);
    if (!inner) return std::move(inner).error();
    return std::unique_ptr<platform::ReplacingWrite>(
        std::make_unique<Write>(*this, std::move(inner).value()));
  }

 private:
  class Write final : public platform::ReplacingWrite {
   public:
    Write(const FailingFileReplacer& plan, std::unique_ptr<platform::ReplacingWrite> inner)
        : plan_(plan), inner_(std::move(inner)) {}

    support::Result<std::size_t> write_some(std::span<const std::uint8_t> bytes) override {
      if (plan_.fail_at != Step::write) return inner_->write_some(bytes);
      const std::size_t left =
          plan_.bytes_before_failure - std::min(written_, plan_.bytes_before_failure);
      if (left == 0) return support::make_error(plan_.error);
      auto count = inner_->write_some(bytes.first(std::min(left, bytes.size())));
      if (count) written_ += count.value();
      return count;
    }
    support::Status flush() override {
      if (plan_.fail_at == Step::flush) return support::make_error(plan_.error);
      return inner_->flush();
    }
    support::Result<platform::Commit> commit() override {
      if (plan_.fail_at == Step::commit) return support::make_error(plan_.error);
      return inner_->commit();
    }
    support::Status write_in_place(std::span<const std::uint8_t> bytes) override {
      if (plan_.fail_at == Step::write_in_place) return support::make_error(plan_.error);
      return inner_->write_in_place(bytes);
    }

   private:
    const FailingFileReplacer& plan_;
    std::unique_ptr<platform::ReplacingWrite> inner_;
    std::size_t written_ = 0;
  };

  std::unique_ptr<platform::FileReplacer> system_ = platform::posix::file_replacer_renaming_with(
      [this](int folder, const char* from, const char* to) {
        if (refuse_rename_with != 0) return refuse_rename_with;
        return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
      });
};

}  // namespace orvel::fakes
