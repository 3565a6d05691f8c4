/*
 * Tests the building blocks of a mail and then the headers they end up in. The first half feeds
 * tables to the pure functions: choice of transfer encoding, the encoders, line ends, media types
 * and dates. The second half changes one field of a small base message, composes it and cuts out a
 * single header to compare. Where the exact folding isn't the point, a small decoder turns the
 * header back into text, so a test can require short lines and unchanged content at once.
 */
#include <gtest/gtest.h>

#include "lib/core/encoding.hpp"
#include "lib/feedback/mime.hpp"

namespace zr::mail {
namespace {

// Takes the character first, the reverse of the std::string constructor.
std::string repeat(char c, std::size_t n) { return std::string(n, c); }

// Where 7bit is ruled out, the share of special bytes decides, and more than a third gives base64.
// 30 controls among 80 bytes exceed 26, and the 3 in "a\r\r\nb" exceed 5 / 3, so both rows expect
// base64; the single CR in "a\rb" is not more than 3 / 3 and stays quoted-printable.
TEST(Mime, TransferEncodingChoice) {
    using E = TransferEncoding;
    struct Case {
        std::string name;
        std::string body;
        E text;
        // Differs from text in one row only: a few non-ASCII letters keep text readable as
        // quoted-printable, while attachment bytes go to base64.
        E bytes;
    } cases[] = {
        {"empty", "", E::SevenBit, E::SevenBit},
        {"short ascii lines", "<p>hi</p>\n<p>there</p>\n", E::SevenBit, E::SevenBit},
        {"first line of 75", repeat('a', 75) + "\nb", E::SevenBit, E::SevenBit},
        {"first line of 76", repeat('a', 76) + "\nb", E::QuotedPrintable, E::QuotedPrintable},
        // Later lines count their preceding LF: 74 bytes plus the LF is the most.
        {"second line of 74", "a\n" + repeat('b', 74), E::SevenBit, E::SevenBit},
        {"second line of 75", "a\n" + repeat('b', 75), E::QuotedPrintable, E::QuotedPrintable},
        {"middle line of 75", "a\n" + repeat('b', 75) + "\nc", E::QuotedPrintable, E::QuotedPrintable},
        {"one non-ascii letter", "<p>Gr\xc3\xbc\xc3\x9f" "e</p>", E::QuotedPrintable, E::Base64},
        {"mostly non-ascii", "\xc3\xa4\xc3\xb6\xc3\xbc", E::Base64, E::Base64},
        // Special count 4 of 12 (CR LF twice) is not more than 12 / 3.
        {"long with few special bytes", repeat('x', 80) + "\r\n", E::QuotedPrintable, E::QuotedPrintable},
        {"long with many controls", std::string(30, '\x01') + repeat('x', 50), E::Base64, E::Base64},
        {"controls in short lines", std::string("\x01\x02\x03", 3), E::SevenBit, E::SevenBit},
        // 7bit would send these bytes bare: never without the LF of a CR, never a NUL.
        {"CR LF line ends", "a\r\nb\r\n", E::SevenBit, E::SevenBit},
        {"a CR alone", "a\rb", E::QuotedPrintable, E::QuotedPrintable},
        {"a CR at the end", "ab\r", E::QuotedPrintable, E::QuotedPrintable},
        {"a CR before CR LF", "a\r\r\nb", E::Base64, E::Base64},
        {"a NUL", std::string("a\0b", 3), E::QuotedPrintable, E::QuotedPrintable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_text_encoding(c.body), c.text) << c.name;
        EXPECT_EQ(choose_byte_encoding(c.body), c.bytes) << c.name;
    }
}

// Only CR LF together counts as a line end; a lone CR or LF is data and gets escaped. A blank
// before a line end or at the very end is escaped too, since mail transport may strip it.
TEST(Mime, QuotedPrintable) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "plain"},
        {"a=b", "a=3Db"},
        {"Gr\xc3\xbc\xc3\x9f" "e", "Gr=C3=BC=C3=9Fe"},
        {"trailing space \r\nnext\t\r\nend ", "trailing space=20\r\nnext=09\r\nend=20"},
        {"bare\nlf and\rcr", "bare=0Alf and=0Dcr"},
        {repeat('a', 76), repeat('a', 76)},
        {repeat('a', 77), repeat('a', 75) + "=\r\n" + "aa"},
        // An escape is never cut by a soft break.
        {repeat('a', 74) + "=", repeat('a', 74) + "=\r\n=3D"},
        {repeat('a', 73) + "=", repeat('a', 73) + "=3D"},
    };
    // The soft break's "=" counts towards the 76 characters. 77 letters therefore split into 75
    // plus "=" and a rest of 2. An escape after 73 letters ends exactly at 76 and stays, but after
    // 74 it would reach 77 and moves to the next line.
    for (const auto& c : cases) EXPECT_EQ(encode_quoted_printable(c.in), c.out) << c.in;
}

