#pragma once
// A fixture from tests/data: where PICTROVE_TEST_DATA says (CTest sets it),
// else in the source tree the test was built from, so a test run by hand
// finds it too. A missing fixture fails the test by name, never crashes it.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace pictrove {

inline std::filesystem::path testDataFolder() {
  const char* given = std::getenv("PICTROVE_TEST_DATA");
  return given != nullptr && *given != '\0' ? std::filesystem::path(given) : std::filesystem::path(PICTROVE_TEST_DATA_DIR);
}

inline std::filesystem::path testData(const std::filesystem::path& relative) {
  std::filesystem::path file = testDataFolder() / relative;
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    ADD_FAILURE() << "The test fixture " << file << " is missing (tests/data, or PICTROVE_TEST_DATA when set).";
  return file;
}

}  // namespace pictrove
