#pragma once
// The compression records, kept as one JSON array in "Compressions.json" in
// the application's data folder: written whole and atomically (mode 0600),
// read record by record so one bad record costs only itself, and a file that
// is no JSON array at all is moved aside before it reads as empty.
#include <filesystem>
#include <system_error>
#include <vector>

#include "CompressionEngine/Core/CompressionRecord.h"

namespace pictrove::engine::CompressionHistoryStore {

std::filesystem::path file(const std::filesystem::path& dataFolder);

std::vector<CompressionRecord> load(const std::filesystem::path& file);
std::error_code save(const std::filesystem::path& file, const std::vector<CompressionRecord>& records);
// Loads, appends the record and saves.
std::error_code append(const std::filesystem::path& file, const CompressionRecord& record);

}  // namespace pictrove::engine::CompressionHistoryStore
