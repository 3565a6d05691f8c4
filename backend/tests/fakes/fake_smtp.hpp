#pragma once
// A loopback SMTP server over implicit TLS for the mail tests: it serves one connection
// with a scripted dialogue, records what the client sent, and stops by itself.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zr::test {

// A certificate authority and a server certificate it signed, made afresh in dir.
struct TestPki {
    std::filesystem::path ca_file;    // the authority's certificate (PEM)
    std::filesystem::path cert_file;  // the server's certificate (PEM)
    std::filesystem::path key_file;   // the server's key (PEM)
};
TestPki make_test_pki(const std::filesystem::path& dir, const std::vector<std::string>& dns_names);

struct FakeSmtpScript {
    std::string greeting = "220 fake.test ESMTP ready\r\n";  // empty: say nothing, wait for the client to leave
    std::string ehlo = "250-fake.test greets you\r\n250-AUTH PLAIN LOGIN\r\n250-8BITMIME\r\n250 SMTPUTF8\r\n";
    std::string user = "submit@fake.test";
    std::string password = "s3cret pass";
    // Challenges of AUTH LOGIN, as the Base64 texts that follow "334 ".
    std::vector<std::string> login_challenges = {"VXNlcm5hbWU6", "UGFzc3dvcmQ6"};
    // Replies that replace the usual one, by verb: "AUTH" (the outcome), "MAIL", "RCPT",
    // "DATA", "END" (after the final dot), "QUIT".
    std::map<std::string, std::string> replies;
    // Ends the connection right after the reply to this verb ("GREETING" for the greeting).
    std::string hang_up_after;
    // How long the server waits for its one connection before it stops.
    std::chrono::milliseconds accept_within = std::chrono::seconds(15);
};

struct FakeSmtpCapture {
    bool connected = false;
    bool tls_established = false;
    std::vector<std::string> lines;  // every line the client sent outside the DATA content
    std::string data;                // DATA content as received (still dot-stuffed), up to the final dot line
};

class FakeSmtpServer {
public:
    FakeSmtpServer(const TestPki& pki, FakeSmtpScript script);
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Waits for the one session to end and answers what the client sent.
    FakeSmtpCapture wait();

private:
    struct State;
    std::unique_ptr<State> state_;
    std::uint16_t port_ = 0;
    std::thread thread_;
};

// The DATA content with the dot-stuffing undone.
std::string unstuff(const std::string& data);

}  // namespace zr::test
