// The fake SMTPS server as a program of its own, for tests of the real window: makes a test
// authority and a certificate for "localhost" in DIR, serves one session on 127.0.0.1,
// prints "port N" and "ca PATH", then, once the session is over (or nobody came within the
// wait), one "session" line with what the client sent, and exits.
//
//   zirerir-fake-smtp --dir DIR [--user TEXT] [--password TEXT] [--wait SECONDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "fakes/fake_smtp.hpp"

int main(int argc, char** argv) {
    std::string dir;
    zr::test::FakeSmtpScript script;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const std::string value = argv[i + 1];
        if (key == "--dir") {
            dir = value;
        } else if (key == "--user") {
            script.user = value;
        } else if (key == "--password") {
            script.password = value;
        } else if (key == "--wait") {
            script.accept_within = std::chrono::seconds(std::atoi(value.c_str()));
        } else {
            std::fprintf(stderr, "unknown option %s\n", key.c_str());
            return 2;
        }
    }
    if (dir.empty()) {
        std::fprintf(stderr, "--dir is required\n");
        return 2;
    }
    const zr::test::TestPki pki = zr::test::make_test_pki(dir, {"localhost"});
    zr::test::FakeSmtpServer server(pki, script);
    std::cout << "port " << server.port() << '\n' << "ca " << pki.ca_file.string() << std::endl;

    const zr::test::FakeSmtpCapture got = server.wait();
    const nlohmann::json session{{"connected", got.connected},
                                 {"tls", got.tls_established},
                                 {"lines", got.lines},
                                 {"data", zr::test::unstuff(got.data)}};
    std::cout << "session " << session.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
    return 0;
}
