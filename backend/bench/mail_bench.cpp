// The feedback mail: composing messages with large attachments and HTML texts, and
// submitting one over TLS to the loopback fake.
#include <random>

#include <benchmark/benchmark.h>

#include "fakes/fake_smtp.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "lib/feedback/smtp_client.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace zr;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::mt19937 gen(42);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// Short HTML lines with a non-ASCII letter now and then: the quoted-printable path.
std::string html_text(std::size_t n) {
    std::string out;
    out.reserve(n + 64);
    while (out.size() < n) out += "<p>Die Anzeige im Foyer zeigt das Men\xc3\xbc nicht mehr an.</p>\n";
    return out;
}

FeedbackPayload payload(std::size_t attachment, std::size_t html) {
    FeedbackPayload p{"Tester", "tester@example.com", "Feedback", html_text(html), {}};
    if (attachment > 0) p.attachments.push_back({"screenshot.png", "image/png", random_bytes(attachment)});
    return p;
}

void BM_ComposeBinaryAttachment(benchmark::State& state) {
    const FeedbackPayload p = payload(static_cast<std::size_t>(state.range(0)), 1024);
    for (auto _ : state) {
        auto mail = mail::compose_feedback(p, "feedback@zirerir.example", nlohmann::json::object(),
                                           mail::random_boundary(), 1797265431);
        benchmark::DoNotOptimize(mail);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComposeBinaryAttachment)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_ComposeQuotedPrintableHtml(benchmark::State& state) {
    const FeedbackPayload p = payload(0, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto mail = mail::compose_feedback(p, "feedback@zirerir.example", nlohmann::json::object(),
                                           mail::random_boundary(), 1797265431);
        benchmark::DoNotOptimize(mail);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_ComposeQuotedPrintableHtml)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_SubmitOverTls(benchmark::State& state) {
    test::TempDir dir;
    const test::TestPki pki = test::make_test_pki(dir.path(), {"localhost"});
    const FeedbackPayload p = payload(static_cast<std::size_t>(state.range(0)), 1024);
    auto mail = mail::compose_feedback(p, "feedback@zirerir.example", nlohmann::json::object(),
                                       mail::random_boundary(), 1797265431);
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<test::FakeSmtpServer>(pki, test::FakeSmtpScript{});
        mail::SmtpRequest r;
        r.host = "localhost";
        r.port = server->port();
        r.user = test::FakeSmtpScript{}.user;
        r.password = test::FakeSmtpScript{}.password;
        r.ehlo_name = "bench.test";
        r.mail_from = mail->envelope_from;
        r.rcpt_to = "feedback@zirerir.example";
        r.message = mail->message;
        r.ca_file = pki.ca_file.string();
        state.ResumeTiming();
        Status s = mail::smtp_submit(r);
        if (!s.ok()) state.SkipWithError(s.error().c_str());
        server->wait();
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(mail->message.size()));
}
BENCHMARK(BM_SubmitOverTls)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
