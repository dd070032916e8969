// Starts a local InspIRCd (TLS and WebSocket Secure, certificates from a CA
// made for this run), writes a configuration pointing at it in a fresh working
// folder, runs the client there and stops the server when the client closes.

#include "config/store.hpp"
#include "support/demo_config.hpp"
#include "support/inspircd.hpp"
#include "support/test_certificates.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path to velorinirc>\n", argv[0]);
        return 2;
    }
    const fs::path client = fs::absolute(argv[1]);

    // Said at once, rather than Qt's own advice to reinstall the application.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if ((!display || !*display) && (!wayland || !*wayland) && (!platform || !*platform)) {
        std::fprintf(stderr,
                     "demo: the client needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set: "
                     "run make demo in a desktop session (or under xvfb-run)\n");
        return 1;
    }

    velorin::test::InspircdServer server;
    if (auto failure = server.start()) {
        std::fprintf(stderr, "demo: the IRC server did not start: %s\n", failure->c_str());
        return 1;
    }
    velorin::test::TempFolder work;
    const auto config = velorin::test::demo_app_config(server.tls_port(), server.wss_port());
    if (auto written = velorin::config::write_config_file((work.path() / "velorinirc.toml").string(), config); !written) {
        std::fprintf(stderr, "demo: cannot write the configuration: %s\n",
                     velorin::config::format_config_error(written.error()).c_str());
        return 1;
    }
    const fs::path ca = velorin::test::test_certificates().ca;
    std::printf("demo: InspIRCd on 127.0.0.1, TLS port %u, WebSocket Secure port %u\n", server.tls_port(),
                server.wss_port());
    std::printf("demo: its certificate is issued by the CA in %s\n"
                "      (a second client that trusts that file can join too: see \"A second client\" in the README)\n",
                ca.c_str());
    std::printf("demo: client working folder %s; press Connect to join #demo\n", work.path().c_str());
    std::printf("demo: the server, the CA and the folder are thrown away when the window closes\n");
    std::fflush(stdout);

    // The client trusts the demo CA for this run only.
    ::setenv("SSL_CERT_FILE", ca.c_str(), 1);
    std::error_code ignored;
    const fs::path previous = fs::current_path(ignored);
    fs::current_path(work.path());
    std::string program = client.string();
    std::vector<char*> arguments = {program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, arguments.data(), environ);
    fs::current_path(previous, ignored);
    if (spawned != 0) {
        std::fprintf(stderr, "demo: cannot start %s\n", program.c_str());
        return 1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    server.stop();
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
