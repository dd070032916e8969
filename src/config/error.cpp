/*
 * Turns a ConfigError into the text shown to the user by visiting the variant with one lambda per
 * alternative. The validation kinds map to fixed sentences, while the file kinds put a short
 * prefix before the detail they carry. std::visit needs a lambda accepting every alternative, so a
 * kind added to ConfigError without one here does not compile.
 */
#include "config/error.hpp"

#include "util/overloaded.hpp"

namespace velorin::config {

std::string format_config_error(const ConfigError& error) {
    // Every lambda returns std::string, since std::visit requires one return type for all
    // alternatives; the fixed texts are wrapped so that they match the lambdas that build a string
    // from a detail.
    return std::visit(Overloaded{
                          [](const EmptyNetworkName&) { return std::string("network name cannot be empty"); },
                          [](const NoServers&) { return std::string("network must have at least one server"); },
                          [](const EmptyServerHost&) { return std::string("server host cannot be empty"); },
                          [](const ZeroServerPort&) { return std::string("server port cannot be zero"); },
                          [](const EmptyNickname&) { return std::string("nickname cannot be empty"); },
                          [](const EmptyUsername&) { return std::string("username cannot be empty"); },
                          [](const UnsupportedWssTls&) {
                              return std::string(
                                  "a wss server must verify certificates and cannot use a pinned fingerprint or "
                                  "client certificate");
                          },
                          [](const UnsendableNickname&) {
                              // The Unsendable kinds carry no data, so each text can name only the
                              // field, not the offending value.
                              return std::string("nickname cannot contain CR, LF or NUL");
                          },
                          [](const UnsendableAlternateNickname&) {
                              return std::string("alternate nickname cannot contain CR, LF or NUL");
                          },
                          [](const UnsendableUsername&) {
                              return std::string("username cannot contain CR, LF or NUL");
                          },
                          [](const UnsendableRealname&) {
                              return std::string("realname cannot contain CR, LF or NUL");
                          },
                          [](const UnsendablePassword&) {
                              return std::string("server password cannot contain CR, LF or NUL");
                          },
                          [](const UnsendableChannel&) {
                              return std::string("auto-join channel cannot contain CR, LF or NUL");
                          },
                          [](const UnsendableCapability&) {
                              return std::string("capability cannot contain CR, LF or NUL");
                          },
                          [](const Io& e) { return "io error: " + e.detail; },
                          [](const TomlRead& e) { return "toml read error: " + e.detail; },
                          [](const TomlWrite& e) { return "toml write error: " + e.detail; },
                          [](const ChangedFileUnloadable& e) {
                              // The detail is itself a formatted ConfigError, the one the changed
                              // file's load failed with, so a parse fault reads as this sentence
                              // followed by "toml read error: " and the parser's display.
                              return "the file was changed outside the program and no longer loads, so it was "
                                     "left as it is: " +
                                     e.detail;
                          },
                      },
                      error);
}

}  // namespace velorin::config
