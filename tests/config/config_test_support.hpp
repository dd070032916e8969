/*
 * Shared gtest printers and the temporary-folder fixture for the config tests. Each PrintTo makes
 * gtest show a failed comparison as readable text. An AppConfig prints as the TOML it serializes
 * to, or as the serializer's error message when serialization fails.
 */
#pragma once

#include "config/error.hpp"
#include "config/records.hpp"
#include "config/toml_format.hpp"
#include "support/folder_test.hpp"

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

using TempFolder = test::FolderTest;

}  // namespace velorin::config::testing
