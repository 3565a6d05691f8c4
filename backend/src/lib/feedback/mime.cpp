/*
 * Builds the text of one multipart/mixed message in a single string. compose_message writes the
 * headers through HeaderWriter, then hands the HTML and the attachments in turn to write_part,
 * which adds a delimiter, the part's own headers and the body in the chosen transfer encoding. A
 * HeaderWriter appends straight to the output and ends its header in its destructor, so each one
 * sits in its own block and must be gone before anything else is appended. Values that ASCII
 * headers cannot carry become encoded words or percent escapes. Nothing is kept between calls.
 */
#include "lib/feedback/mime.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lib/core/encoding.hpp"

namespace zr::mail {

namespace {

// A target for folding, not a hard limit: a single unit longer than this is still written whole,
// up to kMaxLine where the callers check it.
constexpr std::size_t kMaxHeaderLine = 76;
constexpr std::size_t kMaxLine = 998;  // octets before CR LF, the limit of every line of a message
// Counts the "=" of a soft break but not the CR LF.
constexpr std::size_t kMaxBodyLine = 76;
constexpr std::string_view kCrlf = "\r\n";

// The characters that end a token in a MIME header; a parameter value holding one has to be
// quoted.
bool is_tspecial(char c) { return std::string_view("()<>@,;:\\\"/[]?=").find(c) != std::string_view::npos; }
// Bytes of 0x80 and above fail whether char is signed (they are negative) or unsigned (they pass
// 0x7F).
bool is_token_char(char c) { return c > 0x20 && c < 0x7F && !is_tspecial(c); }

// Writes one header, folding before a space where a line would pass 76 characters.
class HeaderWriter {
public:
    // Counts the name and ": " as used, so "Subject" starts with line_ at 9. The string must
    // outlive the writer.
    HeaderWriter(std::string& out, std::string_view name) : out_(out), name_length_(name.size()) {
        out_ += name;
        out_ += ": ";
        line_ = name.size() + 2;
    }
    ~HeaderWriter() { out_ += kCrlf; }

    // One unit that is never split.
    void word(std::string_view w) {
        if (!first_) {
            // The 1 is the separating space: at line_ 70 a word of 5 characters still fits (76),
            // one of 6 folds. The first word skips this, since ": " already ends in a space and a
            // fold there would leave the header's first line empty.
            if (line_ + 1 + w.size() > kMaxHeaderLine) fold();
            out_ += ' ';
            ++line_;
        }
        out_ += w;
        line_ += w.size();
        first_ = false;
    }
    // Text whose spaces are all places where the line may fold.
    void words(std::string_view text) {
        // Two spaces in a row give an empty word between them, so "a  b" is written back with both
        // its spaces.
        std::size_t start = 0;
        while (true) {
            std::size_t sp = text.find(' ', start);
            word(text.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
            if (sp == std::string_view::npos) return;
            start = sp + 1;
        }
    }
    // UTF-8 text as B-encoded words, as many characters in each as fit on the line.
    void encoded(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            // Zero means not even one character fits in what is left of the line. The text then
            // moves to a fresh line and is measured again.
            std::size_t take = fitting_bytes(text, pos);
            if (take == 0 && !first_) {
                fold();
                take = fitting_bytes(text, pos);
            }
            // Takes at least one character whatever the room, so the loop moves on even behind a
            // very long header name.
            if (take == 0) take = code_point_length(text, pos);
            word("=?utf-8?b?" + base64_encode(text.substr(pos, take)) + "?=");
            pos += take;
        }
    }
    // A unit that starts a line of its own.
    void line(std::string_view w) {
        // The length of w is not checked here; write_continuations cuts its pieces to fit
        // beforehand.
        fold();
        out_ += ' ';
        out_ += w;
        line_ = 1 + w.size();
        first_ = false;
    }
    // Whether w, written as one unit, would pass the line limit wherever it stands (after the
    // header name, or alone on a folded line).
    bool too_long(std::string_view w) const { return std::max<std::size_t>(name_length_ + 2, 1) + w.size() > kMaxLine; }
    // Characters left on this line after the separating space (none after an overlong word).
    std::size_t room() const {
        // With 60 characters written and a word before, 61 count as used and 15 remain. The test
        // below keeps the unsigned subtraction from wrapping.
        const std::size_t used = line_ + (first_ ? 0 : 1);
        return used >= kMaxHeaderLine ? 0 : kMaxHeaderLine - used;
    }

private:
    // Writes only the line end. The caller must add a space next, because a line without leading
    // white space would start a new header.
    void fold() {
        out_ += kCrlf;
        line_ = 0;
    }
    // Length taken from the lead byte: 0xE2 gives 3, and a stray continuation byte counts as 1.
    // The result is cut at the end of the text, so a truncated sequence cannot read past it.
    static std::size_t code_point_length(std::string_view text, std::size_t pos) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        std::size_t n = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        return std::min(n, text.size() - pos);
    }
    // Bytes from pos, ending on a character boundary, whose encoded word fits on this line.
    std::size_t fitting_bytes(std::string_view text, std::size_t pos) const {
        const std::size_t overhead = 12;  // "=?utf-8?b?" and "?="
        const std::size_t avail = std::min<std::size_t>(room(), 75);  // the longest encoded word
        std::size_t taken = 0;
        while (pos + taken < text.size()) {
            std::size_t n = taken + code_point_length(text, pos + taken);
            // Base64 turns each started group of 3 bytes into 4 characters. At the start of a
            // Subject 67 are free, so 39 bytes fit (12 + 52 = 64) and 42 do not (12 + 56 = 68); on
            // a folded line the most is 45 bytes.
            if (overhead + (n + 2) / 3 * 4 > avail) break;
            taken = n;
        }
        return taken;
    }

