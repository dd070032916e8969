/*
 * Builds a throwaway set of certificates once per process by running the openssl command line in a
 * fresh temporary folder, and hands out the paths of the files it made. test_certificates holds a
 * function-local static Made, so the first call runs every openssl step and later calls return the
 * same paths. The folder is removed when that static is destroyed at exit. trust_test_ca points
 * OpenSSL's default trust file at the made CA, so it has to run before any TLS context loads its
 * default paths.
 */
#include "support/test_certificates.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace velorin::test {

// mkdtemp replaces the trailing XXXXXX in place, so after the call the pattern's own buffer holds
// the created folder's path; failure aborts, since no certificate can be made without the folder.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velorin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps the destructor from throwing when removal fails; a failed
    // removal is simply left behind.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Running each command inside the folder makes every relative file name land there; output is
// appended to openssl.log, and any nonzero exit aborts with a pointer to that log.
void run_openssl(const std::filesystem::path& folder, const std::string& arguments) {
    std::string command = "cd '" + folder.string() + "' && openssl " + arguments + " >>openssl.log 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "test certificates: failed: %s (see %s/openssl.log)\n", command.c_str(),
                     folder.c_str());
        std::abort();
    }
}

// Member order matters: folder is constructed before files and before the constructor body runs,
// so the directory exists for every command.
struct Made {
    TempFolder folder;
    TestCertificates files;

    Made() {
        const auto& dir = folder.path();
        // Every key is a P-256 EC key written without a passphrase (-nodes), so the TLS servers
        // can load it directly.
        const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run_openssl(dir, "req -x509 " + ec +
                             " -keyout ca.key -out ca.pem -days 2 -subj '/CN=Velorin Test CA'"
                             " -addext 'basicConstraints=critical,CA:TRUE'"
                             " -addext 'keyUsage=critical,keyCertSign,cRLSign'");
        // server.csr stays on disk because the expired certificate below is signed from the same
        // request, which is why expired reuses server.key.
        run_openssl(dir, "req " + ec + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'");
        std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n"
                                             "basicConstraints=CA:FALSE\n"
                                             "extendedKeyUsage=serverAuth\n";
        // -CAcreateserial makes a serial file on first use, and later signings by the same CA read
        // and advance it.
        run_openssl(dir,
                    "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                    " -out server.pem -days 2 -extfile server.ext");
        run_openssl(dir, "req " + ec + " -keyout wrong.key -out wrong.csr -subj '/CN=other.invalid'");
        std::ofstream(dir / "wrong.ext") << "subjectAltName=DNS:other.invalid\n"
                                            "basicConstraints=CA:FALSE\n"
                                            "extendedKeyUsage=serverAuth\n";
        run_openssl(dir,
                    "x509 -req -in wrong.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                    " -out wrong.pem -days 2 -extfile wrong.ext");
        // A negative validity ends a day before it begins (now): the check
        // finds it begun but expired.
        run_openssl(dir,
                    "x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial"
                    " -out expired.pem -days -1 -extfile server.ext");
        run_openssl(dir, "req -x509 " + ec +
                             " -keyout untrusted.key -out untrusted.pem -days 2 -subj '/CN=127.0.0.1'"
                             " -addext 'subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost'");
        files.ca = dir / "ca.pem";
        files.server = {dir / "server.pem", dir / "server.key"};
        files.untrusted = {dir / "untrusted.pem", dir / "untrusted.key"};
        files.wrong_name = {dir / "wrong.pem", dir / "wrong.key"};
        files.expired = {dir / "expired.pem", dir / "server.key"};
    }
};

}  // namespace

const TestCertificates& test_certificates() {
    // Made on the first call only; concurrent first calls wait for one construction, and any
    // failed step aborts instead of returning a half-built set.
    static Made made;
    return made.files;
}

void trust_test_ca() {
    // OpenSSL reads this when a context loads its default trust paths.
    ::setenv("SSL_CERT_FILE", test_certificates().ca.c_str(), 1);
}

}  // namespace velorin::test
