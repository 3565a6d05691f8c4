/*
 * Supplies fixed inputs for composing feedback mails: a boundary, a date, a mailbox and a list of
 * payloads, each tied to the file that holds its expected message. Everything is inline, so
 * several test programs or sources can include it. A caller walks cases() and passes payload and
 * settings on together with the constants; changing any of these values changes the composed
 * bytes, and the stored files must then change too.
 */
#pragma once
// The payloads behind the stored golden messages in fixtures/mail, shared by the composer
// tests and the tests that send through the test driver.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/model/records.hpp"

namespace zr::mail::golden {

using nlohmann::json;

// 40 characters, the same length that random_boundary returns.
inline constexpr std::string_view kBoundary = "Zq3vKx9TbW2mLp7RfN4sHd8YcJ6gAe1UoXiB5nVt";
inline constexpr std::int64_t kDate = 1797265431;  // Mon, 14 Dec 2026 16:23:51 +0000
inline constexpr std::string_view kMailbox = "feedback@zirerir.example";

// The length comes from the view, so a std::string with NUL bytes is copied whole, while a bare
// literal would end at its first NUL.
inline std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// Attachments start out empty; callers that need some assign them afterwards.
inline FeedbackPayload payload(std::string name, std::string from, std::string subject, std::string html) {
    return FeedbackPayload{std::move(name), std::move(from), std::move(subject), std::move(html), {}};
}

struct Case {
    std::string golden;  // file name in fixtures/mail
    FeedbackPayload payload;
    json settings;
};

inline std::vector<Case> cases() {
    const json settings_with_players = json::parse(R"({
        "theme": "ocean", "mode": "dark", "language": "de", "inspectorWidth": 320,
        "projectFilePath": "/home/j\u00f6rg/Lobby.sig",
        "players": [
            {"id": "player-1", "name": "Lobby", "ip": "10.0.0.5", "https": false,
             "dwsUsername": "admin", "dwsPassword": "hunter2", "model": "XT1144"},
            {"id": "player-2", "name": "Caf\u00e9", "dwsPassword": 12345},
            {"id": "player-3", "name": "No password"},
            "not an object"
        ],
        "empty": {}, "list": []
    })");

    // The first payload has only blanks as its address, so its name must not appear. Its body also
    // has a line starting with a dot, which matters once a message is sent over SMTP.
    return {
        {"plain.eml",
         payload("Ignored Name", "   ", "App feedback",
                 "<p>Hello,</p>\n<p>the designer works well.</p>\n.a line that starts with a dot\n"),
         json::object()},
        {"international.eml",
         payload("  J\u00f6rg M\u00fcller, M\u00fcller & S\u00f6hne GmbH \u3000",
                 " \tjoerg@example.com  ",
                 "Gr\u00fc\u00dfe aus K\u00f6ln: der Export nach \u00dcbersee klappt nicht \u2013 bitte um Hilfe",
                 "<p>\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440!</p>\n"
                 "<p>\u0412\u0441\u0451 \u0440\u0430\u0431\u043e\u0442\u0430\u0435\u0442.</p>\n"),
         settings_with_players},
        {"attachments.eml",
         [] {
             // The run of 120 letters is too long for a 7bit line, and the umlauts add bytes
             // outside ASCII.
             FeedbackPayload p = payload(
                 "Tester", "tester@example.com", "Attachments",
                 "<p>" + std::string(120, 'x') + "</p>\n<p>Gr\u00fc\u00dfe</p>\n");
             // The explicit 16 is needed because of the NULs: 8 bytes of PNG signature, 4 of
             // length and the 4 letters IHDR.
             std::string pixel = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
             // The cast keeps the low 8 bits: i = 37 gives 259, stored as 3. The content thus
             // mixes control, printable and high bytes.
             for (int i = 0; i < 100; ++i) pixel += static_cast<char>(i * 7);
             // The types include an empty and an unusable one, and the names a non-ASCII one and
             // one too long for a single header line.
             p.attachments = {
                 {"notes.txt", "text/plain; charset=utf-8", bytes("first line\nsecond line\r\nthird\n")},
                 {"log.txt", "text/plain ; charset=us-ascii", bytes(std::string(100, 'L') + "\nend=\n")},
                 {"pixel.png", "image/png", bytes(pixel)},
                 {"r\u00e9sum\u00e9 2026.pdf", "", bytes("%PDF-1.4\n")},
                 {"a-rather-long-attachment-name-for-the-screen-layout-of-the-lobby-2026.json", "bogus",
                  bytes("{}")},
             };
             return p;
         }(),
         settings_with_players},
    };
}

}  // namespace zr::mail::golden
