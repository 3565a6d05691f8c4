/*
 * Runs smtp_submit against a scripted TLS mail server on the local machine and compares both
 * sides: the returned status and the exact command lines the server saw. Certificates are made
 * once for the suite; request() gives settings that the default script accepts, and a table entry
 * changes the script, the request or the certificate to provoke one outcome. The script must be
 * final before the server starts, while the request is built afterwards because it needs the port.
 * Further tests cover dot-stuffing, failed connections and the EHLO name.
 */
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "fakes/fake_smtp.hpp"
#include "lib/core/encoding.hpp"
#include "lib/feedback/smtp_client.hpp"
#include "fakes/tcp_listener.hpp"
#include "platform/tcp_socket.hpp"
#include "support/temp_dir.hpp"

namespace zr::mail {
namespace {

using test::FakeSmtpCapture;
using test::FakeSmtpScript;
using test::FakeSmtpServer;
using test::TestPki;

// Holds the line shapes that matter to DATA: a leading dot, two leading dots, and a lone dot that
// would end the message early if sent unchanged.
const std::string kMessage =
    "From: a@example.com\r\nSubject: t\r\n\r\nfirst\r\n.starts with a dot\r\n..two dots\r\n.\r\nlast\r\n";

class SmtpClientTest : public testing::Test {
protected:
    // Runs once before the tests of the suite, which then share these files without changing them.
    // dir_ comes first because the others are written inside it.
    static void SetUpTestSuite() {
        dir_ = new test::TempDir();
        pki_ = new TestPki(test::make_test_pki(dir_->path(), {"localhost"}));
        std::filesystem::create_directory(dir_->path() / "other");
        // Just the path of this authority is kept: no server here uses its certificate, and a
        // client that trusts it alone must refuse the usual server.
        other_ca_ = new std::filesystem::path(test::make_test_pki(dir_->path() / "other", {"localhost"}).ca_file);
        std::filesystem::create_directory(dir_->path() / "named");
        // This server certificate is valid for a name other than localhost. With its authority
        // added to the trusted file, the name is the one thing left to fail.
        other_name_ = new TestPki(test::make_test_pki(dir_->path() / "named", {"mail.zirerir.example"}));
        // Trust the authority that signed it along with the usual one.
        std::ofstream(pki_->ca_file, std::ios::app) << std::ifstream(other_name_->ca_file).rdbuf();
    }
    static void TearDownTestSuite() {
        delete other_name_;
        delete other_ca_;
        delete pki_;
        delete dir_;
    }

    // Host, login and authority fit the fake server's defaults, so an unchanged request is
    // accepted. User and password are read from a default FakeSmtpScript and so follow any change
    // made there.
    static SmtpRequest request(std::uint16_t port) {
        SmtpRequest r;
        r.host = "localhost";
        r.port = port;
        r.user = FakeSmtpScript{}.user;
        r.password = FakeSmtpScript{}.password;
        r.ehlo_name = "client.test";
        r.mail_from = "a@example.com";
        r.rcpt_to = "feedback@example.com";
        r.message = kMessage;
        r.timeout = std::chrono::seconds(10);
        r.ca_file = pki_->ca_file.string();
        return r;
    }

