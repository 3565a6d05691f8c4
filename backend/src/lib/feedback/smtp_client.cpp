/*
 * Submits one message over SMTP on a connection that is TLS from its first byte, using OpenSSL.
 * smtp_submit runs a Session, which connects, holds the dialogue (greeting, EHLO, AUTH, MAIL,
 * RCPT, DATA) and then sends QUIT if the stream still works. Each step returns a Step, and the
 * first failure ends the sequence and becomes the reported error. Replies are cut out of a buffer
 * that lasts as long as the session, so the reads must follow the order of the commands. OpenSSL's
 * error queue is emptied before and after, so that its texts belong to this session.
 */
#include "lib/feedback/smtp_client.hpp"

#include <memory>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"
#include "lib/feedback/address.hpp"
#include "lib/feedback/tls_transport.hpp"

namespace zr::mail {

namespace {

// Limits on what the server may make us buffer: one line without its line end, then a whole reply
// with 2 counted for each line end.
constexpr std::size_t kMaxReplyLine = 1000;
constexpr std::size_t kMaxReply = 100000;
constexpr int kMaxChallenges = 10;

// The whole string when there is no space, and empty when it starts with one.
std::string first_word(std::string_view s) {
    std::size_t end = s.find(' ');
    return std::string(s.substr(0, end));
}

// Letters, digits, hyphens and underscores in dot-separated labels of 1 to 63 characters.
bool is_dns_name(std::string_view host) {
    // One closing dot, the mark of a fully qualified name, is allowed and not counted.
    if (!host.empty() && host.back() == '.') host.remove_suffix(1);
    if (host.empty() || host.size() > 253) return false;
    std::size_t label = 0;
    // Runs one step past the end, so the last label is checked as if a dot followed it.
    for (std::size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            // The empty label is tested first; this keeps host[i - 1] from being read at i = 0. A
            // label may not begin or end with a hyphen.
            if (label == 0 || label > 63 || host[i - 1] == '-' || host[i - label] == '-') return false;
            label = 0;
            continue;
        }
        char c = host[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
        ++label;
    }
    return true;
}

bool is_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The TLS layer's reason for its latest failure.
std::string tls_error_text() {
    // Takes the newest entry and then drops the whole queue, so a later failure cannot report this
    // one again.
    const char* reason = ERR_reason_error_string(ERR_peek_last_error());
    std::string text = reason != nullptr ? reason : "TLS failure";
    ERR_clear_error();
    return text;
}

// The kind and detail of one failure; usable says whether the dialogue may still send QUIT.
struct Failure {
    std::string message;
    bool usable = true;
};

// The outcome of one step of the dialogue.
using Step = Result<void, Failure>;

// Gives "kind: detail", or the kind alone when there is no detail.
Failure failure(std::string_view kind, std::string_view detail, bool usable = true) {
    std::string m(kind);
    if (!detail.empty()) {
        m += ": ";
        m += detail;
    }
    return Failure{std::move(m), usable};
}

struct Reply {
    int code = 0;
    std::vector<std::string> lines;  // the text after the code of each line

    // 3xx counts as success because DATA is answered with 354, which asks for the message.
    bool positive() const { return code / 100 == 2 || code / 100 == 3; }
    std::string joined() const {
        std::string s;
        for (const auto& l : lines) s += l;
        return s;
    }
};

// One connection for one message. It keeps a reference to the request, which must outlive it, and
// the destructor closes the connection on every path out of run.
class Session {
public:
    explicit Session(const SmtpRequest& r) : r_(r) { transport_.timeout = r.timeout; }
    ~Session() { close(); }