    std::string& out_;
    std::size_t name_length_;
    // Characters on the current line, without its CR LF.
    std::size_t line_ = 0;
    // True until the first unit is written, which takes no separating space.
    bool first_ = true;
};

// Whether one of the space-separated words of text is too long for a header line.
bool has_overlong_word(const HeaderWriter& h, std::string_view text) {
    // Splits exactly as HeaderWriter::words does, so the answer holds for the units that call
    // would write.
    for (std::size_t start = 0;;) {
        std::size_t sp = text.find(' ', start);
        if (h.too_long(text.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start)))
            return true;
        if (sp == std::string_view::npos) return false;
        start = sp + 1;
    }
}

// Writes the name in the simplest form that can carry it: Support as it is, "Help Desk" quoted
// because of its space, and anything else, such as a comma or a non-ASCII letter, as encoded
// words. The address follows in angle brackets, or stands bare when there is no name.
void write_mailbox(HeaderWriter& h, const Mailbox& m) {
    if (!m.name.empty()) {
        bool plain = true;
        bool quotable = true;
        for (char c : m.name) {
            const bool word_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                   c == '-' || c == '.' || c == '_';
            if (!word_char) plain = false;
            if (!word_char && c != ' ' && c != '"' && c != '\\') quotable = false;
        }
        // Built before the form is chosen, because the length check has to see the added
        // backslashes and quotes.
        std::string quoted = "\"";
        for (char c : m.name) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        quoted += '"';
        // Encoded words fold where a plain or quoted word could not.
        if (plain && !h.too_long(m.name)) {
            h.word(m.name);
        } else if (quotable && !has_overlong_word(h, quoted)) {
            h.words(quoted);
        } else {
            h.encoded(m.name);
        }
        h.words("<" + m.address + ">");
        return;
    }
    h.words(m.address);
}

// CR and LF count too: inside base64 a line break in the subject cannot end the header and start
// another.
bool needs_encoding(std::string_view word) {
    for (char ch : word) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x80 || c == 0 || c == '\r' || c == '\n') return true;
    }
    return false;
}

