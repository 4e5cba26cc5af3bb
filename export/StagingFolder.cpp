/*
 * Gives an export a private folder inside the destination, named from a fixed prefix plus random
 * characters. Files are written there and then renamed into the destination in a chosen order, and
 * the destructor removes whatever was not committed.
 */
#include "export/StagingFolder.h"

#include <stdlib.h>

#include <fstream>

namespace fs = std::filesystem;

StagingFolder::StagingFolder(const fs::path& destination) : destination_(destination) {
    std::string pattern = (destination / ".tr4export-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in pattern in place and creates the folder.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw ExportError("cannot write into " + destination.string());
    }
    path_ = pattern;
}

StagingFolder::~StagingFolder() {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw.
    fs::remove_all(path_, ignored);
}

std::vector<fs::path> StagingFolder::Commit(const std::vector<std::string>& names) const {
    std::vector<fs::path> placed;
    for (const std::string& name : names) {
        std::error_code error;
        // A failed rename throws, and files renamed before it stay in place.
        fs::rename(File(name), destination_ / name, error);
        if (error) {
            throw ExportError("cannot write " + (destination_ / name).string() + ": " + error.message());
        }
        placed.push_back(destination_ / name);
    }
    return placed;
}

void WriteBytes(const fs::path& file, std::span<const uint8_t> bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out.fail()) {
        throw ExportError("cannot write " + file.string());
    }
}
