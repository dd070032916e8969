/*
 * Starts and stops an inspircd process for tests and talks to it over loopback. launch picks four
 * free ports unless told to keep them and writes a config into a fresh temporary folder. It then
 * spawns the server with its output logged there and polls until every port accepts a connection,
 * with up to three tries. stop ends the process and drops the folder, and the destructor calls it.
 * IrcTestClient is a blocking line client that keeps unread bytes in received_, answers PINGs
 * while reading and registers until the 001 reply.
 */
#include "support/inspircd.hpp"

#include "support/ports.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace velorin::test {

namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected descriptor, or -1 when the connection is refused. Used both to probe
// readiness and by IrcTestClient.
int connect_loopback(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file that does not exist yet reads as an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

InspircdServer::~InspircdServer() { stop(); }

// Joins the server's log with its captured stdout and stderr, for failure messages and for
// spotting bind failures. It is empty when no folder exists.
std::string InspircdServer::log() const {
    if (!folder_) {
        return {};
    }
    return read_file(folder_->path() / "ircd.log") + read_file(folder_->path() / "stdout.log");
}

std::optional<std::string> InspircdServer::start() { return launch(false); }

// Once a start has chosen ports (plain_port_ non-zero), the same ports are bound again; before
// that, fresh ones are picked.
std::optional<std::string> InspircdServer::restart() { return launch(plain_port_ != 0); }

std::optional<std::string> InspircdServer::launch(bool keep_ports) {
    const TestCertificates& certs = test_certificates();
    std::string failure;
    // A port taken between choosing and binding costs one more try.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each try first stops any server and replaces the folder, so a failed try leaves no
        // process behind.
        stop();
        folder_ = std::make_unique<TempFolder>();
        const std::filesystem::path& dir = folder_->path();
        if (!keep_ports) {
            plain_port_ = unused_loopback_port();
            tls_port_ = unused_loopback_port();
            wss_port_ = unused_loopback_port();
            untrusted_tls_port_ = unused_loopback_port();
        }

        std::ofstream config(dir / "inspircd.conf");
        config << "<config format=\"xml\">\n"
               << "<server name=\"irc.velorin.test\" description=\"Velorin test server\" network=\"VelorinTest\">\n"
               << "<admin name=\"Test\" nick=\"test\" email=\"test@velorin.test\">\n"
               << "<pid file=\"" << (dir / "inspircd.pid").string() << "\">\n"
               << "<log method=\"file\" type=\"* -USERINPUT -USEROUTPUT\" level=\"default\" target=\""
               << (dir / "ircd.log").string() << "\">\n";
        // The WebSocket handshake needs the SHA-1 provider.
        for (const char* module : {"ssl_gnutls", "sha1", "websocket", "cap", "ircv3", "ircv3_servertime", "ircv3_ctctags",
                                   "ircv3_echomessage", "ircv3_msgid", "ircv3_batch", "namesx", "uhnames",
                                   "conn_waitpong"}) {
            config << "<module name=\"" << module << "\">\n";
        }
        config << "<sslprofile name=\"trusted\" provider=\"gnutls\" certfile=\"" << certs.server.certificate.string()
               << "\" keyfile=\"" << certs.server.key.string() << "\" dhfile=\"\">\n"
               << "<sslprofile name=\"untrusted\" provider=\"gnutls\" certfile=\""
               << certs.untrusted.certificate.string() << "\" keyfile=\"" << certs.untrusted.key.string()
               << "\" dhfile=\"\">\n"
               << "<bind address=\"127.0.0.1\" port=\"" << plain_port_ << "\" type=\"clients\">\n"
               << "<bind address=\"127.0.0.1\" port=\"" << tls_port_ << "\" type=\"clients\" sslprofile=\"trusted\">\n"
               << "<bind address=\"127.0.0.1\" port=\"" << wss_port_
               << "\" type=\"clients\" sslprofile=\"trusted\" hook=\"websocket\">\n"
               << "<bind address=\"127.0.0.1\" port=\"" << untrusted_tls_port_
               << "\" type=\"clients\" sslprofile=\"untrusted\">\n"
               << "<websocket defaultmode=\"text\">\n"
               << "<wsorigin allow=\"*\">\n"
               << "<connect allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"1000\" globalmax=\"1000\""
                  " maxchans=\"100\" fakelag=\"no\" commandrate=\"100000\" resolvehostnames=\"no\" useident=\"no\""
                  " recvq=\"65536\" softsendq=\"65536\" hardsendq=\"1048576\">\n"
               // A PING before registration that must be answered, as many networks send.
               << "<waitpong sendsnotice=\"no\" killonbadreply=\"yes\">\n"
               // One operator account, for the commands only operators may give.
               << "<class name=\"everything\" commands=\"*\" privs=\"*\" usermodes=\"*\" chanmodes=\"*\">\n"
               << "<type name=\"Tester\" classes=\"everything\">\n"
               << "<oper name=\"" << oper_name << "\" password=\"" << oper_password
               << "\" host=\"*@*\" type=\"Tester\">\n"
               << "<dns server=\"127.0.0.1\" timeout=\"1\">\n"
               << "<options syntaxhints=\"no\">\n";
        // Closing flushes the file before the server reads it.
        config.close();

        std::string config_argument = "--config=" + (dir / "inspircd.conf").string();
        std::string stdout_path = (dir / "stdout.log").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // stdin comes from /dev/null, stdout goes to stdout.log, and stderr is duplicated onto it,
        // so log() sees both.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // --nofork keeps pid_ as the server process itself, so waitpid and kill reach it.
        std::vector<std::string> arguments = {"inspircd", config_argument, "--nofork", "--runasroot"};
        std::vector<char*> argv;
        for (auto& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        // posix_spawnp searches PATH and returns an error number instead of setting errno, hence
        // strerror(spawned). A spawn failure returns at once, skipping the remaining tries.
        int spawned = posix_spawnp(&pid_, "inspircd", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            return "cannot start inspircd: " + std::string(std::strerror(spawned));
        }

        // Readiness is polled every 50 ms for up to 10 s. A try ends early when the server exits
        // or logs "failed to bind".
        auto deadline = Clock::now() + 10s;
        bool ready = false;
        while (Clock::now() < deadline) {
            int status = 0;
            // The server has exited: it is reaped and pid_ is cleared, so stop sends it no signal.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::string text = log();
            if (text.find("failed to bind") != std::string::npos) {
                break;
            }
            ready = true;
            // Ready only when all four listeners accept; each probe connection is closed at once.
            for (std::uint16_t port : {plain_port_, tls_port_, wss_port_, untrusted_tls_port_}) {
                int fd = connect_loopback(port);
                if (fd < 0) {
                    ready = false;
                    break;
                }
                ::close(fd);
            }
            if (ready) {
                return std::nullopt;
            }
            std::this_thread::sleep_for(50ms);
        }
        // The last try's log goes into the message returned after all tries fail.
        failure = "inspircd did not start:\n" + log();
    }
    stop();
    return failure;
}

void InspircdServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        // After SIGTERM, waits up to 5 s in 20 ms steps. Then it sends SIGKILL and a blocking
        // waitpid reaps the process.
        auto deadline = Clock::now() + 5s;
        int status = 0;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        pid_ = -1;
    }
    // The folder goes after the process, so the server has ended before its files are removed.
    folder_.reset();
}

