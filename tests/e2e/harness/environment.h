#pragma once

#include <map>
#include <string>
#include <vector>

namespace orvel::e2e {

// The test process's own environment, by name.
[[nodiscard]] std::map<std::string, std::string> current_environment();

// An environment in the form posix_spawn takes it; lives as long as the block.
class EnvironmentBlock {
 public:
  explicit EnvironmentBlock(const std::map<std::string, std::string>& variables);
  EnvironmentBlock(const EnvironmentBlock&) = delete;
  EnvironmentBlock& operator=(const EnvironmentBlock&) = delete;
  [[nodiscard]] char* const* get() { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

}  // namespace orvel::e2e