TEST(Mime, Base64Lines) {
    EXPECT_EQ(encode_base64_lines(""), "");
    EXPECT_EQ(encode_base64_lines("hi"), "aGk=");
    // 57 bytes fill one line of 76 characters, as each 3 bytes become 4. Two full lines and one
    // byte over show the breaks as well as the padding.
    const std::string bytes(57 * 2 + 1, '\xff');
    const std::string out = encode_base64_lines(bytes);
    const std::string line(76, '/');
    // All bits set give "/" for each group of six; the single byte left over becomes "/w==". There
    // is no CRLF after the last line.
    EXPECT_EQ(out, line + "\r\n" + line + "\r\n/w==");
}

TEST(Mime, SevenBitLineEnds) {
    // A lone LF gains a CR, an existing CR LF isn't doubled, and a lone CR passes through
    // unchanged.
    EXPECT_EQ(crlf_line_ends("a\nb\r\nc\rd\n\n"), "a\r\nb\r\nc\rd\r\n\r\n");
    EXPECT_EQ(crlf_line_ends("\n"), "\r\n");
}

TEST(Mime, MediaTypes) {
    struct Case {
        std::string in;
        // nullopt means refused. An accepted type is rewritten rather than copied: blanks around
        // ";" and "=" go, a trailing ";" is dropped, and letter case and quoted values stay as
        // they are.
        std::optional<std::string> out;
    } cases[] = {
        {"image/png", "image/png"},
        {"text/plain; charset=utf-8", "text/plain; charset=utf-8"},
        {"  text/plain ;charset = \"utf-8\" ; format=flowed ", "text/plain; charset=\"utf-8\"; format=flowed"},
        {"Application/Vnd.Custom+JSON", "Application/Vnd.Custom+JSON"},
        {"text/plain;", "text/plain"},
        {"multipart/mixed; boundary=\"a b;c\\\"d\"", "multipart/mixed; boundary=\"a b;c\\\"d\""},
        {"", std::nullopt},
        {"png", std::nullopt},
        {"image/", std::nullopt},
        {"/png", std::nullopt},
        {"image/png x", std::nullopt},
        {"image/png; name", std::nullopt},
        {"image/png; =x", std::nullopt},
        {"image/png; name=\"open", std::nullopt},
        {"text/plain\r\nBcc: victim@example.com", std::nullopt},
        {"text/plain; charset=\"a\r\nBcc: x\"", std::nullopt},
        {"text/pl\xc3\xa4in", std::nullopt},
        // Pieces that no folding brings within a line: 984 octets fit after "Content-Type: ".
        {"text/plain; x=" + repeat('v', 982), "text/plain; x=" + repeat('v', 982)},
        {"text/plain; x=" + repeat('v', 983), std::nullopt},
        {repeat('t', 1200) + "/plain", std::nullopt},
    };
    // At the length limit, "x=" and 982 letters make 984 octets and are accepted; one letter more
    // is refused.
    for (const auto& c : cases) EXPECT_EQ(parse_media_type(c.in), c.out) << c.in;
}

