/*
 * Builds a throwaway certificate chain on disk and plays the server side of one SMTP session over
 * TLS against it. make_test_pki comes first, because the FakeSmtpServer constructor loads the PEM
 * files it writes. The constructor binds the port, prepares the TLS context and starts a thread
 * that runs State::run. That thread alone touches State until it is joined, so the capture needs
 * no lock and is read only after wait has joined. unstuff then turns the captured DATA content
 * back into the message text.
 */
#include "fakes/fake_smtp.hpp"

#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "lib/core/encoding.hpp"
#include "fakes/tcp_listener.hpp"
#include "lib/feedback/tls_transport.hpp"

namespace zr::test {

namespace {

using std::chrono::seconds;

[[noreturn]] void die(const std::string& what) {
    throw std::runtime_error("test pki: " + what);
}

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// Copies one extension, given in OpenSSL's config syntax, into cert. The "hash" key identifier is
// computed from the subject's public key, so the key must already be set. It must also run before
// X509_sign, since the signature covers the extensions.
void add_ext(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (ext == nullptr) die("extension " + value);
    // X509_add_ext appends a copy at position -1 (the end), so the local extension still has to be
    // freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Returns an unsigned certificate; the caller adds extensions and then signs. A null issuer makes
// the certificate name itself as issuer, as a root does.
Cert make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, long serial) {
    Cert cert(X509_new());
    // The version field counts from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago until a day from now, so a small clock difference does not make it
    // "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer != nullptr ? X509_get_subject_name(issuer) : name);
    return cert;
}

// Writes the certificate when cert is not null, otherwise the key, unencrypted. An existing file
// is overwritten.
void write_pem(const std::filesystem::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) die("open " + path.string());
    const int ok = cert != nullptr ? PEM_write_X509(f, cert) : PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
    if (ok != 1) die("write " + path.string());
}

}  // namespace

