/*
 * Turns a feedback payload into one e-mail and submits it over SMTP. send_feedback drives the
 * steps: read_mail_config loads the server settings, compose_feedback checks the addresses and
 * builds the message with the application's settings attached, and the result fills an SmtpRequest
 * for smtp_submit. The first failing step ends the run with its message, so nothing is submitted
 * without a complete configuration and accepted addresses. compose_feedback receives the boundary
 * and the time as arguments and draws neither itself.
 */
#include "lib/feedback/feedback_mail.hpp"

#include <random>

#include "config/config_file.hpp"
#include "config/settings_store.hpp"
#include "lib/core/text.hpp"
#include "lib/feedback/address.hpp"
#include "lib/feedback/mime.hpp"
#include "lib/feedback/smtp_client.hpp"
#include "platform/files.hpp"
#include "platform/machine_facts.hpp"

namespace zr::mail {

namespace {

constexpr std::string_view kFallbackMediaType = "text/plain; charset=utf-8";

std::string not_configured(const std::filesystem::path& file, std::string_view what) {
    return "feedback mail is not configured: " + file.string() + " " + std::string(what);
}

// A view, not a copy: data must outlive it and must not be resized meanwhile.
std::string_view bytes_of(const std::vector<std::uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace

Result<FeedbackMailConfig> read_mail_config(const std::filesystem::path& settings_dir) {
    const std::filesystem::path file = settings_dir / kMailConfigFileName;
    auto text = platform::read_file(file, kMaxOperatorFileBytes);
    if (!text) return Error{"feedback mail is not configured: read " + file.string() + ": " + text.error()};
    FeedbackMailConfig config;
    struct Key {
        std::string_view name;
        std::string* value;
    } keys[] = {{"smtp_host", &config.smtp_host},
                {"feedback_mailbox", &config.feedback_mailbox},
                {"smtp_user", &config.smtp_user},
                {"smtp_password", &config.smtp_password}};
    // All four keys are required, and an empty value counts as missing; the first one lacking is
    // named in the error.
    for (const Key& k : keys) {
        auto v = find_config_value(*text, k.name);
        if (!v || v->empty()) return Error{not_configured(file, "has no " + std::string(k.name))};
        *k.value = std::move(*v);
    }
    // The port is optional: without the key, config keeps its initial value. The range is checked
    // before the narrowing cast, which would turn 70000 into 4464.
    if (auto port = find_config_value(*text, "smtp_port")) {
        auto n = parse_u32(*port);
        if (!n || *n == 0 || *n > 65535) return Error{not_configured(file, "has an invalid smtp_port")};
        config.smtp_port = static_cast<std::uint16_t>(*n);
    }
    return config;
}

// Works on its own copy, so blanking the passwords leaves the caller's settings as they were.
std::string settings_attachment(nlohmann::json settings) {
    if (settings.is_object()) {
        auto players = settings.find("players");
        if (players != settings.end() && players->is_array()) {
            for (auto& player : *players) {
                if (!player.is_object()) continue;
                // Only an existing key is blanked; none is added, and entries that are not objects
                // pass through as they are.
                auto pw = player.find("dwsPassword");
                if (pw != player.end()) *pw = "";
            }
        }
    }
    // With the replace handler, invalid UTF-8 in a string becomes U+FFFD; the default handler
    // would throw.
    return settings.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<ComposedMail> compose_feedback(const FeedbackPayload& payload, std::string_view feedback_mailbox,
                                      const nlohmann::json& settings, std::string_view boundary,
                                      std::int64_t unix_seconds) {
    // An address of nothing but white space counts as none given.
    const std::string_view from_email = trim_unicode(payload.from_email);
    if (!from_email.empty() && !validate_address(from_email).ok())
        return Error{"Invalid e-mail address: '" + std::string(from_email) + "'"};
    ZR_TRY(validate_address(feedback_mailbox));

    const Mailbox mailbox{std::string(kFeedbackMailboxName), std::string(feedback_mailbox)};
    MessageContent content;
    content.to = mailbox;
    if (from_email.empty()) {
        // Without a sender's address the feedback mailbox stands as both From and To, and reply_to
        // is left unset.
        content.from = mailbox;
    } else {
        content.from = Mailbox{std::string(trim_unicode(payload.display_name)), std::string(from_email)};
        content.reply_to = content.from;
    }
    content.subject = payload.subject;
    content.date_unix_seconds = unix_seconds;
    content.html = payload.html_body;
    content.boundary = std::string(boundary);
    for (const auto& a : payload.attachments) {
        content.attachments.push_back(
            AttachmentPart{a.name, parse_media_type(a.mime).value_or(std::string(kFallbackMediaType)), bytes_of(a.data)});
    }
    // A named local, so that the text lives until compose_message has run.
    const std::string settings_text = settings_attachment(settings);
    content.attachments.push_back(AttachmentPart{"settings.json", "application/json; charset=utf-8", settings_text});
    return ComposedMail{compose_message(content), content.from.address};
}

std::string random_boundary() {
    static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, because the engine has no locking of its own.
    thread_local std::mt19937 gen{std::random_device{}()};
    // Both bounds are inclusive, hence size() - 1: indexes run from 0 to 61.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string out(40, 'A');
    for (char& c : out) c = alphabet[pick(gen)];
    return out;
}

Status send_feedback(const FeedbackPayload& payload, const std::filesystem::path& settings_dir,
                     std::int64_t unix_seconds, const SendSeams& seams) {
    auto config = read_mail_config(settings_dir);
    if (!config) return std::move(config).take_error();
    auto mail = compose_feedback(payload, config->feedback_mailbox, load_settings(settings_dir), random_boundary(),
                                 unix_seconds);
    if (!mail) return std::move(mail).take_error();

    SmtpRequest request;
    request.host = config->smtp_host;
    request.port = config->smtp_port;
    request.user = config->smtp_user;
    request.password = config->smtp_password;
    request.ehlo_name = ehlo_name_from(platform::host_name());
    // The envelope sender is the address in content.from: the user's own when one was given,
    // otherwise the feedback mailbox.
    request.mail_from = mail->envelope_from;
    request.rcpt_to = config->feedback_mailbox;
    request.message = mail->message;
    request.timeout = seams.timeout;
    request.ca_file = seams.ca_file;
    return smtp_submit(request);
}

}  // namespace zr::mail
