/*
 * Connects the send_feedback command to the mailer: the payload is read into a record first, and a
 * failure there or in the mailer becomes the command's error.
 */
#include "lib/commands/command.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "lib/model/json_io.hpp"

namespace zr {

namespace {

Answer send_feedback_command(const CommandArgs& a) {
    auto payload = a.record<FeedbackPayload>("payload", read_feedback_value);
    if (!payload) return std::move(payload).take_error();
    // Whole seconds, the fraction dropped: 1,500,000,000 ns gives 1.
    const std::int64_t now_s = a.runtime().now_ns() / 1'000'000'000;
    ZR_TRY(mail::send_feedback(*payload, a.runtime().settings_dir, now_s));
    return OrderedJson(nullptr);
}

}  // namespace

void register_feedback_commands(CommandTable& t) { t.add("send_feedback", CommandThread::Task, send_feedback_command); }

}  // namespace zr
