#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "platform/os_file.h"

namespace orvel::fakes {

// The system's whole-file writes with one step made to fail, as a full disk or a failing device
// would: the write once `bytes_before_failure` bytes have gone through, the flush, or the commit.
// The failing step never reaches the system; what happens to the write afterwards is the caller's.
class FailingFileReplacer final : public platform::FileReplacer {
 public:
  enum class Step { none, write, flush, commit };

  Step fail_at = Step::none;
  std::size_t bytes_before_failure = 0;
  std::string error = "No space left on device (os error 28)";

  support::Result<std::unique_ptr<platform::ReplacingWrite>> begin(
      const std::filesystem::path& path, const platform::ReplaceMode& mode) override {
    auto inner = platform::system_file_replacer().begin(path, mode);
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
    support::Status commit() override {
      if (plan_.fail_at == Step::commit) return support::make_error(plan_.error);
      return inner_->commit();
    }

   private:
    const FailingFileReplacer& plan_;
    std::unique_ptr<platform::ReplacingWrite> inner_;
    std::size_t written_ = 0;
  };
};

}  // namespace orvel::fakes