    static test::TempDir* dir_;
    static TestPki* pki_;
    static std::filesystem::path* other_ca_;
    static TestPki* other_name_;
};

test::TempDir* SmtpClientTest::dir_ = nullptr;
TestPki* SmtpClientTest::pki_ = nullptr;
std::filesystem::path* SmtpClientTest::other_ca_ = nullptr;
TestPki* SmtpClientTest::other_name_ = nullptr;

// Builds the login line from three fields parted by NUL: an empty identity, the user and the
// password. std::string(1, '\0') is needed because a "\0" literal would convert to an empty
// string.
std::string plain_line(const std::string& password = FakeSmtpScript{}.password) {
    return "AUTH PLAIN " + base64_encode(std::string(1, '\0') + FakeSmtpScript{}.user + std::string(1, '\0') + password);
}

const std::vector<std::string> kSubmitted = {"MAIL FROM:<a@example.com>", "RCPT TO:<feedback@example.com>", "DATA",
                                             "QUIT"};

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SmtpClientTest, Dialogues) {
    FakeSmtpScript defaults;
    const std::string user64 = base64_encode(defaults.user);
    const std::string pass64 = base64_encode(defaults.password);
    // A null script or req leaves the defaults as they are. lines is the full list of commands
    // expected, so a missing QUIT or one command too many fails the case. Two greetings lie on
    // either side of the line limit: "220 " plus 996 characters makes 1000 and passes, while 4 +
    // 1100 = 1104 is refused.
    struct Case {
        std::string name;
        std::function<void(FakeSmtpScript&)> script;
        std::function<void(SmtpRequest&)> req;
        std::string error;  // empty: accepted
        std::vector<std::string> lines;
        const TestPki* server_pki = nullptr;  // the usual one for localhost when null
    } cases[] = {
        {"plain", nullptr, nullptr, "", join({"EHLO client.test", plain_line()}, kSubmitted)},
        {"plain preferred, any letter case",
         [](FakeSmtpScript& s) { s.ehlo = "250-fake.test\r\n250-auth login plain\r\n250 8BITMIME\r\n"; }, nullptr, "",
         join({"EHLO client.test", plain_line()}, kSubmitted)},
        {"login only", [](FakeSmtpScript& s) { s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n"; }, nullptr, "",
         join({"EHLO client.test", "AUTH LOGIN", user64, pass64}, kSubmitted)},
        {"login challenge variants",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             // The explicit lengths 10 and 9 count the trailing NUL, which the constructor would
             // otherwise drop. The client must recognise both prompts despite the NUL, the space
             // and the capitals.
             s.login_challenges = {base64_encode(std::string("User Name\0", 10)),
                                   base64_encode(std::string("PASSWORD\0", 9))};
         },
         nullptr, "", join({"EHLO client.test", "AUTH LOGIN", user64, pass64}, kSubmitted)},
        {"login lower case with colons",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             s.login_challenges = {base64_encode("username:"), base64_encode("password:")};
         },
         nullptr, "", join({"EHLO client.test", "AUTH LOGIN", user64, pass64}, kSubmitted)},
        {"no usable mechanism", [](FakeSmtpScript& s) { s.ehlo = "250-fake.test\r\n250 AUTH CRAM-MD5 XOAUTH2\r\n"; },
         nullptr, "internal client error: No compatible authentication mechanism was found",
         {"EHLO client.test", "QUIT"}},
        {"no AUTH at all", [](FakeSmtpScript& s) { s.ehlo = "250 fake.test\r\n"; }, nullptr,
         "internal client error: No compatible authentication mechanism was found", {"EHLO client.test", "QUIT"}},
        {"wrong password", nullptr, [](SmtpRequest& r) { r.password = "wrong"; },
         "permanent error (535): 5.7.8 Authentication credentials invalid",
         {"EHLO client.test", plain_line("wrong"), "QUIT"}},
        {"unrecognized challenge",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             // This is valid Base64 but asks for neither user nor password, so the client must
             // quit without sending either.
             s.login_challenges = {base64_encode("Who are you?")};
         },
         nullptr, "internal client error: Unrecognized challenge", {"EHLO client.test", "AUTH LOGIN", "QUIT"}},
        {"challenge that is not base64",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             s.login_challenges = {"!!!"};
         },
         nullptr, "internal client error: Unrecognized challenge", {"EHLO client.test", "AUTH LOGIN", "QUIT"}},
        {"too many challenges",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             // The client answers ten challenges and gives up at the eleventh. Each one asks for
             // the user name, so user64 is sent ten times.
             s.login_challenges.assign(11, base64_encode("Username:"));
         },
         nullptr, "internal client error: Unexpected number of challenges",
         join(join({"EHLO client.test", "AUTH LOGIN"}, std::vector<std::string>(10, user64)), {"QUIT"})},
        {"ten challenges are still answered",
         [](FakeSmtpScript& s) {
             s.ehlo = "250-fake.test\r\n250 AUTH LOGIN\r\n";
             s.login_challenges.assign(10, base64_encode("Username:"));
             // The password is not asked for in this dialogue, so the login result has to be
             // scripted.
             s.replies["AUTH"] = "235 ok\r\n";
         },
         nullptr, "", join(join({"EHLO client.test", "AUTH LOGIN"}, std::vector<std::string>(10, user64)), kSubmitted)},
        {"transient refusal of the recipient",
         [](FakeSmtpScript& s) { s.replies["RCPT"] = "451-4.3.0 Mailbox busy,\r\n451 4.3.0 try later\r\n"; }, nullptr,
         "transient error (451): 4.3.0 Mailbox busy,4.3.0 try later",
         {"EHLO client.test", plain_line(), "MAIL FROM:<a@example.com>", "RCPT TO:<feedback@example.com>", "QUIT"}},
        {"refusal of the message", [](FakeSmtpScript& s) { s.replies["END"] = "554 5.6.0 Message rejected\r\n"; },
         nullptr, "permanent error (554): 5.6.0 Message rejected", join({"EHLO client.test", plain_line()}, kSubmitted)},
        {"refusal without text", [](FakeSmtpScript& s) { s.replies["MAIL"] = "550\r\n"; }, nullptr,
         "permanent error (550)", {"EHLO client.test", plain_line(), "MAIL FROM:<a@example.com>", "QUIT"}},
        {"negative greeting", [](FakeSmtpScript& s) { s.greeting = "554 5.3.2 Service closed\r\n"; }, nullptr,
         "permanent error (554): 5.3.2 Service closed", {"QUIT"}},
        {"over-long reply line", [](FakeSmtpScript& s) { s.greeting = "220 " + std::string(1100, 'x') + "\r\n"; },
         nullptr, "response error: SMTP response line too long", {"QUIT"}},
        {"reply line of 1000 bytes", [](FakeSmtpScript& s) { s.greeting = "220 " + std::string(996, 'x') + "\r\n"; },
         nullptr, "", join({"EHLO client.test", plain_line()}, kSubmitted)},
        {"over-long reply",
         [](FakeSmtpScript& s) {
             s.ehlo.clear();
             // Each line is 4 + 900 = 904 characters, below the 1000 that pass in another case, so
             // it is the sum that fails: with line breaks, 120 * 906 = 108720 bytes.
             for (int i = 0; i < 120; ++i) s.ehlo += "250-" + std::string(900, 'e') + "\r\n";
             s.ehlo += "250 AUTH PLAIN\r\n";
         },
         nullptr, "response error: SMTP response too large", {"EHLO client.test", "QUIT"}},
        {"close in mid-reply",
         [](FakeSmtpScript& s) {
             // The second line has a continuation hyphen and no line break, so the reply is
             // unfinished when the server hangs up. The connection is gone by then, hence no QUIT
             // is expected.
             s.greeting = "220-fake.test\r\n220-still talking";
             s.hang_up_after = "GREETING";
         },
         nullptr, "response error: incomplete response", {}},
        {"reply without a code", [](FakeSmtpScript& s) { s.greeting = "hello\r\n"; }, nullptr,
         "response error: invalid reply code in \"hel\"", {"QUIT"}},
        {"EHLO reply without a server name", [](FakeSmtpScript& s) { s.ehlo = "250\r\n"; }, nullptr,
         "response error: Could not read server name", {"EHLO client.test", "QUIT"}},
        {"line break in the envelope sender", nullptr,
         [](SmtpRequest& r) { r.mail_from = "eve@1.2.3.4\r\nNOOP x"; },
         "internal client error: Command argument contains CR or LF", {"EHLO client.test", plain_line(), "QUIT"}},
        {"bare LF in the recipient", nullptr, [](SmtpRequest& r) { r.rcpt_to = "feedback@example.com\nRSET"; },
         "internal client error: Command argument contains CR or LF",
         {"EHLO client.test", plain_line(), "MAIL FROM:<a@example.com>", "QUIT"}},
        {"non-ASCII sender with SMTPUTF8",
         nullptr, [](SmtpRequest& r) { r.mail_from = "j\xc3\xb6rg@example.com"; }, "",
         {"EHLO client.test", plain_line(), "MAIL FROM:<j\xc3\xb6rg@example.com> SMTPUTF8",
          "RCPT TO:<feedback@example.com>", "DATA", "QUIT"}},
        {"non-ASCII sender and message",
         nullptr,
         [](SmtpRequest& r) {
             // The address alone calls for SMTPUTF8, as the case before shows; the non-ASCII
             // message adds BODY=8BITMIME.
             r.mail_from = "j\xc3\xb6rg@example.com";
             // Being static, the text outlives this lambda, so the request may refer to it until
             // smtp_submit has run.
             static const std::string m = "From: j\xc3\xb6rg@example.com\r\n\r\nx\r\n";
             r.message = m;
         },
         "",
         {"EHLO client.test", plain_line(), "MAIL FROM:<j\xc3\xb6rg@example.com> SMTPUTF8 BODY=8BITMIME",
          "RCPT TO:<feedback@example.com>", "DATA", "QUIT"}},
        {"non-ASCII recipient without SMTPUTF8",
         [](FakeSmtpScript& s) { s.ehlo = "250-fake.test\r\n250-8BITMIME\r\n250 AUTH PLAIN\r\n"; },
         [](SmtpRequest& r) { r.rcpt_to = "r\xc3\xbc" "ckmeldung@example.com"; },
         "internal client error: Envelope contains non-ascii chars but server does not support SMTPUTF8",
         {"EHLO client.test", plain_line(), "QUIT"}},
        {"non-ASCII message without 8BITMIME",
         [](FakeSmtpScript& s) { s.ehlo = "250-fake.test\r\n250-SMTPUTF8\r\n250 AUTH PLAIN\r\n"; },
         [](SmtpRequest& r) { r.message = "Subject: \xc3\xbc\r\n\r\nx\r\n"; },
         "internal client error: Message contains non-ascii chars but server does not support 8BITMIME",
         {"EHLO client.test", plain_line(), "QUIT"}},
        {"certificate for another name", nullptr, nullptr,
         "network error: certificate verify failed: hostname mismatch", {}, other_name_},
        {"certificate for another address", nullptr, [](SmtpRequest& r) { r.host = "127.0.0.1"; },
         "network error: certificate verify failed: IP address mismatch", {}},
        {"certificate from an unknown authority", nullptr,
         [](SmtpRequest& r) { r.ca_file = other_ca_->string(); },
         "network error: certificate verify failed: unable to get local issuer certificate", {}},
        {"no greeting", [](FakeSmtpScript& s) { s.greeting.clear(); },
         [](SmtpRequest& r) { r.timeout = std::chrono::milliseconds(300); }, "network error: read timed out", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSmtpScript script;
        if (c.script) c.script(script);
        FakeSmtpServer server(c.server_pki != nullptr ? *c.server_pki : *pki_, script);
        SmtpRequest r = request(server.port());
        if (c.req) c.req(r);
        Status s = smtp_submit(r);
        FakeSmtpCapture cap = server.wait();
        if (c.error.empty()) {
            EXPECT_TRUE(s.ok()) << s.error();
            // The comparison is with r.message rather than kMessage because some cases replace it.
            // Unstuffing first takes off the dots added for transport.
            EXPECT_EQ(test::unstuff(cap.data), r.message);
        } else {
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error(), c.error);
        }
        EXPECT_EQ(cap.lines, c.lines);
        // The name prefix selects this check, so a new case whose name starts with "certificate"
        // gets it too. The handshake itself must fail, before EHLO or the login is sent.
        if (c.name.rfind("certificate", 0) == 0) {
            EXPECT_FALSE(cap.tls_established);
        }
    }
}

