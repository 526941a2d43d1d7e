#pragma once
// What every fuzz target shares: the entry point libFuzzer (or the replay
// runner) calls, and a private scratch folder for readers that take a path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace pictrove::fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut at `separator`, empty pieces kept.
inline std::vector<std::string> pieces(std::string_view input, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    auto end = input.find(separator, start);
    out.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// One folder for the whole run, removed at exit; inputs are written into it
// for the readers that open files themselves.
class Scratch {
 public:
  static Scratch& shared() {
    static Scratch scratch;
    return scratch;
  }
  const std::filesystem::path& folder() const { return folder_; }

  // `name` inside the folder holding exactly `bytes`.
  std::filesystem::path file(const std::string& name, std::string_view bytes) const {
    auto path = folder_ / name;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return path;
  }

  // Empties the folder between inputs.
  void clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }

  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pictrove-fuzz-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  std::filesystem::path folder_;
};

}  // namespace pictrove::fuzz
