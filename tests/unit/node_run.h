#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

namespace orvel::node_js {

// Whether node, which runs the page scripts outside an engine, is installed.
inline bool available() {
  return std::system("command -v node >/dev/null 2>&1") == 0;
}

// Runs `harness` under node with the path of a file holding `input` as its one argument, and gives
// what it wrote on standard output and standard error.
inline std::string run(std::string_view harness, const nlohmann::json& input) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("orvel-node-" + std::to_string(::getpid()) + "-" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(&input)));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "harness.js") << harness;
  std::ofstream(dir / "input.json") << input.dump();
  const std::string command =
      "node " + (dir / "harness.js").string() + " " + (dir / "input.json").string() + " 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
      output.append(buffer.data(), n);
    ::pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return output;
}

}  // namespace orvel::node_js
