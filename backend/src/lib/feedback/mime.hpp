#pragma once
// The MIME message image: header encodings, transfer encodings and the multipart/mixed
// body. Pure functions: the boundary and the date come from the caller.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::mail {

struct Mailbox {
    std::string name;  // empty: the bare address is written
    std::string address;
};

// A media type (type "/" subtype, optional ";"-separated parameters) re-written from its
// parsed pieces, so nothing but the type itself can reach the header; nullopt when the text
// does not parse.
std::optional<std::string> parse_media_type(std::string_view text);

enum class TransferEncoding { SevenBit, QuotedPrintable, Base64 };
std::string_view encoding_name(TransferEncoding e);
// For the HTML text: 7bit only for ASCII with short lines, no NUL and no CR without its LF.
TransferEncoding choose_text_encoding(std::string_view text);
// For attachment bytes: any byte of 0x80 or above forces base64; 7bit as for the text.
TransferEncoding choose_byte_encoding(std::string_view bytes);

// 7bit: every LF without a CR before it becomes CR LF, nothing else changes.
std::string crlf_line_ends(std::string_view text);
// Quoted-printable, encoded lines of at most 76 characters; CR LF pairs stay hard breaks.
std::string encode_quoted_printable(std::string_view bytes);
// Base64 in lines of 76 characters separated by CR LF, no line end after the last.
std::string encode_base64_lines(std::string_view bytes);

struct AttachmentPart {
    std::string file_name;
    std::string media_type;  // already parsed (or the fallback)
    std::string_view data;   // bytes as received; the caller keeps them alive
};

struct MessageContent {
    Mailbox from;
    Mailbox to;
    std::string subject;
    std::optional<Mailbox> reply_to;
    std::int64_t date_unix_seconds = 0;
    std::string_view html;  // the caller keeps it alive
    std::vector<AttachmentPart> attachments;
    std::string boundary;
};

// "Mon, 14 Dec 2026 16:23:51 +0000"
std::string format_date(std::int64_t unix_seconds);
// The whole message: headers, then a multipart/mixed body of the HTML part and the
// attachments in order.
std::string compose_message(const MessageContent& content);

}  // namespace zr::mail