TEST(Mime, Dates) {
    EXPECT_EQ(format_date(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    // The same second as golden::kDate.
    EXPECT_EQ(format_date(1797265431), "Mon, 14 Dec 2026 16:23:51 +0000");
    // Century years are leap years only when divisible by 400. A rule that left out every century
    // would print 1 March here.
    EXPECT_EQ(format_date(951782400), "Tue, 29 Feb 2000 00:00:00 +0000");
}

// Header values: what reaches the message, and that every line stays within 76 characters.
std::string headers_of(const MessageContent& content) {
    std::string m = compose_message(content);
    // Adding 2 keeps the CRLF of the last header, which header_line needs to find where that
    // header ends.
    return m.substr(0, m.find("\r\n\r\n") + 2);
}

MessageContent base_content() {
    MessageContent s;
    // An empty name gives the bare address without angle brackets.
    s.from = {"", "me@example.com"};
    s.to = {"Lumatrope Zirerir", "feedback@example.com"};
    s.boundary = "B";
    return s;
}

std::string header_line(const std::string& headers, const std::string& name) {
    // The CRLF in front ties the match to the start of a line, so the name inside another header's
    // value isn't found.
    std::size_t at = headers.find("\r\n" + name + ": ");
    // The first header has no CRLF before it and is recognised by position 0 instead. A missing
    // header gives an empty string.
    if (headers.rfind(name + ": ", 0) == 0) at = 0;
    else if (at == std::string::npos) return "";
    else at += 2;
    std::size_t end = at;
    // Continue over folded lines.
    while (true) {
        end = headers.find("\r\n", end);
        // A space after the CRLF means the header goes on. The fold stays in the result, so tests
        // can compare exactly where lines break.
        if (end + 2 >= headers.size() || headers[end + 2] != ' ') break;
        end += 2;
    }
    return headers.substr(at, end - at);
}

// Three forms are expected: a name of letters, digits, ".", "_" and "-" stands bare; with spaces,
// quotes or backslashes it is quoted and escaped; a slash, comma, apostrophe, control or non-ASCII
// character turns the whole name into an encoded word.
TEST(Mime, DisplayNames) {
    struct Case {
        std::string name;
        // The last two rows sit around the 76-character limit. With the 52-character encoded word,
        // "From: " and the address part of 17 make 75 and stay on one line; with a word of 56 they
        // would make 79, so the address is folded.
        std::string header;
    } cases[] = {
        {"", "From: me@example.com"},
        {"J.R_Smith-Jones", "From: J.R_Smith-Jones <me@example.com>"},
        {"Jane Doe", "From: \"Jane Doe\" <me@example.com>"},
        {"Say \"hi\" \\ bye", "From: \"Say \\\"hi\\\" \\\\ bye\" <me@example.com>"},
        {"Slash/Name", "From: =?utf-8?b?U2xhc2gvTmFtZQ==?= <me@example.com>"},
        {"Jane Doe, Acme", "From: =?utf-8?b?SmFuZSBEb2UsIEFjbWU=?= <me@example.com>"},
        {"O'Neil", "From: =?utf-8?b?TydOZWls?= <me@example.com>"},
        {"J\xc3\xb6rg", "From: =?utf-8?b?SsO2cmc=?= <me@example.com>"},
        {"Evil\r\nBcc: victim@example.com", "From: =?utf-8?b?RXZpbA0KQmNjOiB2aWN0aW1AZXhhbXBsZS5jb20=?= <me@example.com>"},
        {"Evil\r\nBcc: victim@example.org, x", "From: =?utf-8?b?RXZpbA0KQmNjOiB2aWN0aW1AZXhhbXBsZS5vcmcsIHg=?=\r\n <me@example.com>"},
    };
    for (const auto& c : cases) {
        MessageContent s = base_content();
        s.from.name = c.name;
        EXPECT_EQ(header_line(headers_of(s), "From"), c.header) << c.name;
    }
    EXPECT_EQ(header_line(headers_of(base_content()), "To"), "To: \"Lumatrope Zirerir\" <feedback@example.com>");
}

// Encoding works word by word, with spaces as separators: plain words stay readable and only those
// with unusual bytes are encoded. "line\r\nBcc:" is one such word, so its line break vanishes into
// base64 and the address after it remains plain text.
TEST(Mime, Subjects) {
    struct Case {
        std::string subject;
        std::string header;
    } cases[] = {
        {"", "Subject: "},
        {"Hello there", "Subject: Hello there"},
        {"Gr\xc3\xbc\xc3\x9f" "e aus K\xc3\xb6ln", "Subject: =?utf-8?b?R3LDvMOfZQ==?= aus =?utf-8?b?S8O2bG4=?="},
        // Neighbouring encoded words share one encoded text so the space between survives.
        {"\xc3\xa4 \xc3\xb6", "Subject: =?utf-8?b?w6Qgw7Y=?="},
        {"\xc3\xa4  \xc3\xb6", "Subject: =?utf-8?b?w6QgIMO2?="},
        {"a  b", "Subject: a  b"},
        {"line\r\nBcc: victim@example.com", "Subject: =?utf-8?b?bGluZQ0KQmNjOg==?= victim@example.com"},
        {std::string("nul\0byte", 8), "Subject: =?utf-8?b?bnVsAGJ5dGU=?="},
    };
    for (const auto& c : cases) {
        MessageContent s = base_content();
        s.subject = c.subject;
        EXPECT_EQ(header_line(headers_of(s), "Subject"), c.header) << c.subject;
    }
}

// Decodes a header's encoded words and unfolds it, as a reader would.
std::string decode_header_value(std::string v) {
    // Unfolding removes the CRLF but keeps the space after it, which belongs to the value.
    for (std::size_t p; (p = v.find("\r\n ")) != std::string::npos;) v.erase(p, 2);
    std::string out;
    bool prev_encoded = false;
    std::size_t pos = 0;
    while (pos < v.size()) {
        std::size_t start = v.find("=?utf-8?b?", pos);
        std::string gap = v.substr(pos, start == std::string::npos ? std::string::npos : start - pos);
        if (start == std::string::npos) {
            out += gap;
            break;
        }
        // Blanks between two encoded words aren't part of the text and are dropped. In front of
        // the first word, or around plain text, they count.
        if (!(prev_encoded && gap.find_first_not_of(' ') == std::string::npos)) out += gap;
        // 10 is the length of "=?utf-8?b?", so the search for the end starts in the encoded text.
        std::size_t end = v.find("?=", start + 10);
        // Text that isn't valid base64 leaves a visible mark, so the comparison with the original
        // fails.
        out += base64_decode(v.substr(start + 10, end - start - 10)).value_or("<bad>");
        // Stays true from here on, because each later gap begins right after an encoded word.
        prev_encoded = true;
        pos = end + 2;
    }
    return out;
}

TEST(Mime, LongHeadersFoldWithinTheLine) {
    std::string non_ascii;
    for (int i = 0; i < 60; ++i) non_ascii += "\xc3\xa9";  // 120 bytes of "é"
    // 70 characters: with "Subject: " in front they make 79, so even one copy has to fold.
    const std::string words = "The quick brown fox jumps over the lazy dog and keeps running far away";
    const std::string unbreakable(90, 'w');
    struct Case {
        std::string subject;
        bool lines_fit;  // false: a word longer than a line stands alone on its line
    } cases[] = {
        {non_ascii, true},
        {words + " " + words, true},
        {words + " " + non_ascii + " " + words, true},
        {unbreakable + non_ascii, false},
        {unbreakable + " " + non_ascii, false},
    };
    for (const auto& c : cases) {
        MessageContent s = base_content();
        s.subject = c.subject;
        // The same long name in each row makes From fold as well, whatever the subject is.
        s.from.name = non_ascii;
        const std::string headers = headers_of(s);
        for (std::size_t start = 0, end; (end = headers.find("\r\n", start)) != std::string::npos; start = end + 2) {
            const std::string line = headers.substr(start, end - start);
            // Only the line that holds the 90-letter word is excused; the other lines of such a
            // message must still fit.
            if (c.lines_fit || line.find(unbreakable) == std::string::npos) {
                EXPECT_LE(line.size(), 76u) << line;
            }
        }
        // An encoded word may have at most 75 characters, measured here from its "=?" to its "?="
        // inclusive.
        for (std::size_t at = 0; (at = headers.find("=?utf-8?b?", at)) != std::string::npos; ++at)
            EXPECT_LE(headers.find("?=", at + 10) + 2 - at, 75u) << c.subject;
        // substr(9) drops "Subject: " and the 6 below drops "From: ", leaving the values to
        // decode.
        EXPECT_EQ(decode_header_value(header_line(headers, "Subject").substr(9)), c.subject);
        EXPECT_EQ(decode_header_value(header_line(headers, "From").substr(6)), non_ascii + " <me@example.com>");
    }
}

// No line of the message passes 998 octets: a word that would is written as encoded words.
TEST(Mime, WordsTooLongForALineAreEncoded) {
    const std::string fits(989, 'w');  // "Subject: " and this word make 998
    const std::string word1200(1200, 'w');
    struct Case {
        std::string name;
        std::string subject;
        std::string display_name;
        // True means the header equals the subject unchanged, without a fold or an encoded word
        // anywhere.
        bool subject_raw;  // the subject's word stays as it is
    } cases[] = {
        {"a word that just fits", fits, "", true},
        {"one octet more", fits + "w", "", false},
        {"a long word after others", "see " + word1200 + " there", "", false},
        {"a long plain display name", "s", word1200, true},
        {"a long word in a quoted display name", "s", "Jane " + word1200, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessageContent s = base_content();
        s.subject = c.subject;
        s.from.name = c.display_name;
        const std::string message = compose_message(s);
        // Goes through the whole message, body and part headers included. The length leaves out
        // the CRLF, which the limit of 998 doesn't count.
        for (std::size_t start = 0, end; (end = message.find("\r\n", start)) != std::string::npos; start = end + 2)
            ASSERT_LE(end - start, 998u) << message.substr(start, 60);
        const std::string headers = headers_of(s);
        const std::string subject = header_line(headers, "Subject");
        EXPECT_EQ(subject == "Subject: " + c.subject, c.subject_raw) << subject.substr(0, 60);
        // Decoding leaves plain text alone, so this holds for raw and encoded subjects alike and
        // shows that splitting loses nothing.
        EXPECT_EQ(decode_header_value(subject.substr(9)), c.subject);
        if (!c.display_name.empty()) {
            EXPECT_EQ(decode_header_value(header_line(headers, "From").substr(6)),
                      c.display_name + " <me@example.com>");
        }
    }
}

TEST(Mime, FileNames) {
    // Its first section fills a line exactly: 13 characters up to the opening quote, 59 of the
    // name, 2 for the escaped quote, then a quote and a semicolon make 76. The backslash stays
    // with the quote it escapes.
    const std::string long_ascii = "a-very-long-file-name-that-does-not-fit-on-one-header-line-\"quoted\"-" + repeat('x', 40) + ".txt";
    struct Case {
        std::string name;
        // ASCII names are quoted and get numbered sections only when one line is too short. A
        // non-ASCII or control character switches to percent-encoding, marked by the extra "*" and
        // the utf-8 prefix.
        std::string header;
    } cases[] = {
        {"notes.txt", "Content-Disposition: attachment; filename=\"notes.txt\""},
        {"my \"best\" notes.txt", "Content-Disposition: attachment; filename=\"my \\\"best\\\" notes.txt\""},
        {repeat('n', 50) + ".txt",
         "Content-Disposition: attachment;\r\n filename=\"" + repeat('n', 50) + ".txt\""},
        {long_ascii,
         "Content-Disposition: attachment;\r\n"
         " filename*0=\"a-very-long-file-name-that-does-not-fit-on-one-header-line-\\\"\";\r\n"
         " filename*1=\"quoted\\\"-xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx.txt\""},
        {"r\xc3\xa9sum\xc3\xa9 2026.pdf",
         "Content-Disposition: attachment;\r\n filename*0*=utf-8''r%C3%A9sum%C3%A9%202026.pdf"},
        {"evil\r\nContent-Type: text/html",
         "Content-Disposition: attachment;\r\n filename*0*=utf-8''evil%0D%0AContent-Type%3A%20text%2Fhtml"},
    };
    for (const auto& c : cases) {
        MessageContent s = base_content();
        s.attachments.push_back(AttachmentPart{c.name, "text/plain", "x"});
        const std::string m = compose_message(s);
        const std::size_t part = m.find("Content-Disposition");
        ASSERT_NE(part, std::string::npos);
        // Cuts the part from its first header to just before Content-Type; the 2 keeps the CRLF
        // that header_line looks for. If a file name broke out into its own Content-Type line, the
        // cut would come early and the comparison fail.
        EXPECT_EQ(header_line(m.substr(part, m.find("\r\nContent-Type", part) - part + 2), "Content-Disposition"), c.header)
            << c.name;
    }
    // Percent-encoded continuations split between escapes, never inside one.
    std::string many;
    // 40 characters of two bytes each become 80 escapes, 240 characters in all.
    for (int i = 0; i < 40; ++i) many += "\xc3\xa9";
    MessageContent s = base_content();
    s.attachments.push_back(AttachmentPart{many, "text/plain", "x"});
    const std::string m = compose_message(s);
    std::string expected = "Content-Disposition: attachment;\r\n filename*0*=utf-8''";
    std::string rest;
    for (int i = 0; i < 40; ++i) rest += "%C3%A9";
    // 76 - " filename*N*=" - ";" leaves 62: "utf-8''" and 18 escapes first, then 20 a line.
    expected += rest.substr(0, 54);
    // After the first 54 characters 186 remain: sections 1 to 3 take 60 each and section 4 the
    // last 6. substr stops at the end by itself.
    for (std::size_t pos = 54, n = 1; pos < rest.size(); pos += 60, ++n)
        expected += ";\r\n filename*" + std::to_string(n) + "*=" + rest.substr(pos, 60);
    // The CRLF makes sure that nothing follows the last section.
    expected += "\r\n";
    EXPECT_NE(m.find(expected), std::string::npos) << m;
}

}  // namespace
}  // namespace zr::mail