// A failed connection leaves fd_ at -1; then send_line returns false and read_until returns
// nullopt.
IrcTestClient::IrcTestClient(std::uint16_t port) : fd_(connect_loopback(port)) {}

IrcTestClient::~IrcTestClient() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool IrcTestClient::send_line(std::string_view line) {
    if (fd_ < 0) {
        return false;
    }
    // Appends CR LF and loops because send may write only part of the buffer. MSG_NOSIGNAL makes a
    // closed peer an error return instead of SIGPIPE.
    std::string wire = std::string(line) + "\r\n";
    std::string_view rest = wire;
    while (!rest.empty()) {
        ssize_t sent = ::send(fd_, rest.data(), rest.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Returns the first complete line containing pattern, dropping the lines before it; later bytes
// stay in received_ for the next call. Example: received_ "A\r\nB 001 x\r\nC" with pattern " 001 "
// drops A, returns "B 001 x" and keeps "C".
std::optional<std::string> IrcTestClient::read_until(std::string_view pattern, std::chrono::milliseconds wait) {
    auto deadline = Clock::now() + wait;
    while (fd_ >= 0) {
        std::size_t end;
        while ((end = received_.find("\r\n")) != std::string::npos) {
            std::string line = received_.substr(0, end);
            received_.erase(0, end + 2);
            // Answers "PING x" with "PONG x" so the server keeps the connection while the test
            // waits. The PING line can still match pattern.
            if (line.rfind("PING ", 0) == 0) {
                send_line("PONG " + line.substr(5));
            }
            if (line.find(pattern) != std::string::npos) {
                return line;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd waiting{fd_, POLLIN, 0};
        // A timeout or interrupted poll loops back, and the deadline check then returns nullopt
        // once time is up.
        if (::poll(&waiting, 1, static_cast<int>(left.count())) != 1) {
            continue;
        }
        char chunk[4096];
        ssize_t received = ::recv(fd_, chunk, sizeof chunk, 0);
        // Zero means the server closed the connection, so no further line can arrive.
        if (received <= 0) {
            return std::nullopt;
        }
        received_.append(chunk, static_cast<std::size_t>(received));
    }
    return std::nullopt;
}

// Uses nick as both nickname and user name. The && chain stops at the first failed send, or
// reports false if 001 does not arrive in time.
bool IrcTestClient::register_as(std::string_view nick, std::chrono::milliseconds wait) {
    std::string name(nick);
    return send_line("NICK " + name) && send_line("USER " + name + " 0 * :" + name) &&
           read_until(" 001 ", wait).has_value();
}

}  // namespace velorin::test
