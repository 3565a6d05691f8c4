// The feedback message from a form payload: address checks, header encodings, the body.
// Fields (split at 0xFF): display name, sender address, subject, HTML, attachment name,
// attachment media type, attachment bytes, stored settings (JSON).
#include "fuzz_target.hpp"
#include "lib/core/text.hpp"
#include "lib/feedback/address.hpp"
#include "lib/feedback/feedback_mail.hpp"

namespace {

// Fixed, like the time passed to compose_feedback, so that a stored input meets the same boundary
// and date at each replay.
constexpr std::string_view kBoundary = "Zr0fuzzBoundary0123456789abcdefghijklmno";

// The bytes are read as unsigned: with a signed char, those from 0x80 up would be negative, pass
// the <= 0x20 test and make UTF-8 text count as control characters.
bool has_control_or_space(std::string_view s) {
    for (unsigned char c : s) {
        if (c <= 0x20 || c == 0x7F) return true;
    }
    return false;
}

// RFC 5322: CR and LF only as pairs, no line longer than 998 octets, and the head made of
// fields (name, colon) and their folded continuations, exactly the ones we write.
void check_message(std::string_view m, bool with_reply_to) {
    using zr::fuzz::violated;
    for (std::size_t i = 0; i < m.size(); ++i) {
        // The detail shows up to 80 bytes before the fault and 160 in all; near the start the
        // window begins at 0 so that the subtraction can't wrap.
        if (m[i] == '\r' && (i + 1 >= m.size() || m[i + 1] != '\n')) violated("no bare CR", m.substr(i > 80 ? i - 80 : 0, 160));
        if (m[i] == '\n' && (i == 0 || m[i - 1] != '\r')) violated("no bare LF", m.substr(i > 80 ? i - 80 : 0, 160));
    }
    std::vector<std::string> names;
    bool in_head = true;
    std::size_t start = 0;
    while (start < m.size()) {
        std::size_t end = m.find("\r\n", start);
        // A last line without CRLF ends with the message; start then becomes size + 2 and the loop
        // stops.
        if (end == std::string_view::npos) end = m.size();
        const std::string_view line = m.substr(start, end - start);
        // The CRLF is not counted: 998 octets pass, 999 don't. This holds for body lines as well
        // as the head.
        if (line.size() > 998) violated("no line over 998 octets", line.substr(0, 200));
        if (in_head) {
            if (line.empty()) {
                // The first empty line ends the head; from there on only the length is checked.
                in_head = false;
            } else if (line[0] == ' ' || line[0] == '\t') {
                if (names.empty()) violated("the head starts with a field", line);
            } else {
                const std::size_t colon = line.find(':');
                if (colon == std::string_view::npos || colon == 0) violated("every head line is a field or folded", line);
                for (unsigned char c : line.substr(0, colon)) {
                    // Space is 32 and so refused: "Subject : x" fails although it has a colon.
                    if (c < 33 || c > 126) violated("field names are printable ASCII", line);
                }
                names.emplace_back(line.substr(0, colon));
            }
        }
        start = end + 2;
    }
    // The comparison covers order and number too. A subject that managed to bring in "\r\nBcc: x"
    // would add a name to the list and fail here.
    std::vector<std::string> want{"From", "To", "Subject"};
    if (with_reply_to) want.emplace_back("Reply-To");
    want.insert(want.end(), {"MIME-Version", "Date", "Content-Type"});
    if (names != want) {
        std::string got;
        for (const auto& n : names) got += n + " ";
        violated("the head holds exactly our fields", got);
    }
}

}  // namespace

ZR_FUZZ_TARGET(mime) {
    using namespace zr;
    const auto f = fuzz::fields(fuzz::as_text(data, size), 8);
    if (mail::validate_address(f[1]).ok() && has_control_or_space(f[1])) {
        fuzz::violated("an accepted address holds no control character or space", f[1]);
    }
    FeedbackPayload payload;
    payload.display_name = f[0];
    payload.from_email = f[1];
    payload.subject = f[2];
    payload.html_body = f[3];
    // One non-empty field is enough, so attachments without a name, type or content are tried too.
    // The bytes never hold 0xFF, which cuts the fields.
    if (!f[4].empty() || !f[5].empty() || !f[6].empty()) {
        payload.attachments.push_back(FeedbackAttachment{f[4], f[5], std::vector<std::uint8_t>(f[6].begin(), f[6].end())});
    }
    nlohmann::json settings = nlohmann::json::parse(f[7], nullptr, /*allow_exceptions=*/false);
    // A missing field is empty and doesn't parse, so short inputs go on with an empty object.
    if (settings.is_discarded()) settings = nlohmann::json::object();

    auto mail = mail::compose_feedback(payload, "feedback@example.org", settings, kBoundary, 1781000000);
    if (!mail) return 0;
    if (has_control_or_space(mail->envelope_from)) fuzz::violated("the envelope sender is one clean word", mail->envelope_from);
    // Reply-To is expected only when something is left after trimming: a sender of blanks alone
    // counts as none.
    check_message(mail->message, !trim_unicode(f[1]).empty());
    return 0;
}