TEST_F(SmtpClientTest, DotStuffing) {
    FakeSmtpServer server(*pki_, {});
    ASSERT_TRUE(smtp_submit(request(server.port())).ok());
    // A line that starts with a dot gets one more: one becomes two, two become three, and the lone
    // dot becomes "..", which no longer ends the message.
    EXPECT_EQ(server.wait().data,
              "From: a@example.com\r\nSubject: t\r\n\r\nfirst\r\n..starts with a dot\r\n...two dots\r\n..\r\nlast\r\n");
}

TEST_F(SmtpClientTest, ConnectionFailures) {
    // Binding and then closing a listener yields a port where nothing listens. The number is read
    // while the listener is still open.
    auto closed = test::TcpListener::bind_loopback();
    ASSERT_TRUE(closed.ok());
    const std::uint16_t port = closed->port();
    closed->close();
    // The first host is valid and meets the closed port; the others must fail on the form of the
    // name, for example a space, a leading hyphen or a non-ASCII letter. The last literal is split
    // because d is a hex digit and would be read as part of \xa4.
    struct Case {
        std::string host;
        std::string error;
    } cases[] = {
        {"localhost", "Connection error: Connection refused (os error 111)"},
        {"bad host", "Connection error: domain isn't a valid DNS name"},
        {"", "Connection error: domain isn't a valid DNS name"},
        {"-bad.example", "Connection error: domain isn't a valid DNS name"},
        {"b\xc3\xa4" "d.example", "Connection error: domain isn't a valid DNS name"},
    };
    for (const auto& c : cases) {
        SmtpRequest r = request(port);
        r.host = c.host;
        Status s = smtp_submit(r);
        ASSERT_FALSE(s.ok()) << c.host;
        EXPECT_EQ(s.error(), c.error);
    }
}

// The name becomes part of the EHLO line, so an unusable one is replaced by an address literal:
// one that is empty, not ASCII, has a space, or has a line break that would start a second
// command.
TEST(SmtpEhloName, FallsBackToTheLoopbackLiteral) {
    EXPECT_EQ(ehlo_name_from("designer-pc.local"), "designer-pc.local");
    EXPECT_EQ(ehlo_name_from(""), "[127.0.0.1]");
    EXPECT_EQ(ehlo_name_from("bad\xff"), "[127.0.0.1]");
    EXPECT_EQ(ehlo_name_from("two words"), "[127.0.0.1]");
    EXPECT_EQ(ehlo_name_from("pc\r\nMAIL FROM:<x@y>"), "[127.0.0.1]");
}

}  // namespace
}  // namespace zr::mail