// Words that need it become encoded words; a run of them (with the spaces between) goes
// into one encoded text, since readers drop the space between adjacent encoded words.
void write_unstructured(HeaderWriter& h, std::string_view text) {
    // Views into text, empty ones included, so runs of spaces survive and a span from one word to
    // a later one can be taken by pointer.
    std::vector<std::string_view> words;
    for (std::size_t start = 0;;) {
        std::size_t sp = text.find(' ', start);
        words.push_back(text.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        if (sp == std::string_view::npos) break;
        start = sp + 1;
    }
    // A word too long for any line goes out as encoded words, which fold.
    auto must_encode = [&h](std::string_view w) { return needs_encoding(w) || h.too_long(w); };
    for (std::size_t i = 0; i < words.size();) {
        if (!must_encode(words[i])) {
            h.word(words[i++]);
            continue;
        }
        // The run ends at the last word that needs encoding. Empty words are passed over but do
        // not extend it: in "é  ü" all of it is one run, while in "é a ü" the plain "a" splits it
        // into two encoded texts.
        std::size_t last = i;
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            if (must_encode(words[j])) last = j;
            else if (!words[j].empty()) break;
        }
        // Both words lie in the same text, so this span also takes in the spaces between them.
        const char* begin = words[i].data();
        const char* end = words[last].data() + words[last].size();
        h.encoded(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        i = last + 1;
    }
}

bool is_printable_ascii(std::string_view s) {
    for (char c : s) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// Continuation parameters filename*0, filename*1 ... one a line; an escape ("\\x" in a
// quoted value, "%XX" in an extended one) is never cut.
void write_continuations(HeaderWriter& h, std::string_view value, bool quoted) {
    const char escape = quoted ? '\\' : '%';
    const std::size_t escape_length = quoted ? 2 : 3;
    const std::string_view quote = quoted ? "\"" : "";
    std::size_t pos = 0;
    for (int index = 0; pos < value.size(); ++index) {
        const std::string head = "filename*" + std::to_string(index) + (quoted ? "=\"" : "*=");
        // Room for the value in one piece: for index 0 a quoted piece has 76 - 1 - 12 - 1 - 1 = 61
        // characters and an extended one 62. An index of two digits costs one more.
        const std::size_t avail = kMaxHeaderLine - 1 - head.size() - quote.size() - 1;  // leading space, ";"
        std::size_t end = pos;
        while (end < value.size()) {
            // Both callers have escaped the value already, so an escape character met here begins
            // a whole escape and can be stepped over as one.
            const std::size_t n = value[end] == escape ? escape_length : 1;
            if (end - pos + n > avail) break;
            end += n;
        }
        std::string param = head + std::string(value.substr(pos, end - pos)) + std::string(quote);
        pos = end;
        // Separates the parameters; the last piece gets none.
        if (pos < value.size()) param += ';';
        h.line(param);
    }
}

// Picks one of three forms: a single quoted parameter for a short printable name, quoted
// continuations for a long one, and percent-encoded continuations for a name with any other byte.
void write_filename(HeaderWriter& h, std::string_view name) {
    if (is_printable_ascii(name)) {
        std::string escaped;
        for (char c : name) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        const std::string whole = "filename=\"" + escaped + "\"";
        // The 1 is the space before the parameter. With 11 characters for filename="" this leaves
        // 64 for the escaped name.
        if (1 + whole.size() <= kMaxHeaderLine) {
            h.word(whole);
        } else {
            write_continuations(h, escaped, true);
        }
        return;
    }
    // The charset mark is part of the value, so it lands in piece 0 alone, ahead of the encoded
    // name.
    std::string value = "utf-8''";
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            value += static_cast<char>(c);
        } else {
            // Holds "%", two hex digits and the closing NUL. The two bytes of "é" become %C3%A9.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            value += buf;
        }
    }
    write_continuations(h, value, false);
}