    Step run() {
        // No QUIT after a failed connect, as there is no dialogue to end.
        if (auto step = connect(); !step) return step;
        Step outcome = dialogue();
        // After a network failure the stream is broken (or would make us wait again).
        if (outcome || outcome.failure().usable) quit();
        return outcome;
    }

private:
    Step connect() {
        const bool ip = is_ip_address(r_.host);
        if (!ip && !is_dns_name(r_.host)) return failure("Connection error", "domain isn't a valid DNS name");
        // Freed when connect returns; the SSL object holds its own reference to the context.
        std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
        if (!ctx) return failure("Connection error", tls_error_text());
        SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
        // The handshake fails unless the server's certificate leads to one of the roots loaded
        // below.
        SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
        // A server that drops the connection without a TLS close notice then counts as having
        // closed it, and read_line reports an incomplete response.
        SSL_CTX_set_options(ctx.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
        // A given file is used in place of the system's roots, not in addition to them.
        const int roots = r_.ca_file.empty() ? SSL_CTX_set_default_verify_paths(ctx.get())
                                             : SSL_CTX_load_verify_locations(ctx.get(), r_.ca_file.c_str(), nullptr);
        if (roots != 1) return failure("Connection error", tls_error_text());
        ssl_ = SSL_new(ctx.get());
        if (ssl_ == nullptr) return failure("Connection error", tls_error_text());
        // Ties the certificate to this host; without it a valid certificate for any other host
        // would pass. A DNS name is also sent to the server in the handshake, which TLS does not
        // allow for an IP address. This has to be set before SSL_connect.
        const int named = ip ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), r_.host.c_str())
                             : (SSL_set_tlsext_host_name(ssl_, r_.host.c_str()) == 1 ? SSL_set1_host(ssl_, r_.host.c_str()) : 0);
        if (named != 1) return failure("Connection error", tls_error_text());

        auto tcp = platform::TcpStream::connect(r_.host, r_.port, r_.timeout);
        if (!tcp) return failure("Connection error", tcp.error());
        transport_.tcp = std::move(*tcp);

        BIO* bio = new_transport_bio(transport_);
        if (bio == nullptr) return failure("Connection error", tls_error_text());
        // One BIO serves both directions. The SSL object owns it from here on, and SSL_free
        // releases it.
        SSL_set_bio(ssl_, bio, bio);
        if (SSL_connect(ssl_) != 1) return network_failure();
        // Set only after the handshake, so that close does not try to shut down a TLS session that
        // never began.
        tls_up_ = true;
        return {};
    }

    Step dialogue() {
        Reply reply;
        // The server speaks first; its greeting must be read before EHLO is sent.
        if (auto step = expect(reply); !step) return step;

        if (auto step = send_line("EHLO " + r_.ehlo_name); !step) return step;
        if (auto step = expect(reply); !step) return step;
        if (reply.lines.empty() || first_word(reply.lines[0]).empty())
            return failure("response error", "Could not read server name");
        bool plain = false, login = false, eight_bit = false, utf8 = false;
        for (std::size_t i = 1; i < reply.lines.size(); ++i) {
            std::string line = ascii_lower(reply.lines[i]);
            std::string keyword = first_word(line);
            if (keyword == "8bitmime") eight_bit = true;
            if (keyword == "smtputf8") utf8 = true;
            if (keyword != "auth") continue;
            // Splits the list after the keyword: " plain login" sets both flags, and unknown
            // mechanisms are passed over.
            std::string_view rest = std::string_view(line).substr(keyword.size());
            while (!rest.empty()) {
                while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
                std::string mech = first_word(rest);
                rest.remove_prefix(mech.size());
                if (mech == "plain") plain = true;
                if (mech == "login") login = true;
            }
        }

        if (auto step = authenticate(plain, login); !step) return step;

        std::string mail = "MAIL FROM:<" + r_.mail_from + ">";
        // The extension is asked for only when an address needs it, so a server without it still
        // takes plain ASCII addresses.
        if (!is_ascii(r_.mail_from) || !is_ascii(r_.rcpt_to)) {
            if (!utf8)
                return failure("internal client error",
                               "Envelope contains non-ascii chars but server does not support SMTPUTF8");
            mail += " SMTPUTF8";
        }
        // Looks at headers and bodies together, so a single non-ASCII address in a header is
        // enough to need the extension.
        if (!is_ascii(r_.message)) {
            if (!eight_bit)
                return failure("internal client error",
                               "Message contains non-ascii chars but server does not support 8BITMIME");
            mail += " BODY=8BITMIME";
        }
        if (auto step = command(mail); !step) return step;
        if (auto step = command("RCPT TO:<" + r_.rcpt_to + ">"); !step) return step;
        if (auto step = command("DATA"); !step) return step;
        // The reply to DATA only invites the message. The one read after its last line says
        // whether the server has accepted it.
        if (auto step = send_data(); !step) return step;
        return expect(reply);
    }