TestPki make_test_pki(const std::filesystem::path& dir, const std::vector<std::string>& dns_names) {
    Key ca_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    Key server_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    if (!ca_key || !server_key) die("key generation");

    Cert ca = make_cert(ca_key.get(), "Zirerir Test CA " + dir.filename().string(), nullptr, 1);
    add_ext(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_ext(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    add_ext(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(ca.get(), ca_key.get(), EVP_sha256()) == 0) die("sign ca");

    // The issuer name is copied from ca, while the signature below uses ca_key; a client needs
    // both to match to build the chain. The CA key is never written out, so nothing else can be
    // signed by this authority after the call.
    Cert server = make_cert(server_key.get(), dns_names.empty() ? "server" : dns_names.front(), ca.get(), 2);
    std::string san;
    // Names a.test and b.test give "DNS:a.test,DNS:b.test". An empty list leaves the extension out
    // and the common name is "server".
    for (const auto& n : dns_names) san += (san.empty() ? "DNS:" : ",DNS:") + n;
    add_ext(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_ext(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    if (!san.empty()) add_ext(server.get(), ca.get(), NID_subject_alt_name, san);
    if (X509_sign(server.get(), ca_key.get(), EVP_sha256()) == 0) die("sign server");

    TestPki pki{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    write_pem(pki.ca_file, ca.get(), nullptr);
    write_pem(pki.cert_file, server.get(), nullptr);
    write_pem(pki.key_file, nullptr, server_key.get());
    return pki;
}

struct FakeSmtpServer::State {
    FakeSmtpScript script;
    test::TcpListener listener;
    SSL_CTX* ctx = nullptr;
    FakeSmtpCapture capture;

    mail::TlsTransport transport;
    SSL* ssl = nullptr;
    std::string in;

    // Runs before the members are destroyed, so transport still exists while SSL_free releases the
    // BIO built over it.
    ~State() {
        if (ssl != nullptr) SSL_free(ssl);
        if (ctx != nullptr) SSL_CTX_free(ctx);
    }

    // Empty text counts as sent without writing anything, so an empty scripted reply keeps the
    // session open and the client waiting.
    bool send(const std::string& text) {
        std::size_t n = 0;
        return text.empty() || SSL_write_ex(ssl, text.data(), text.size(), &n) == 1;
    }

    // Appends whatever one TLS read yields, which may be part of a line or several. Leftover bytes
    // stay in the buffer for the next read_line or read_data.
    bool fill() {
        char buf[16384];
        std::size_t n = 0;
        if (SSL_read_ex(ssl, buf, sizeof buf, &n) != 1) return false;
        in.append(buf, n);
        return true;
    }

    bool read_line(std::string& line) {
        while (true) {
            std::size_t lf = in.find('\n');
            if (lf != std::string::npos) {
                // Accepts CRLF or a bare LF: for "QUIT\r\n" lf is 5, the line is the first 4
                // characters, and 6 are erased.
                line = in.substr(0, lf > 0 && in[lf - 1] == '\r' ? lf - 1 : lf);
                in.erase(0, lf + 1);
                return true;
            }
            if (!fill()) return false;
        }
    }

    // Everything up to the line holding a single dot.
    bool read_data() {
        std::size_t scanned = 0;
        while (true) {
            // Right after the DATA line the buffer starts at a line start, so empty content ends
            // with ".\r\n" and has no CRLF before it.
            std::size_t end = in.rfind(".\r\n", 0) == 0 ? 0 : std::string::npos;
            if (end == std::string::npos) {
                std::size_t p = in.find("\r\n.\r\n", scanned);
                // Keeps the last line's CRLF in the content: "Hi\r\n.\r\n" matches at 2, end is 4,
                // data is "Hi\r\n" and 7 characters are erased.
                if (p != std::string::npos) end = p + 2;
                // The terminator has five characters, so up to four of them may already be at the
                // end of the buffer; the next search starts there.
                scanned = in.size() < 4 ? 0 : in.size() - 4;
            }
            if (end != std::string::npos) {
                capture.data = in.substr(0, end);
                in.erase(0, end + 3);
                return true;
            }
            if (!fill()) return false;
        }
    }

    std::string reply(const std::string& verb, const std::string& usual) const {
        auto it = script.replies.find(verb);
        return it != script.replies.end() ? it->second : usual;
    }

    bool credentials_ok(const std::string& user, const std::string& password) const {
        return user == script.user && password == script.password;
    }

    // The outcome of AUTH; false when the connection ended on the way.
    bool authenticate(const std::string& line, std::string& outcome) {
        std::string rest = line.substr(5);
        std::string mech = rest.substr(0, rest.find(' '));
        for (char& c : mech) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        bool ok = false;
        // The response must come on the AUTH line itself; without it the outcome is 535. It
        // decodes to NUL, user, NUL, password, with the authorization identity left empty.
        if (mech == "PLAIN" && rest.size() > 6) {
            auto decoded = base64_decode(rest.substr(6));
            ok = decoded && *decoded == std::string(1, '\0') + script.user + std::string(1, '\0') + script.password;
        } else if (mech == "LOGIN") {
            std::vector<std::string> answers;
            for (const auto& challenge : script.login_challenges) {
                if (!send("334 " + challenge + "\r\n")) return false;
                std::string answer;
                if (!read_line(answer)) return false;
                capture.lines.push_back(answer);
                // An answer that is not Base64 becomes an empty string, so the count still matches
                // the challenges. Success needs exactly two answers.
                answers.push_back(base64_decode(answer).value_or(""));
            }
            ok = answers.size() == 2 && credentials_ok(answers[0], answers[1]);
        }
        // A scripted "AUTH" reply replaces the outcome whether or not the credentials matched.
        outcome = reply("AUTH", ok ? "235 2.7.0 Authentication successful\r\n"
                                   : "535 5.7.8 Authentication credentials invalid\r\n");
        return true;
    }

    void run() {
        auto conn = listener.accept(script.accept_within);
        // Closed even when nobody connected, since only one session is served.
        listener.close();
        if (!conn) return;
        capture.connected = true;
        transport.tcp = std::move(*conn);
        transport.timeout = seconds(20);
        ssl = SSL_new(ctx);
        BIO* bio = mail::new_transport_bio(transport);
        // The SSL object takes ownership of the BIO, used for both reading and writing.
        SSL_set_bio(ssl, bio, bio);
        if (SSL_accept(ssl) != 1) return;
        capture.tls_established = true;

        if (!send(script.greeting) || script.hang_up_after == "GREETING") return;
        std::string line;
        while (read_line(line)) {
            capture.lines.push_back(line);
            std::string verb = line.substr(0, line.find(' '));
            // Upper case lets "mail FROM:" match; hang_up_after and the keys of replies must
            // therefore be upper case. No state is kept between commands, so MAIL gets its 250
            // without a prior AUTH.
            for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::string answer;
            if (verb == "EHLO") {
                answer = script.ehlo;
            } else if (verb == "AUTH") {
                if (!authenticate(line, answer)) return;
            } else if (verb == "MAIL" || verb == "RCPT") {
                answer = reply(verb, "250 2.1.0 Ok\r\n");
            } else if (verb == "DATA") {
                answer = reply(verb, "354 End data with <CR><LF>.<CR><LF>\r\n");
                if (answer.rfind("354", 0) == 0) {
                    if (!send(answer) || !read_data()) return;
                    // From here the lookup and the hang-up check use "END". A scripted DATA reply
                    // that does not start with 354 skips the content and the loop reads the next
                    // command.
                    verb = "END";
                    answer = reply(verb, "250 2.0.0 Ok: queued\r\n");
                }
            } else if (verb == "QUIT") {
                send(reply(verb, "221 2.0.0 Bye\r\n"));
                return;
            } else {
                answer = "502 5.5.2 Error: command not recognized\r\n";
            }
            if (!send(answer) || script.hang_up_after == verb) return;
        }
    }
};

FakeSmtpServer::FakeSmtpServer(const TestPki& pki, FakeSmtpScript script) : state_(std::make_unique<State>()) {
    state_->script = std::move(script);
    auto listener = test::TcpListener::bind_loopback();
    if (!listener) throw std::runtime_error("fake smtp: " + listener.error());
    state_->listener = std::move(*listener);
    port_ = state_->listener.port();
    state_->ctx = SSL_CTX_new(TLS_server_method());
    if (state_->ctx == nullptr || SSL_CTX_use_certificate_file(state_->ctx, pki.cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(state_->ctx, pki.key_file.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("fake smtp: cannot load the server certificate");
    // Started last, so a throw above leaves no thread to join. The raw pointer stays valid because
    // the destructor joins before state_ is released.
    thread_ = std::thread([s = state_.get()] {
        s->run();
        // Sends the TLS close notice, which only makes sense after a completed handshake.
        if (s->ssl != nullptr && s->capture.tls_established) (void)SSL_shutdown(s->ssl);
        s->transport.tcp.close();
        ERR_clear_error();
    });
}

FakeSmtpServer::~FakeSmtpServer() {
    if (thread_.joinable()) thread_.join();
}

// May be called again: the second call skips the join and returns the same capture.
FakeSmtpCapture FakeSmtpServer::wait() {
    if (thread_.joinable()) thread_.join();
    return state_->capture;
}

// Drops one leading dot per line: "..x\n.y" becomes ".x\ny". Clearing line_start after the drop
// keeps the second dot.
std::string unstuff(const std::string& data) {
    std::string out;
    out.reserve(data.size());
    bool line_start = true;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (line_start && data[i] == '.') {
            line_start = false;
            continue;
        }
        out += data[i];
        line_start = data[i] == '\n';
    }
    return out;
}

}  // namespace zr::test
