#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "config/toml_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace velorin::config {

// Failures print records as the file text they stand for.
inline void PrintTo(const AppConfig& config, std::ostream* os) {
    const auto text = serialize_app_config(config);
    *os << (text ? *text : "<unwritable: " + text.error().message + ">");
}

inline void PrintTo(const ConfigError& error, std::ostream* os) { *os << format_config_error(error); }

inline void PrintTo(const TomlReadError& error, std::ostream* os) { *os << format_toml_read_error(error); }

inline void PrintTo(const TextPosition& position, std::ostream* os) {
    *os << "line " << position.line << ", column " << position.column;
}

}  // namespace velorin::config

namespace velorin::config::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "config-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path file(const std::string& name) const { return folder_ / name; }

    static std::string read_bytes(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Everything in the folder, to see that no temporary file is left over.
    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder_;
};

}  // namespace velorin::config::testing