    // Prefers PLAIN, which sends the credentials in the first line, and uses LOGIN only when PLAIN
    // is not offered. Any reply other than 334 ends the exchange, and refusal turns a positive one
    // such as 235 into success.
    Step authenticate(bool plain, bool login) {
        std::string first;
        std::string plain_response;
        if (plain) {
            // An empty identity, the user and the password, separated by NULs: user "a" with
            // password "b" gives AGEAYg==. The NULs are built as strings because a literal would
            // end at them.
            plain_response = base64_encode(std::string(1, '\0') + r_.user + std::string(1, '\0') + r_.password);
            first = "AUTH PLAIN " + plain_response;
        } else if (login) {
            first = "AUTH LOGIN";
        } else {
            return failure("internal client error", "No compatible authentication mechanism was found");
        }
        if (auto step = send_line(first); !step) return step;
        for (int answered = 0;; ++answered) {
            Reply reply;
            if (auto step = read_reply(reply); !step) return step;
            if (reply.code != 334) return refusal(reply);
            // Ten challenges are answered and the eleventh fails, so a server that keeps asking
            // cannot hold us here for ever.
            if (answered == kMaxChallenges) return failure("internal client error", "Unexpected number of challenges");
            std::string answer;
            if (plain) {
                // A 334 here means the server did not take the response from the first line, so
                // the same one is sent again.
                answer = plain_response;
            } else {
                auto challenge = base64_decode(reply.lines.empty() ? "" : first_word(reply.lines[0]));
                // A challenge that is not valid base64 becomes a text matching neither prompt, so
                // it ends as unrecognized.
                std::string c = ascii_lower(challenge.value_or("\x01"));
                // The explicit length of 10 keeps the closing NUL in the comparison, for servers
                // that send it as part of the prompt.
                if (c == "user name" || c == std::string("user name\0", 10) || c == "username" || c == "username:") {
                    answer = base64_encode(r_.user);
                } else if (c == "password" || c == std::string("password\0", 9) || c == "password:") {
                    answer = base64_encode(r_.password);
                } else {
                    return failure("internal client error", "Unrecognized challenge");
                }
            }
            if (auto step = send_line(answer); !step) return step;
        }
    }

    // The message with dot-stuffing, then the end-of-data line.
    Step send_data() {
        std::string_view m = r_.message;
        std::string chunk;
        chunk.reserve(kChunk + 64);
        // True at the start, so a dot opening the message is doubled as well. It is kept across
        // chunks, since a line may begin exactly where a new chunk does. ".a" goes out as "..a",
        // and the server removes the added dot.
        bool line_start = true;
        for (char c : m) {
            if (line_start && c == '.') chunk += '.';
            chunk += c;
            line_start = c == '\n';
            if (chunk.size() >= kChunk) {
                if (auto step = write(chunk); !step) return step;
                chunk.clear();
            }
        }
        // The closing dot must stand on a line of its own, so a message not ending in CR LF gets
        // one. An empty message needs none, as the DATA line has just ended.
        if (!m.empty() && !(m.size() >= 2 && m.substr(m.size() - 2) == "\r\n")) chunk += "\r\n";
        chunk += ".\r\n";
        return write(chunk);
    }

    Step command(const std::string& line) {
        if (auto step = send_line(line); !step) return step;
        Reply reply;
        return expect(reply);
    }

    // Reads one reply and fails unless it is 2xx or 3xx. The reply stays filled in for callers
    // that need its lines.
    Step expect(Reply& reply) {
        if (auto step = read_reply(reply); !step) return step;
        if (!reply.positive()) return refusal(reply);
        return {};
    }

    // Success for a positive reply, which authenticate relies on. Otherwise 4xx is called
    // transient and the rest permanent: 535 gives "permanent error (535)" and the server's text.
    static Step refusal(const Reply& reply) {
        if (reply.positive()) return {};
        std::string kind = (reply.code / 100 == 4 ? "transient error (" : "permanent error (") +
                           std::to_string(reply.code) + ")";
        return failure(kind, reply.joined());
    }

    // A line break inside an argument would start a command of the caller's making.
    Step send_line(const std::string& line) {
        // Nothing has been written at this point, so the connection is still in step and QUIT can
        // follow.
        if (line.find_first_of("\r\n") != std::string::npos)
            return failure("internal client error", "Command argument contains CR or LF");
        return write(line + "\r\n");
    }

    Step write(std::string_view data) {
        while (!data.empty()) {
            std::size_t n = 0;
            if (SSL_write_ex(ssl_, data.data(), data.size(), &n) != 1) return network_failure();
            data.remove_prefix(n);
        }
        return {};
    }

    // The outcome stands whatever QUIT brings.
    void quit() {
        // Waits for an answer only if the command went out.
        if (!send_line("QUIT")) return;
        Reply ignored;
        (void)read_reply(ignored);
    }

