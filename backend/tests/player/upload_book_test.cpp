/*
 * Follows uploads through an UploadBook: begin hands out an id, progress and end give it back
 * together with the player, and states and wait report what was recorded. Times are plain numbers
 * passed in, so expiry is tested without sleeping.
 */
#include <thread>

#include <gtest/gtest.h>

#include "lib/player/upload_book.hpp"

namespace zr {
namespace {

using OJ = nlohmann::ordered_json;

TEST(UploadBook, TellsRunningAndRecentlyEndedUploadsAndTheirResults) {
    UploadBook book;
    EXPECT_EQ(book.states(0), OJ::array());
    const auto a = book.begin("player-a");
    const auto b = book.begin("player-b");
    book.progress("player-a", a, "compiling", "Compiling BrightScript...");
    // b + 1 is not the id begin returned, so this is ignored and player-b's stage stays empty
    // below.
    book.progress("player-b", b + 1, "rebooting", "not this upload's");
    book.end("player-b", b, Result<OJ>(Error{"connect 10.0.0.6: Connection refused"}), 1'000);
    EXPECT_EQ(book.states(2'000).dump(),
              R"([{"playerId":"player-a","running":true,"stage":"compiling","message":"Compiling BrightScript..."},)"
              R"({"playerId":"player-b","running":false,"stage":"","message":"","error":"connect 10.0.0.6: Connection refused"}])");
    // An ended upload is told for a minute.
    EXPECT_EQ(book.states(1'000 + UploadBook::kKeepEndedNs + 1).size(), 1u);

    book.end("player-a", a, Result<OJ>(OJ{{"model", "XD1035"}}), 5'000);
    EXPECT_EQ(book.states(6'000)[0].dump(),
              R"({"playerId":"player-a","running":false,"stage":"compiling","message":"Compiling BrightScript...","info":{"model":"XD1035"}})");
}

TEST(UploadBook, WaitAnswersTheResultOfTheUploadRunningWhenAsked) {
    UploadBook book;
    EXPECT_EQ(book.wait("player-x").error(), "no upload to player player-x was started");

    const auto a = book.begin("player-a");
    Result<OJ> got = Error{"not answered"};
    // The thread may reach wait before or after end runs; both orders must give the same result.
    std::thread waiter([&] { got = book.wait("player-a"); });
    book.end("player-a", a, Result<OJ>(OJ{{"model", "XT1144"}}), 0);
    waiter.join();
    ASSERT_TRUE(got.ok()) << got.error();
    EXPECT_EQ(got.value().dump(), R"({"model":"XT1144"})");
    // Ended already: answered at once.
    EXPECT_EQ(book.wait("player-a").value().dump(), R"({"model":"XT1144"})");
}

}  // namespace
}  // namespace zr
