// Files written whole or not at all: a fresh folder beside their place, in
// which an export writes its files, then renames each into place, the main
// file last. Whatever is left in the folder is removed with it, so a failed
// or cancelled export leaves nothing half-written behind.
//
// Failures throw ExportError. Ownership: the object owns its folder. Threads:
// one folder is written by one thread; each thread makes its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "export/ExportError.h"

class StagingFolder {
public:
    // Makes the folder inside destination, which must exist.
    explicit StagingFolder(const std::filesystem::path& destination);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    std::filesystem::path File(const std::string& name) const { return path_ / name; }

    // Renames each file into the destination in the given order; returns
    // their places.
    std::vector<std::filesystem::path> Commit(const std::vector<std::string>& names) const;

private:
    std::filesystem::path destination_;
    std::filesystem::path path_;
};

// Writes the bytes as the whole file.
void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes);