// A null attachment marks the HTML part, which gets no Content-Disposition. The encoding must have
// been chosen for this very body, since nothing is checked here.
void write_part(std::string& out, std::string_view boundary, const AttachmentPart* attachment,
                std::string_view media_type, TransferEncoding enc, std::string_view body) {
    out += "--";
    out += boundary;
    out += kCrlf;
    if (attachment != nullptr) {
        HeaderWriter h(out, "Content-Disposition");
        h.word("attachment;");
        write_filename(h, attachment->file_name);
    }
    {
        HeaderWriter h(out, "Content-Type");
        h.words(media_type);
    }
    {
        HeaderWriter h(out, "Content-Transfer-Encoding");
        h.word(encoding_name(enc));
    }
    // The empty line that ends the part's headers.
    out += kCrlf;
    switch (enc) {
        // Only this encoding changes line ends. The other two encode the body byte for byte, so a
        // lone LF comes back as a lone LF after decoding.
        case TransferEncoding::SevenBit: out += crlf_line_ends(body); break;
        case TransferEncoding::QuotedPrintable: out += encode_quoted_printable(body); break;
        case TransferEncoding::Base64: out += encode_base64_lines(body); break;
    }
    // This line end belongs to the delimiter that follows, so the decoded part does not gain a
    // line.
    out += kCrlf;
}

// The first line may hold 75 characters, a later one 74, because its distance is measured from the
// LF before it. A CR before the LF counts as a character of the line.
bool has_long_line(std::string_view s) {
    std::size_t prev = 0;  // the LF before the line (counted), or the start
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n') {
            if (i - prev > 75) return true;
            prev = i;
        }
    }
    return s.size() - prev > 75;
}

// 7bit bodies go out as they are but for LF becoming CR LF: a NUL or a CR without its LF would
// reach the message bare (RFC 2045 section 2.7).
bool fits_seven_bit(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\0' || (s[i] == '\r' && (i + 1 == s.size() || s[i + 1] != '\n'))) return false;
    }
    return !has_long_line(s);
}

// Counts the bytes outside printable ASCII and tab. CR and LF are included, even where they form a
// pair.
std::size_t special_count(std::string_view s) {
    std::size_t n = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) ++n;
    }
    return n;
}

bool all_ascii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// Quoted-printable triples each special byte, base64 adds a third to everything. Of 30 bytes, 10
// special ones still give quoted-printable and 11 give base64; with fewer than 3 bytes a single
// one is enough.
TransferEncoding choose_after_ascii_check(std::string_view s) {
    return special_count(s) > s.size() / 3 ? TransferEncoding::Base64 : TransferEncoding::QuotedPrintable;
}

std::size_t skip_ows(std::string_view s, std::size_t pos) {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
    return pos;
}

// Returns pos itself when no token starts there, which is how the parser notices a missing piece.
std::size_t scan_token(std::string_view s, std::size_t pos) {
    while (pos < s.size() && is_token_char(s[pos])) ++pos;
    return pos;
}

}  // namespace

