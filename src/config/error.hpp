#pragma once

#include <string>
#include <variant>

namespace velorin::config {

// Validation kinds carry nothing, not even which server failed.
struct EmptyNetworkName { bool operator==(const EmptyNetworkName&) const = default; };
struct NoServers { bool operator==(const NoServers&) const = default; };
struct EmptyServerHost { bool operator==(const EmptyServerHost&) const = default; };
struct ZeroServerPort { bool operator==(const ZeroServerPort&) const = default; };
struct EmptyNickname { bool operator==(const EmptyNickname&) const = default; };
struct EmptyUsername { bool operator==(const EmptyUsername&) const = default; };
// A WebSocket Secure server with TLS settings that transport cannot honour.
struct UnsupportedWssTls { bool operator==(const UnsupportedWssTls&) const = default; };
// A text that goes to the server holding CR, LF or NUL, which would end its
// line there (a "\r\n" escape in the file is read as the real characters).
struct UnsendableNickname { bool operator==(const UnsendableNickname&) const = default; };
struct UnsendableAlternateNickname { bool operator==(const UnsendableAlternateNickname&) const = default; };
struct UnsendableUsername { bool operator==(const UnsendableUsername&) const = default; };
struct UnsendableRealname { bool operator==(const UnsendableRealname&) const = default; };
struct UnsendablePassword { bool operator==(const UnsendablePassword&) const = default; };
struct UnsendableChannel { bool operator==(const UnsendableChannel&) const = default; };
struct UnsendableCapability { bool operator==(const UnsendableCapability&) const = default; };

// File kinds carry the display text of the underlying error.
struct Io {
    std::string detail;
    bool operator==(const Io&) const = default;
};
struct TomlRead {
    std::string detail;
    bool operator==(const TomlRead&) const = default;
};
struct TomlWrite {
    std::string detail;
    bool operator==(const TomlWrite&) const = default;
};
// The file was changed by someone else since it was last read or written, and
// what it holds now does not load; the detail is that load's display text.
struct ChangedFileUnloadable {
    std::string detail;
    bool operator==(const ChangedFileUnloadable&) const = default;
};

using ConfigError =
    std::variant<EmptyNetworkName, NoServers, EmptyServerHost, ZeroServerPort, EmptyNickname, EmptyUsername,
                 UnsupportedWssTls, UnsendableNickname, UnsendableAlternateNickname, UnsendableUsername,
                 UnsendableRealname, UnsendablePassword, UnsendableChannel, UnsendableCapability, Io, TomlRead,
                 TomlWrite, ChangedFileUnloadable>;

// The fixed English text shown for the error in every interface language.
[[nodiscard]] std::string format_config_error(const ConfigError& error);

}  // namespace velorin::config
