/*
 * Tests how a feedback payload becomes a mail: whole messages against stored files, then the rules
 * for sender, headers, character set and settings text one by one. The composing tests pass a
 * fixed boundary and date to compose_feedback, so equal input gives equal bytes and the results
 * can be compared exactly. The shared constants and payload builders come from the golden
 * namespace. Two helpers do the reading: one compares a message with its file, the other walks the
 * MIME blocks and collects header names.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "feedback/golden_cases.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "platform/files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr::mail {
namespace {

using nlohmann::json;
using test::read_file;

using golden::bytes;
using golden::kBoundary;
using golden::kDate;
using golden::kMailbox;
using golden::payload;

// Compares with the stored message byte for byte; on a difference the actual message is
// written beside the build for inspection.
void expect_golden(const std::string& name, const std::string& actual) {
    const std::string path = std::string(ZIRERIR_FIXTURES) + "/mail/" + name;
    const std::string expected = read_file(path);
    if (actual == expected) return;
    const std::string out = testing::TempDir() + name;
    // Binary mode keeps the CRLF line ends as composed, so the written file can be compared with
    // the fixture byte for byte.
    std::ofstream(out, std::ios::binary) << actual;
    // If one text is the beginning of the other, the count stops at the shorter length, and that
    // is the position reported.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    // Shows 120 bytes from 40 before the difference, or from the start when it lies within the
    // first 40. The failure isn't fatal, so the remaining golden messages are still compared.
    ADD_FAILURE() << name << " differs from byte " << at << "; actual message written to " << out << "\nactual: "
                  << actual.substr(at > 40 ? at - 40 : 0, 120) << "\nexpected: " << expected.substr(at > 40 ? at - 40 : 0, 120);
}

TEST(FeedbackCompose, GoldenMessages) {
    for (const auto& c : golden::cases()) {
        auto mail = compose_feedback(c.payload, kMailbox, c.settings, kBoundary, kDate);
        ASSERT_TRUE(mail.ok()) << c.golden << ": " << mail.error();
        expect_golden(c.golden, mail->message);
    }
}

TEST(FeedbackCompose, SenderAndRecipientRules) {
    // One byte over the 64 that a user part may have.
    const std::string long_local(65, 'a');
    struct Case {
        std::string display_name;
        // When only blanks are left after trimming, the mailbox becomes the sender and
        // display_name goes unused; otherwise the trimmed address is used, and an error quotes it
        // in trimmed form.
        std::string from_email;
        std::string mailbox;
        std::string error;  // empty: composes
        std::string from_header;
        std::string envelope_from;
    } cases[] = {
        {"Jane", " \t ", std::string(kMailbox), "", "From: \"Lumatrope Zirerir\" <feedback@zirerir.example>",
         "feedback@zirerir.example"},
        {"Jane Doe", "  jane@example.com ", std::string(kMailbox), "", "From: \"Jane Doe\" <jane@example.com>",
         "jane@example.com"},
        {"   ", "jane@example.com", std::string(kMailbox), "", "From: jane@example.com", "jane@example.com"},
        {"Jane", "jane@intranet", std::string(kMailbox), "", "From: Jane <jane@intranet>", "jane@intranet"},
        {"Jane", "  no-at-sign  ", std::string(kMailbox), "Invalid e-mail address: 'no-at-sign'", "", ""},
        {"Jane", long_local + "@example.com", std::string(kMailbox),
         "Invalid e-mail address: '" + long_local + "@example.com'", "", ""},
        {"Jane", "jane@bad..domain", std::string(kMailbox), "Invalid e-mail address: 'jane@bad..domain'", "", ""},
        // An IP address followed by a blank line would push the headers after it into the body.
        {"Jane", "eve@1.2.3.4\r\n\r\nbody", std::string(kMailbox), "Invalid e-mail address: 'eve@1.2.3.4\r\n\r\nbody'",
         "", ""},
        {"Jane", "", "feedback@1.2.3.4\r\n\r\nbody", "Invalid email domain", "", ""},
        {"Jane", "", "feedback.zirerir.example", "Missing domain or user", "", ""},
        {"Jane", "", "a b@zirerir.example", "Invalid email user", "", ""},
        {"Jane", "", "feedback@zirerir..example", "Invalid email domain", "", ""},
        // The user's address is checked first.
        {"Jane", "bad", "also bad", "Invalid e-mail address: 'bad'", "", ""},
    };
    for (const auto& c : cases) {
        auto mail = compose_feedback(payload(c.display_name, c.from_email, "s", "<p>x</p>"), c.mailbox,
                                     json::object(), kBoundary, kDate);
        // A failed result holds no message, so these rows end here after the error text is
        // compared.
        if (!c.error.empty()) {
            ASSERT_FALSE(mail.ok()) << c.from_email;
            EXPECT_EQ(mail.error(), c.error);
            continue;
        }
        ASSERT_TRUE(mail.ok()) << c.from_email << ": " << mail.error();
        EXPECT_EQ(mail->envelope_from, c.envelope_from);
        // From has to be the first header: everything up to the first CRLF is compared.
        EXPECT_EQ(mail->message.substr(0, mail->message.find("\r\n")), c.from_header);
        const bool own_address = c.envelope_from != kMailbox;
        EXPECT_EQ(mail->message.find("\r\nReply-To: " + c.from_header.substr(6) + "\r\n") != std::string::npos, own_address)
            << c.from_email;
    }
}

// The names of every header line, block by block (the message's, then each part's).
std::vector<std::string> header_names(const std::string& message) {
    std::vector<std::string> names;
    // A message opens with headers; a blank line switches to body text, where nothing is collected
    // until the next part begins.
    bool in_headers = true;
    std::size_t start = 0;
    while (start < message.size()) {
        std::size_t end = message.find("\r\n", start);
        std::string line = message.substr(start, end - start);
        start = end + 2;
        if (in_headers) {
            // A line that starts with a space continues the header before it and adds no name.
            if (line.empty()) in_headers = false;
            else if (line[0] != ' ') names.push_back(line.substr(0, line.find(':')));
        } else if (line.rfind("--", 0) == 0 && line.find(kBoundary) == 2 && line.size() == 42) {
            // Two dashes and the 40 characters of kBoundary make 42. The closing delimiter has two
            // more dashes, 44 in all, so it doesn't start a new block.
            in_headers = true;
        }
    }
    return names;
}

TEST(FeedbackCompose, TypedTextAddsNoHeaderLine) {
    // Holds a line break with a Bcc header, then a blank line with another header after it, so
    // text copied raw would show up as extra names or as an early end of the headers.
    const std::string evil = "x\r\nBcc: victim@example.com\r\n\r\nX-Evil: 1\n";
    FeedbackPayload p = payload(evil, "jane@example.com", evil, "<p>" + evil + "</p>");
    // The first attachment carries the text as name, media type and content; the second hides a
    // line break inside a quoted charset.
    p.attachments = {{evil, evil, bytes(evil)}, {evil, "text/plain; charset=\"a\r\nX-Evil: 1\"", bytes("ok")}};
    auto mail = compose_feedback(p, kMailbox, json::object(), kBoundary, kDate);
    ASSERT_TRUE(mail.ok()) << mail.error();
    const std::vector<std::string> part = {"Content-Type", "Content-Transfer-Encoding"};
    const std::vector<std::string> attachment = {"Content-Disposition", "Content-Type", "Content-Transfer-Encoding"};
    std::vector<std::string> expected = {"From", "To", "Subject", "Reply-To", "MIME-Version", "Date", "Content-Type"};
    expected.insert(expected.end(), part.begin(), part.end());
    // Three blocks for two attachments in the payload: the composer adds one of its own, even for
    // empty settings.
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), attachment.begin(), attachment.end());
    // The full list is compared in order, so a single additional, missing or moved header fails
    // the test.
    EXPECT_EQ(header_names(mail->message), expected);
    // Unparsable media types fall back rather than carrying the text along.
    const std::string fallback = "Content-Type: text/plain; charset=utf-8\r\n";
    const std::size_t first = mail->message.find(fallback);
    ASSERT_NE(first, std::string::npos);
    // Searching again from first + 1 demands a second occurrence, as both attachments above have a
    // type that can't be parsed.
    EXPECT_NE(mail->message.find(fallback, first + 1), std::string::npos);
}

TEST(FeedbackCompose, MessageStaysAsciiForAsciiAddresses) {
    // Non-ASCII text goes in by each way except the address: name, subject, body, file name, raw
    // attachment bytes and settings.
    FeedbackPayload p = payload("J\u00f6rg", "joerg@example.com", "Gr\u00fc\u00dfe", "<p>\u00fc</p>");
    p.attachments = {{"\u00fc.bin", "application/octet-stream", {0xff, 0x00, 0x80}}};
    auto mail = compose_feedback(p, kMailbox, json{{"name", "\u00fc"}}, kBoundary, kDate);
    ASSERT_TRUE(mail.ok());
    // Without the cast, a signed char of 0xC3 would be negative and pass as smaller than 0x80.
    for (char c : mail->message) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST(FeedbackCompose, SettingsCopy) {
    struct Case {
        json settings;
        // Keys come out sorted by their bytes, "Z" before "a" before "é", with an indent of two.
        // dwsPassword is emptied only in objects listed under players; at the top level it stays,
        // and a players value that is no array is copied unchanged.
        std::string text;
    } cases[] = {
        {json::object(), "{}"},
        {json::array(), "[]"},
        {json("just text"), "\"just text\""},
        {json{{"players", "none"}, {"dwsPassword", "top-level stays"}},
         "{\n  \"dwsPassword\": \"top-level stays\",\n  \"players\": \"none\"\n}"},
        {json{{"players", json::array({json{{"dwsPassword", "pw"}, {"b", 1}, {"a", nullptr}}, json::array({"x"})})}},
         "{\n  \"players\": [\n    {\n      \"a\": null,\n      \"b\": 1,\n      \"dwsPassword\": \"\"\n    },\n"
         "    [\n      \"x\"\n    ]\n  ]\n}"},
        {json{{"\u00e9", "\u00fc"}, {"Z", 1}, {"a", 2}}, "{\n  \"Z\": 1,\n  \"a\": 2,\n  \"\u00e9\": \"\u00fc\"\n}"},
    };
    for (const auto& c : cases) EXPECT_EQ(settings_attachment(c.settings), c.text) << c.settings.dump();
}

TEST(FeedbackCompose, BoundariesAreFreshAndFromTheAlphabet) {
    const std::string a = random_boundary();
    // header_names counts on this length when it looks for delimiter lines of 42 characters.
    EXPECT_EQ(a.size(), 40u);
    // With letters and digits alone, the boundary is valid in the Content-Type header without
    // quotes.
    EXPECT_EQ(a.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"), std::string::npos);
    EXPECT_NE(a, random_boundary());
}

}  // namespace
}  // namespace zr::mail