// Walks the text once and copies only recognised pieces, with uniform separators: " text/plain
// ;charset=utf-8 " becomes "text/plain; charset=utf-8". Any piece out of place gives nullopt for
// the whole text, not a shortened type.
std::optional<std::string> parse_media_type(std::string_view text) {
    std::size_t pos = skip_ows(text, 0);
    std::size_t end = scan_token(text, pos);
    if (end == pos || end >= text.size() || text[end] != '/') return std::nullopt;
    std::size_t sub_end = scan_token(text, end + 1);
    if (sub_end == end + 1) return std::nullopt;
    std::string out(text.substr(pos, sub_end - pos));
    pos = skip_ows(text, sub_end);
    // Each round starts at the ";" before a parameter, or at the first character that fits
    // nowhere.
    while (pos < text.size()) {
        if (text[pos] != ';') return std::nullopt;
        pos = skip_ows(text, pos + 1);
        if (pos == text.size()) break;  // a trailing ";" adds nothing
        std::size_t name_end = scan_token(text, pos);
        if (name_end == pos) return std::nullopt;
        std::string_view name = text.substr(pos, name_end - pos);
        pos = skip_ows(text, name_end);
        if (pos >= text.size() || text[pos] != '=') return std::nullopt;
        pos = skip_ows(text, pos + 1);
        std::size_t value_start = pos;
        // A quoted value is copied with its quotes and backslashes. Control characters other than
        // tab are refused, so no CR or LF gets into the header this way.
        if (pos < text.size() && text[pos] == '"') {
            ++pos;
            while (true) {
                if (pos >= text.size()) return std::nullopt;
                const auto c = static_cast<unsigned char>(text[pos]);
                if (c == '"') break;
                // Steps over both characters, so an escaped quote does not end the value.
                if (c == '\\') {
                    if (pos + 1 >= text.size()) return std::nullopt;
                    const auto e = static_cast<unsigned char>(text[pos + 1]);
                    if (!((e >= 0x20 && e <= 0x7E) || e == '\t')) return std::nullopt;
                    pos += 2;
                    continue;
                }
                if (!((c >= 0x20 && c <= 0x7E) || c == '\t')) return std::nullopt;
                ++pos;
            }
            ++pos;
        } else {
            pos = scan_token(text, pos);
            if (pos == value_start) return std::nullopt;
        }
        out += "; ";
        out += name;
        out += '=';
        out += text.substr(value_start, pos - value_start);
        pos = skip_ows(text, pos);
    }
    // A piece that no folding could bring within a line of "Content-Type: " is not sent.
    for (std::size_t start = 0;;) {
        const std::size_t sp = out.find(' ', start);
        const std::size_t end = sp == std::string::npos ? out.size() : sp;
        // The prefix takes 14 characters, which leaves 984 for the longest piece between two
        // spaces.
        if (std::string_view("Content-Type: ").size() + end - start > kMaxLine) return std::nullopt;
        if (sp == std::string::npos) break;
        start = sp + 1;
    }
    return out;
}

std::string_view encoding_name(TransferEncoding e) {
    switch (e) {
        case TransferEncoding::SevenBit: return "7bit";
        case TransferEncoding::QuotedPrintable: return "quoted-printable";
        case TransferEncoding::Base64: return "base64";
    }
    return "base64";
}

// Unlike attachment bytes, text with non-ASCII letters may still go out as quoted-printable, as
// long as no more than a third of its bytes are special.
TransferEncoding choose_text_encoding(std::string_view text) {
    if (all_ascii(text) && fits_seven_bit(text)) return TransferEncoding::SevenBit;
    return choose_after_ascii_check(text);
}

TransferEncoding choose_byte_encoding(std::string_view bytes) {
    if (!all_ascii(bytes)) return TransferEncoding::Base64;
    if (fits_seven_bit(bytes)) return TransferEncoding::SevenBit;
    return choose_after_ascii_check(bytes);
}

std::string crlf_line_ends(std::string_view text) {
    std::string out;
    // Guesses one added CR for every 32 bytes; more of them only cost a reallocation.
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

std::string encode_quoted_printable(std::string_view in) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    std::size_t line = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const auto c = static_cast<unsigned char>(in[i]);
        // Only a full CR LF pair is a hard break. A CR or LF on its own falls through and is
        // written as =0D or =0A.
        if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') {
            out += kCrlf;
            line = 0;
            ++i;
            continue;
        }
        const bool at_line_end =
            i + 1 == in.size() || (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n');
        // A space or tab at the end of a line is encoded, because mail systems may strip trailing
        // white space.
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !at_line_end);
        const std::size_t width = literal ? 1 : 3;
        // Leave room for the "=" of a soft break unless this ends the line anyway.
        const std::size_t limit = at_line_end ? kMaxBodyLine : kMaxBodyLine - 1;
        // With 75 characters on the line, one more literal fits if it ends the line (76).
        // Otherwise the soft break comes first, and its "=" is the 76th character.
        if (line + width > limit) {
            out += "=\r\n";
            line = 0;
        }
        if (literal) {
            out += static_cast<char>(c);
        } else {
            out += '=';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
        line += width;
    }
    return out;
}

