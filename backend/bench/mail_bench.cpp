// The feedback mail: composing messages with large attachments and HTML texts, and
// submitting one over TLS to the loopback fake. The references in the same run: OpenSSL's
// Base64 of the attachment in MIME lines (the bulk of composing it), and libcurl submitting
// the same message to the same fake over smtps.
#include <cstring>
#include <random>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>

#include "fakes/fake_smtp.hpp"
#include "lib/feedback/feedback_mail.hpp"
#include "lib/feedback/smtp_client.hpp"
#include "ratio.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace zr;

// The fixed seed gives the same bytes for the same size on each call, so the composer and the
// OpenSSL reference encode identical attachments.
std::vector<std::uint8_t> random_bytes(std::size_t n) {
    std::mt19937 gen(42);
    std::vector<std::uint8_t> out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// Short HTML lines with a non-ASCII letter now and then: the quoted-printable path.
std::string html_text(std::size_t n) {
    std::string out;
    // A line is 59 bytes and only whole lines are added, so the text ends at most 58 bytes past n
    // and the 64 spare bytes avoid a reallocation. For n = 1024 it is 18 lines, 1062 bytes.
    out.reserve(n + 64);
    while (out.size() < n) out += "<p>Die Anzeige im Foyer zeigt das Men\xc3\xbc nicht mehr an.</p>\n";
    return out;
}

// An attachment size of 0 leaves the list empty instead of adding an empty file, so that the HTML
// text is what composing has to work on.
FeedbackPayload payload(std::size_t attachment, std::size_t html) {
    FeedbackPayload p{"Tester", "tester@example.com", "Feedback", html_text(html), {}};
    if (attachment > 0) p.attachments.push_back({"screenshot.png", "image/png", random_bytes(attachment)});
    return p;
}

// The argument is the attachment's size. The HTML text stays near 1 KiB and is left out of the
// byte rate, so the rate compares with that of the Base64 reference.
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

// The attachment in Base64 lines of 76 characters with CR LF, by OpenSSL.
void BM_OpensslBase64Lines(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string out;
        // 57 bytes become 76 characters, 78 with the line end. The 80 spare bytes hold the last,
        // shorter line: 4 MiB is 73,584 full lines and 16 bytes over, which make 24 characters and
        // CR LF.
        out.reserve(bytes.size() / 57 * 78 + 80);
        // EVP_EncodeBlock also writes a closing NUL, so a full line needs 77 bytes here. Its
        // return value leaves the NUL out, and so does the append below.
        unsigned char line[80];
        // The step must stay a multiple of 3, or padding characters would appear in the middle of
        // the encoded attachment.
        for (std::size_t at = 0; at < bytes.size(); at += 57) {
            const int n = EVP_EncodeBlock(line, bytes.data() + at, static_cast<int>(std::min<std::size_t>(57, bytes.size() - at)));
            out.append(reinterpret_cast<const char*>(line), static_cast<std::size_t>(n));
            out += "\r\n";
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpensslBase64Lines)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// No attachment here: the argument is the size of the HTML text, and the rate counts that
// requested size, not the few bytes html_text adds to end on a whole line.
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

// One message to submit, and the certificates the fake serves.
struct SubmitSetup {
    test::TempDir dir;
    // Members are initialised in the order they are declared, so dir must stay above pki, which
    // writes into it. The certificate's name has to match the host that both clients connect to.
    test::TestPki pki = test::make_test_pki(dir.path(), {"localhost"});
    std::string envelope_from;
    std::string message;

    // Composes the mail once, before any timing, so the submit benchmarks measure the transfer and
    // not the composing.
    explicit SubmitSetup(std::size_t attachment) {
        auto mail = mail::compose_feedback(payload(attachment, 1024), "feedback@zirerir.example", nlohmann::json::object(),
                                           mail::random_boundary(), 1797265431);
        envelope_from = mail->envelope_from;
        message = std::move(mail->message);
    }
};

// Each iteration submits to a server of its own. Starting it, filling in the request with its copy
// of the message, and destroying the server all happen while the clock is paused.
void BM_SubmitOverTls(benchmark::State& state) {
    const SubmitSetup setup(static_cast<std::size_t>(state.range(0)));
    const test::TestPki& pki = setup.pki;
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<test::FakeSmtpServer>(pki, test::FakeSmtpScript{});
        mail::SmtpRequest r;
        r.host = "localhost";
        r.port = server->port();
        // User and password come from a default script like the one the server was given, so the
        // login matches what it expects.
        r.user = test::FakeSmtpScript{}.user;
        r.password = test::FakeSmtpScript{}.password;
        r.ehlo_name = "bench.test";
        r.mail_from = setup.envelope_from;
        r.rcpt_to = "feedback@zirerir.example";
        r.message = setup.message;
        r.ca_file = pki.ca_file.string();
        state.ResumeTiming();
        Status s = mail::smtp_submit(r);
        if (!s.ok()) state.SkipWithError(s.error().c_str());
        // The wait for the server is timed here and in the libcurl run alike, so both times cover
        // the same end of the session.
        server->wait();
        state.PauseTiming();
        server.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(setup.message.size()));
}
// Real time, because the client spends part of the run waiting for the server, which the CPU time
// of its own thread would not show.
BENCHMARK(BM_SubmitOverTls)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of the message libcurl has not yet taken. It is a view, so the string behind it must
// outlive the transfer.
struct Upload {
    std::string_view rest;
};

// libcurl calls this until it returns 0, which ends the message. With a buffer of 65,536 bytes, a
// message of 100,000 would go out as 65,536, then 34,464, then 0.
std::size_t read_message(char* buf, std::size_t size, std::size_t n, void* user) {
    auto* u = static_cast<Upload*>(user);
    const std::size_t take = std::min(size * n, u->rest.size());
    std::memcpy(buf, u->rest.data(), take);
    u->rest.remove_prefix(take);
    return take;
}

// The same message to the same fake by libcurl's SMTP client: implicit TLS, AUTH, MAIL,
// RCPT, DATA with dot-stuffing.
void BM_LibcurlSubmitOverTls(benchmark::State& state) {
    const SubmitSetup setup(static_cast<std::size_t>(state.range(0)));
    const test::TestPki& pki = setup.pki;
    for (auto _ : state) {
        state.PauseTiming();
        auto server = std::make_unique<test::FakeSmtpServer>(pki, test::FakeSmtpScript{});
        const std::string url = "smtps://localhost:" + std::to_string(server->port());
        CURL* c = curl_easy_init();
        curl_slist* rcpt = curl_slist_append(nullptr, "<feedback@zirerir.example>");
        const std::string from = "<" + setup.envelope_from + ">";
        // Made anew for each iteration, since a transfer uses the view up and a second one would
        // send an empty message.
        Upload u{setup.message};
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        // libcurl copies string options, so these temporaries may end with the statement. It does
        // not copy the recipient list or the Upload below, which must last until the transfer is
        // over.
        curl_easy_setopt(c, CURLOPT_USERNAME, test::FakeSmtpScript{}.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, test::FakeSmtpScript{}.password.c_str());
        curl_easy_setopt(c, CURLOPT_CAINFO, pki.ca_file.c_str());
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        // For an smtp URL, upload is what makes libcurl send a mail, with its text taken from the
        // read function.
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, read_message);
        curl_easy_setopt(c, CURLOPT_READDATA, &u);
        // Overrides proxy settings from the environment, which would otherwise take the connection
        // away from the loopback server.
        curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
        // QUIT at the end of the transfer, as our client ends its session.
        curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
        // AUTH PLAIN with its initial response, as our client sends it.
        curl_easy_setopt(c, CURLOPT_SASL_IR, 1L);
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN");
        state.ResumeTiming();
        CURLcode rc = curl_easy_perform(c);
        server->wait();
        state.PauseTiming();
        // The list may go only now that the transfer, which reads it, has ended.
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(c);
        server.reset();
        // Checked after the clean-up, so leaving the loop on an error leaks neither the handle nor
        // the list.
        if (rc != CURLE_OK) {
            state.SkipWithError(curl_easy_strerror(rc));
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(setup.message.size()));
}
BENCHMARK(BM_LibcurlSubmitOverTls)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must come before the first easy handle and before other threads use libcurl. The benchmarks
    // start servers, so it is done here at the very start.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // 4194304 is 4 << 20, the argument registered above; changing one means changing the other.
    // The 64 KiB and quoted-printable runs are in no ratio.
    return zr::bench::run_with_ratios(
        argc, argv,
        {{"mail_submit_4mib", "BM_SubmitOverTls/4194304", "BM_LibcurlSubmitOverTls/4194304"},
         {"mail_compose_4mib_attachment", "BM_ComposeBinaryAttachment/4194304", "BM_OpensslBase64Lines/4194304"}});
}
