#pragma once

#include <filesystem>

namespace velorin::test {

struct KeyPair {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// Made once per test process with the openssl command, in a temporary folder
// removed at exit. `server` is issued by `ca` for 127.0.0.1, ::1 and localhost;
// `untrusted` is self-signed for the same names; `wrong_name` is issued by `ca`
// for "other.invalid" only; `expired` is issued by `ca` for the same names as
// `server`, and its validity ended a day ago.
struct TestCertificates {
    std::filesystem::path ca;
    KeyPair server;
    KeyPair untrusted;
    KeyPair wrong_name;
    KeyPair expired;
};

// Aborts the test program when the certificates cannot be made.
[[nodiscard]] const TestCertificates& test_certificates();

// Makes OpenSSL in this test process trust the test CA instead of the system's
// roots; call it before the first connection.
void trust_test_ca();

// A fresh folder under the system's temporary folder, removed when destroyed.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace velorin::test