std::string encode_base64_lines(std::string_view bytes) {
    // A multiple of 3, so padding can appear only in the last line.
    constexpr std::size_t chunk = 57;  // 76 characters of output
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4 + bytes.size() / chunk * 2 + 2);
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
        // Written before every line but the first, which leaves none after the last and gives an
        // empty result for empty input.
        if (pos > 0) out += kCrlf;
        out += base64_encode(bytes.substr(pos, chunk));
    }
    return out;
}

std::string format_date(std::int64_t unix_seconds) {
    using namespace std::chrono;
    // Fixed English names, since the mail date format does not follow the locale. The weekday
    // table starts at Sunday to match c_encoding.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_seconds t{seconds{unix_seconds}};
    // Rounds down for times before 1970 as well, so the time of day is not negative: -1 gives Wed,
    // 31 Dec 1969 23:59:59.
    const sys_days day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02u %s %04d %02d:%02d:%02d +0000", kDays[weekday{day}.c_encoding()],
                  static_cast<unsigned>(ymd.day()), kMonths[static_cast<unsigned>(ymd.month()) - 1],
                  static_cast<int>(ymd.year()), static_cast<int>(hms.hours().count()),
                  static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()));
    return buf;
}

std::string compose_message(const MessageContent& content) {
    // Allows for base64's growth by a third plus some room for headers. It only sizes the buffer,
    // so a low guess does no harm.
    std::size_t estimate = 2048 + content.html.size() * 4 / 3;
    for (const auto& a : content.attachments) estimate += 512 + a.data.size() * 4 / 3;
    std::string out;
    out.reserve(estimate);
    {
        HeaderWriter h(out, "From");
        write_mailbox(h, content.from);
    }
    {
        HeaderWriter h(out, "To");
        write_mailbox(h, content.to);
    }
    {
        HeaderWriter h(out, "Subject");
        write_unstructured(h, content.subject);
    }
    if (content.reply_to) {
        HeaderWriter h(out, "Reply-To");
        write_mailbox(h, *content.reply_to);
    }
    {
        HeaderWriter h(out, "MIME-Version");
        h.word("1.0");
    }
    {
        HeaderWriter h(out, "Date");
        h.words(format_date(content.date_unix_seconds));
    }
    {
        HeaderWriter h(out, "Content-Type");
        h.word("multipart/mixed;");
        // Kept as one unit so that a fold cannot cut it. The same text must not begin a line
        // inside a part after "--", or readers would end the part there.
        h.word("boundary=\"" + content.boundary + "\"");
    }
    out += kCrlf;

    const TransferEncoding html_enc = choose_text_encoding(content.html);
    if (html_enc == TransferEncoding::SevenBit) {
        write_part(out, content.boundary, nullptr, "text/html; charset=utf-8", html_enc, content.html);
    } else {
        // Line ends are made CR LF before encoding, since quoted-printable would otherwise write
        // each LF as =0A and lose the hard breaks. The 7bit branch leaves that to write_part.
        write_part(out, content.boundary, nullptr, "text/html; charset=utf-8", html_enc, crlf_line_ends(content.html));
    }
    for (const auto& a : content.attachments) {
        // Attachments are passed on as received, so those sent as quoted-printable or base64
        // decode to the same bytes.
        write_part(out, content.boundary, &a, a.media_type, choose_byte_encoding(a.data), a.data);
    }
    // The final delimiter, with "--" after the boundary as well, tells readers that no part
    // follows.
    out += "--";
    out += content.boundary;
    out += "--";
    out += kCrlf;
    return out;
}

}  // namespace zr::mail