    // Collects lines until one has a space, or nothing, after its code: "250-SIZE" goes on, "250
    // OK" ends the reply.
    Step read_reply(Reply& reply) {
        reply = Reply{};
        std::size_t total = 0;
        while (true) {
            std::string line;
            if (auto step = read_line(line); !step) return step;
            total += line.size() + 2;
            if (total > kMaxReply) return failure("response error", "SMTP response too large");
            // Three digits with the first from 2 to 5, so std::stoi below cannot throw and refusal
            // sees no other class of code.
            if (line.size() < 3 || !(line[0] >= '2' && line[0] <= '5') || !(line[1] >= '0' && line[1] <= '9') ||
                !(line[2] >= '0' && line[2] <= '9'))
                return failure("response error", "invalid reply code in \"" + line.substr(0, 3) + "\"");
            const int code = std::stoi(line.substr(0, 3));
            // Zero means no line has been read yet.
            if (reply.code != 0 && code != reply.code)
                return failure("response error", "reply lines carry different codes");
            reply.code = code;
            if (line.size() > 3 && line[3] != ' ' && line[3] != '-')
                return failure("response error", "invalid separator after the reply code");
            reply.lines.push_back(line.size() > 4 ? line.substr(4) : std::string());
            if (line.size() <= 3 || line[3] == ' ') return {};
        }
    }

    // One line without its CR LF (a bare LF ends a line too).
    Step read_line(std::string& line) {
        while (true) {
            // Starts where the last search stopped, so a line arriving in small pieces is not
            // searched from its start each time.
            std::size_t lf = in_.find('\n', scanned_);
            if (lf != std::string::npos) {
                std::size_t end = lf > 0 && in_[lf - 1] == '\r' ? lf - 1 : lf;
                if (end > kMaxReplyLine) return failure("response error", "SMTP response line too long");
                line = in_.substr(0, end);
                // What follows the line stays in the buffer, since one read may bring several
                // lines.
                in_.erase(0, lf + 1);
                scanned_ = 0;
                return {};
            }
            scanned_ = in_.size();
            // The extra 1 allows for a CR whose LF has not arrived yet.
            if (in_.size() > kMaxReplyLine + 1) return failure("response error", "SMTP response line too long");
            char buf[4096];
            std::size_t n = 0;
            if (SSL_read_ex(ssl_, buf, sizeof buf, &n) != 1) {
                // SSL_read_ex returns 0 on any failure, so 0 is the result to pass on. A close by
                // the server is told apart from a broken stream here.
                const int err = SSL_get_error(ssl_, 0);
                if (err == SSL_ERROR_ZERO_RETURN) return failure("response error", "incomplete response");
                return network_failure();
            }
            in_.append(buf, n);
        }
    }

    // Picks the most telling cause: the transport's own error, then the certificate check, then
    // OpenSSL's queue. The result is marked unusable, so run sends no QUIT.
    Failure network_failure() {
        std::string detail = transport_.error;
        if (detail.empty()) {
            const long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK) {
                detail = std::string("certificate verify failed: ") + X509_verify_cert_error_string(verify);
            } else if (ERR_peek_last_error() != 0) {
                detail = tls_error_text();
            } else {
                detail = "connection closed";
            }
        }
        return failure("network error", detail, false);
    }

    void close() {
        if (ssl_ != nullptr) {
            // Sends our close notice without waiting for the server's. It is skipped after a
            // transport error, when the stream can no longer carry it. The TCP stream is closed
            // last because the notice still travels over it.
            if (tls_up_ && transport_.error.empty()) (void)SSL_shutdown(ssl_);
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
        transport_.tcp.close();
        ERR_clear_error();
    }

    static constexpr std::size_t kChunk = 16 * 1024;
    const SmtpRequest& r_;
    TlsTransport transport_;
    SSL* ssl_ = nullptr;
    bool tls_up_ = false;
    // Bytes received but not yet handed out as lines.
    std::string in_;
    // How many bytes at the front of in_ are known to hold no LF; back to 0 when a line is taken
    // out.
    std::size_t scanned_ = 0;
};

}  // namespace

Status smtp_submit(const SmtpRequest& request) {
    // Entries left by earlier OpenSSL calls on this thread would otherwise be taken for this
    // session's failure.
    ERR_clear_error();
    Session session(request);
    Step outcome = session.run();
    if (!outcome) return Error{std::move(outcome).take_error().message};
    return {};
}

std::string ehlo_name_from(std::string_view host) {
    bool usable = !host.empty() && is_valid_utf8(host);
    for (char c : host) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) usable = false;
    }
    return usable ? std::string(host) : std::string("[127.0.0.1]");
}

}  // namespace zr::mail
