/*
 * GoogleTest fixture giving each test a fresh folder made by mkdtemp under the temporary folder.
 * TearDown first restores owner permissions, so a test that locks files down still has its folder
 * removed.
 */
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velorin::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "velorin-test-XXXXXX").string();
        // mkdtemp replaces XXXXXX inside pattern, which is then the path. A fatal failure here
        // skips the test body.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        // Errors are ignored so that a folder already gone does not fail the test.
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
        // Names are sorted so that comparisons do not depend on directory order.
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder_;
};

}  // namespace velorin::test
