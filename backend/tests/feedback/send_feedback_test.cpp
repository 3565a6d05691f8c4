/*
 * Checks how the feedback mail settings are read, and runs the whole send_feedback command as a
 * separate process against a fake TLS mail server. The fixture puts a settings folder and a test
 * certificate authority under one temporary root and passes both to the process through
 * environment variables. A test starts the server first, because its port goes into
 * feedback-mail.cfg, then runs the driver, compares its one-line answer and lastly calls wait()
 * for what the server received.
 */
#include <cstdio>
#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "config/settings_store.hpp"
#include "fakes/fake_smtp.hpp"
#include "feedback/golden_cases.hpp"
#include "lib/core/encoding.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "platform/files.hpp"
#include "lib/feedback/smtp_client.hpp"
#include "lib/model/json_io.hpp"
#include "platform/machine_facts.hpp"
#include "support/files.hpp"
#include "support/subprocess.hpp"
#include "support/temp_dir.hpp"

namespace zr::mail {
namespace {

using nlohmann::json;
using test::command_output;
using test::read_file;
using test::shell_quote;
using test::write_file;

TEST(FeedbackMailConfig, ReadFromTheSettingsFolder) {
    test::TempDir dir;
    const auto file = (dir.path() / "feedback-mail.cfg").string();
    // One text covers several reading rules: blanks around keys and values and a trailing carriage
    // return are dropped, a value runs on past a second equals sign ("pa=ss word"), and the first
    // of two smtp_host lines wins.
    const std::string full =
        "# feedback mail\n smtp_host = mail.zirerir.example \r\nfeedback_mailbox=feedback@zirerir.example\n"
        "smtp_user=submit\nsmtp_password= pa=ss word \nsmtp_host=ignored.example\n";
    // An empty error means that reading must succeed with the values in full; 465 is the port
    // expected when the text sets none. The bad ports are 0, 65536 (one more than 16 bits hold)
    // and digits followed by a letter.
    struct Case {
        std::optional<std::string> text;  // nullopt: no file
        std::string error;
        std::uint16_t port = 465;
    } cases[] = {
        {full, ""},
        {full + "smtp_port=2465\n", "", 2465},
        {std::nullopt, "feedback mail is not configured: read " + file + ": No such file or directory (os error 2)"},
        {"", "feedback mail is not configured: " + file + " has no smtp_host"},
        {"smtp_host=a\nfeedback_mailbox=b@c\nsmtp_user=u\n", "feedback mail is not configured: " + file + " has no smtp_password"},
        {"smtp_host=a\nfeedback_mailbox=\nsmtp_user=u\nsmtp_password=p\n",
         "feedback mail is not configured: " + file + " has no feedback_mailbox"},
        {"#smtp_host=a\nfeedback_mailbox=b@c\nsmtp_user=u\nsmtp_password=p\n",
         "feedback mail is not configured: " + file + " has no smtp_host"},
        {full + "smtp_port=0\n", "feedback mail is not configured: " + file + " has an invalid smtp_port"},
        {full + "smtp_port=65536\n", "feedback mail is not configured: " + file + " has an invalid smtp_port"},
        {full + "smtp_port=465x\n", "feedback mail is not configured: " + file + " has an invalid smtp_port"},
    };
    for (const auto& c : cases) {
        // The file of the previous case would otherwise still be there for the case that needs
        // none; removing a missing file is no error.
        std::filesystem::remove(file);
        if (c.text) write_file(file, *c.text);
        auto config = read_mail_config(dir.path());
        if (!c.error.empty()) {
            ASSERT_FALSE(config.ok()) << c.text.value_or("<none>");
            EXPECT_EQ(config.error(), c.error);
            continue;
        }
        ASSERT_TRUE(config.ok()) << config.error();
        EXPECT_EQ(config->smtp_host, "mail.zirerir.example");
        EXPECT_EQ(config->feedback_mailbox, "feedback@zirerir.example");
        EXPECT_EQ(config->smtp_user, "submit");
        EXPECT_EQ(config->smtp_password, "pa=ss word");
        EXPECT_EQ(config->smtp_port, c.port);
    }
    // A folder where the file should be is reported too.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    auto config = read_mail_config(dir.path());
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error().rfind("feedback mail is not configured: read " + file + ": ", 0), 0u) << config.error();
}

// Calls the test driver in a process of its own; its one answer line.
std::string run_driver(const std::map<std::string, std::string>& env, const std::string& args) {
    // env adds to the inherited environment, so a variable left out of the map keeps the value it
    // has in the test process. Values are quoted for the shell but names are not, so names must be
    // plain words.
    std::string command = "env";
    for (const auto& [k, v] : env) command += " " + k + "=" + shell_quote(v);
    command += " " + shell_quote(ZIRERIR_CMD) + " send_feedback " + shell_quote(args) + " 2>&1";
    std::string out = command_output(command);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::string rejection(const std::string& message) { return "reject " + json(message).dump(); }

class SendFeedbackCommand : public testing::Test {
protected:
    void SetUp() override {
        // The driver gets just root_ as ProgramData and works out the rest of the path itself, so
        // these folder names must match the ones it appends.
        settings_ = root_.path() / "Tessellink" / "Lumatrope" / "Zirerir";
        std::filesystem::create_directories(settings_);
        std::filesystem::create_directory(root_.path() / "pki");
        pki_ = test::make_test_pki(root_.path() / "pki", {"localhost"});
        env_ = {{"ProgramData", root_.path().string()}, {"SSL_CERT_FILE", pki_.ca_file.string()}};
    }

    // extra comes last and by default supplies the password; passing an empty one leaves a file
    // without smtp_password.
    void configure(std::uint16_t port, const std::string& extra = "smtp_password=s3cret pass\n") {
        write_file(settings_ / "feedback-mail.cfg",
                   "smtp_host=localhost\nsmtp_port=" + std::to_string(port) +
                       "\nfeedback_mailbox=feedback@zirerir.example\nsmtp_user=submit@fake.test\n" + extra);
    }

    static std::string args(const FeedbackPayload& p) { return OrderedJson{{"payload", to_json(p)}}.dump(); }

    test::TempDir root_;
    std::filesystem::path settings_;
    test::TestPki pki_;
    std::map<std::string, std::string> env_;
};

golden::Case golden_case(const std::string& name) {
    for (auto& c : golden::cases()) {
        if (c.golden == name) return c;
    }
    return {};
}

// The message with its fresh boundary and date put back to those of the stored one.
std::string with_golden_boundary_and_date(std::string m) {
    const std::string marker = "boundary=\"";
    const std::size_t at = m.find(marker);
    if (at == std::string::npos) return m;
    // Takes exactly 40 characters, so the generated boundary must have that length. Its
    // occurrences in the header and at the delimiters are then replaced, with the search resuming
    // after the inserted text.
    const std::string boundary = m.substr(at + marker.size(), 40);
    for (std::size_t p = 0; (p = m.find(boundary, p)) != std::string::npos; p += golden::kBoundary.size())
        m.replace(p, boundary.size(), golden::kBoundary);
    // The message must have a Date line after another header line. Searching from date + 2 skips
    // the line break in front of Date, so end is the break that closes that line.
    const std::size_t date = m.find("\r\nDate: ");
    const std::size_t end = m.find("\r\n", date + 2);
    m.replace(date, end - date, "\r\nDate: Mon, 14 Dec 2026 16:23:51 +0000");
    return m;
}

TEST_F(SendFeedbackCommand, DeliversTheGoldenMessage) {
    const golden::Case c = golden_case("attachments.eml");
    ASSERT_TRUE(save_settings(settings_, c.settings).ok());
    ASSERT_EQ(read_file(settings_ / "settings.json").find("hunter2"), std::string::npos);
    test::FakeSmtpServer server(pki_, {});
    configure(server.port());

    EXPECT_EQ(run_driver(env_, args(c.payload)), "resolve null");
    const test::FakeSmtpCapture cap = server.wait();
    const std::string message = test::unstuff(cap.data);
    EXPECT_EQ(with_golden_boundary_and_date(message), read_file(std::string(ZIRERIR_FIXTURES) + "/mail/attachments.eml"));
    // The helper used above would hide a boundary that is the same on every run, so the raw
    // message is searched for the stored one.
    EXPECT_EQ(message.find(golden::kBoundary), std::string::npos) << "the boundary is not fresh";
    ASSERT_FALSE(cap.lines.empty());
    EXPECT_EQ(cap.lines.front(), "EHLO " + ehlo_name_from(platform::host_name()));
    // Skips EHLO and the single login line. The envelope sender expected here is not the smtp_user
    // that logs in.
    EXPECT_EQ(std::vector<std::string>(cap.lines.begin() + 2, cap.lines.end()),
              (std::vector<std::string>{"MAIL FROM:<tester@example.com>", "RCPT TO:<feedback@zirerir.example>", "DATA",
                                        "QUIT"}));

    // The settings copy travels base64-encoded: look inside it for the password too.
    EXPECT_EQ(cap.data.find("hunter2"), std::string::npos);
    const std::size_t part = message.find("filename=\"settings.json\"");
    ASSERT_NE(part, std::string::npos);
    const std::size_t body = message.find("\r\n\r\n", part) + 4;
    // Base64 text has no hyphen, so the first line break followed by two hyphens is the delimiter
    // that ends this part.
    std::string b64 = message.substr(body, message.find("\r\n--", body) - body);
    for (std::size_t p; (p = b64.find("\r\n")) != std::string::npos;) b64.erase(p, 2);
    const std::string settings_text = base64_decode(b64).value_or("");
    EXPECT_EQ(settings_text.find("hunter2"), std::string::npos);
    // If decoding failed, the search for the password would pass on empty text; finding this
    // fragment shows that the settings were really decoded.
    EXPECT_NE(settings_text.find("\"dwsPassword\": \"\",\n      \"dwsUsername\": \"admin\""), std::string::npos);
}

TEST_F(SendFeedbackCommand, Failures) {
    const FeedbackPayload good = golden_case("plain.eml").payload;
    FeedbackPayload bad_sender = good;
    bad_sender.from_email = "  nobody ";
    FeedbackPayload injecting_sender = good;
    // Placed in MAIL FROM as it stands, this line break would end the command and send NOOP as a
    // second one; the address must be refused before any connection.
    injecting_sender.from_email = "eve@1.2.3.4\r\nNOOP x";
    const std::string cfg = (settings_ / "feedback-mail.cfg").string();
    // connects tells whether the server must see a connection, and trusted whether the driver is
    // given the test authority. An untrusted server is still connected to, because its certificate
    // is checked after the connection opens.
    struct Case {
        std::string name;
        std::string extra_config;  // after the first four lines; "-" for no file at all
        std::string args;
        std::string answer;
        bool connects;
        bool trusted = true;
    } cases[] = {
        {"wrong password", "smtp_password=wrong\n", args(good),
         rejection("permanent error (535): 5.7.8 Authentication credentials invalid"), true},
        {"untrusted server", "smtp_password=s3cret pass\n", args(good),
         rejection("network error: certificate verify failed: unable to get local issuer certificate"), true, false},
        {"no configuration file", "-", args(good),
         rejection("feedback mail is not configured: read " + cfg + ": No such file or directory (os error 2)"), false},
        {"no password in the configuration", "", args(good),
         rejection("feedback mail is not configured: " + cfg + " has no smtp_password"), false},
        {"invalid sender", "smtp_password=s3cret pass\n", args(bad_sender),
         rejection("Invalid e-mail address: 'nobody'"), false},
        {"sender that would add a command", "smtp_password=s3cret pass\n", args(injecting_sender),
         rejection("Invalid e-mail address: 'eve@1.2.3.4\r\nNOOP x'"), false},
        {"payload that does not decode", "smtp_password=s3cret pass\n", R"({"payload":{"displayName":"","fromEmail":"","subject":"","htmlBody":""}})",
         rejection("invalid args `payload` for command `send_feedback`: missing field `attachments`"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeSmtpScript script;
        if (!c.connects) script.accept_within = std::chrono::milliseconds(200);
        test::FakeSmtpServer server(pki_, script);
        if (c.extra_config == "-") std::filesystem::remove(cfg);
        else configure(server.port(), c.extra_config);
        auto env = env_;
        if (!c.trusted) env.erase("SSL_CERT_FILE");
        EXPECT_EQ(run_driver(env, c.args), c.answer);
        const test::FakeSmtpCapture cap = server.wait();
        EXPECT_EQ(cap.connected, c.connects);
        // After a refused login the client still says QUIT. With an untrusted certificate no
        // command is expected, so back() must not be called on lines.
        if (c.connects && c.trusted) {
            EXPECT_EQ(cap.lines.back(), "QUIT");
        }
    }
}

}  // namespace
}  // namespace zr::mail
