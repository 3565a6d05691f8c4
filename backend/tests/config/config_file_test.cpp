/*
 * Checks how the operator's key file and list files are read, and when reading them also writes. A
 * missing file is created with its defaults, and a key absent from an existing file gets its block
 * of the template appended. A key with an unusable value, or a file that can't be read as text,
 * gives the default and leaves the bytes alone. Tests therefore compare both the returned value
 * and the file afterwards. Later ones add concurrent readers, pipes and files beyond the limits.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.hpp"
#include "config/list_files.hpp"
#include "support/files.hpp"
#include "support/temp_dir.hpp"

namespace zr {
namespace {

using test::read_file;
using test::write_file;

// Has to equal the tail of kConfigTemplate byte for byte. The first test checks that, and the
// missing-key test builds its expected files from this text.
const std::string kHtmlBlock =
    "#\n"
    "# html_reload_minutes: how often a deployed HTML widget's page reloads\n"
    "# itself from scratch, to pick up content that changed since it first\n"
    "# loaded. 15 is the tested default; raise it for slow-changing content, or\n"
    "# lower it for content that needs to stay fresher.\n"
    "html_reload_minutes=15\n";

// Resumes one character after each hit, so overlapping matches would count too.
std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
}

TEST(ConfigFile, FirstReadCreatesTheFolderAndTheTemplate) {
    test::TempDir tmp;
    // None of these three levels exists yet; the read has to create them all.
    auto dir = tmp / "Tessellink" / "Lumatrope" / "Zirerir";
    EXPECT_EQ(load_max_video_player(dir), 2u);
    std::string text = read_file(dir / "lumatrope-zirerir.cfg");
    // Size and line count pin the template's exact shape: 13 lines, of which the last 6 are the
    // block above.
    EXPECT_EQ(text.size(), 625u);
    EXPECT_EQ(text, kConfigTemplate);
    EXPECT_EQ(count(text, "\n"), 13u);
    EXPECT_TRUE(text.ends_with(kHtmlBlock));
    EXPECT_EQ(load_html_reload_minutes(dir), 15u);
    // The file already holds the second key from the template, so reading it must not append
    // anything.
    EXPECT_EQ(read_file(dir / "lumatrope-zirerir.cfg"), text);
}

TEST(ConfigFile, ValuesThatCountAndValuesThatDoNot) {
    // The first line with the key decides, even when its value is bad: "x" then "4" gives the
    // default 2, while "4" then "x" gives 4. A single plus sign and leading zeros are accepted,
    // and spaces beyond ASCII are trimmed as well. 4294967295 is the largest 32-bit value, so one
    // more falls back to 2, whereas 0 is a valid number that is raised to 1.
    struct Case {
        std::string file;
        std::uint32_t answer;
    } cases[] = {
        {"max_video_player=0\n", 1},
        {"max_video_player=3\n", 3},
        {"  max_video_player  =  +3  \n", 3},
        {"\xC2\xA0max_video_player\t=\xE3\x80\x80" "5\xE2\x80\x83\n", 5},
        {"max_video_player=7\r\nhtml_reload_minutes=1\r\n", 7},
        {"max_video_player=007\n", 7},
        {"max_video_player=4294967295\n", 4294967295u},
        {"max_video_player=4294967296\n", 2},
        {"max_video_player=-1\n", 2},
        {"max_video_player=\n", 2},
        {"max_video_player=+\n", 2},
        {"max_video_player=++3\n", 2},
        {"max_video_player=3 # three\n", 2},
        {"max_video_player=3.0\n", 2},
        {"max_video_player=x\nmax_video_player=4\n", 2},
        {"max_video_player=4\nmax_video_player=x\n", 4},
        {"# max_video_player=9\nmax_video_player=4\n", 4},
        {"max_video_player==4\n", 2},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        write_file(tmp / "lumatrope-zirerir.cfg", c.file);
        EXPECT_EQ(load_max_video_player(tmp.path()), c.answer) << c.file;
        // A bad value must not be repaired on disk. The absent html_reload_minutes is not added
        // either, since only the key asked for can gain a block.
        EXPECT_EQ(read_file(tmp / "lumatrope-zirerir.cfg"), c.file) << "file changed: " << c.file;
    }
}

TEST(ConfigFile, MissingKeyGetsItsTemplateBlockOnce) {
    // Without a final newline one is put in first, or the block's "#" would run on from
    // "max_video_player=4". A key in capitals, or one without an equals sign, does not count as
    // present, so the block is added below it.
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"max_video_player=4", "max_video_player=4\n" + kHtmlBlock},
        {"max_video_player=4\n", "max_video_player=4\n" + kHtmlBlock},
        {"", kHtmlBlock},
        {"HTML_RELOAD_MINUTES=5\n", "HTML_RELOAD_MINUTES=5\n" + kHtmlBlock},
        {"html_reload_minutes\n", "html_reload_minutes\n" + kHtmlBlock},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        write_file(tmp / "lumatrope-zirerir.cfg", c.before);
        EXPECT_EQ(load_html_reload_minutes(tmp.path()), 15u) << c.before;
        EXPECT_EQ(read_file(tmp / "lumatrope-zirerir.cfg"), c.after) << c.before;
        EXPECT_EQ(load_html_reload_minutes(tmp.path()), 15u);
        EXPECT_EQ(read_file(tmp / "lumatrope-zirerir.cfg"), c.after) << "second read wrote";
    }
    // The first key's block runs from the top of the template.
    test::TempDir tmp;
    write_file(tmp / "lumatrope-zirerir.cfg", "html_reload_minutes=30\n");
    EXPECT_EQ(load_max_video_player(tmp.path()), 2u);
    // The expected addition is the template without its last block, which is every line up to and
    // including the first key.
    EXPECT_EQ(read_file(tmp / "lumatrope-zirerir.cfg"),
              "html_reload_minutes=30\n" + std::string(kConfigTemplate.substr(0, kConfigTemplate.size() - kHtmlBlock.size())));
    EXPECT_EQ(load_html_reload_minutes(tmp.path()), 30u);
    // A key the template does not know writes nothing.
    EXPECT_EQ(read_config_number(tmp.path(), "unknown_key", 9), 9u);
    EXPECT_EQ(count(read_file(tmp / "lumatrope-zirerir.cfg"), "unknown_key"), 0u);
}

TEST(ConfigFile, UnreadableFilesGiveTheDefaultAndStayAsTheyAre) {
    test::TempDir tmp;
    // The byte 0xff can't occur in valid UTF-8. The key asked for is missing here, but a file that
    // does not decode must not gain a block.
    write_file(tmp / "lumatrope-zirerir.cfg", "max_video_player=\xff\n");
    EXPECT_EQ(load_html_reload_minutes(tmp.path()), 15u);
    EXPECT_EQ(read_file(tmp / "lumatrope-zirerir.cfg"), "max_video_player=\xff\n");

    write_file(tmp / "file", "x");
    // Three paths that can't be read or created: a file as the folder, a folder below a file, and
    // a folder in the config file's place. Each still gives the default.
    EXPECT_EQ(load_max_video_player(tmp / "file"), 2u);
    EXPECT_EQ(load_max_video_player(tmp / "file" / "sub"), 2u);
    std::filesystem::create_directories(tmp / "d" / "lumatrope-zirerir.cfg");
    EXPECT_EQ(load_max_video_player(tmp / "d"), 2u);
}

// Readers of both keys start together on a file that has neither, round after round: were
// they not one at a time, two would read the same text and the later write drop the other's
// block. A start line holds every thread until all are up, so they overlap in every round.
TEST(ConfigFile, ConcurrentReadersLoseNoBlock) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 25; ++round) {
        test::TempDir tmp;
        write_file(tmp / "lumatrope-zirerir.cfg", "# operator note\n");
        std::atomic<int> up{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                ++up;
                while (up.load() < kThreads) std::this_thread::yield();
                for (int k = 0; k < 20; ++k) {
                    // Even threads read one key and odd threads the other, so four readers compete
                    // for each block.
                    if (i % 2 == 0) {
                        EXPECT_EQ(load_max_video_player(tmp.path()), 2u);
                    } else {
                        EXPECT_EQ(load_html_reload_minutes(tmp.path()), 15u);
                    }
                }
            });
        }
        for (auto& t : threads) t.join();
        std::string text = read_file(tmp / "lumatrope-zirerir.cfg");
        EXPECT_TRUE(text.starts_with("# operator note\n")) << round;
        // A lost block would count 0 and one appended twice would count 2; the leading note shows
        // that the operator's text survived.
        EXPECT_EQ(count(text, "max_video_player=2"), 1u) << round;
        EXPECT_EQ(count(text, "html_reload_minutes=15"), 1u) << round;
    }
}

TEST(ConfigFile, FindsValuesForOtherKeyFiles) {
    // Spaces around key and value are trimmed, the first of two ports wins, and a line without an
    // equals sign is skipped.
    const std::string text = "# c\n host = smtp.example \nport=465\nport=1\nbad line\n";
    EXPECT_EQ(find_config_value(text, "host"), "smtp.example");
    EXPECT_EQ(find_config_value(text, "port"), "465");
    EXPECT_EQ(find_config_value(text, "user"), std::nullopt);
}

TEST(ListFiles, ResolutionEntries) {
    // A file without entries gives the defaults, but one whose entries are all malformed, such as
    // "axb", gives an empty list. Single bad lines are skipped, and duplicates stay in file order.
    // An undecodable byte spoils the whole file: the valid 1920x1080 before it does not survive
    // alone.
    struct Case {
        std::string file;
        std::vector<Resolution> answer;
    } cases[] = {
        {"1280 x 720\n", {{1280, 720}}},
        {"1280X720\n", {{1280, 720}}},
        {"+1280x+720\n", {{1280, 720}}},
        {"  1280x720  \r\n", {{1280, 720}}},
        {"0x0\n", {{0, 0}}},
        {"1280*720\n1024x768\n", {{1024, 768}}},
        {"x720\n1024x768\n", {{1024, 768}}},
        {"1280x720x5\n", {}},
        {"axb\n", {}},
        {"# only\n\n# comments\n", {{1920, 1080}, {3840, 2160}}},
        {"", {{1920, 1080}, {3840, 2160}}},
        {"800x600\n800x600\n# c\n640x480", {{800, 600}, {800, 600}, {640, 480}}},
        {"1920x1080\n\xff\n", {{1920, 1080}, {3840, 2160}}},
    };
    for (const auto& c : cases) {
        test::TempDir tmp;
        write_file(tmp / "resolutions.cfg", c.file);
        EXPECT_EQ(load_resolutions(tmp.path()), c.answer) << c.file;
        EXPECT_EQ(read_file(tmp / "resolutions.cfg"), c.file);
    }
    EXPECT_EQ(write_resolutions({{1920, 1080}, {3840, 2160}}).dump(),
              R"([{"width":1920,"height":1080},{"width":3840,"height":2160}])");
    EXPECT_EQ(write_resolutions({}).dump(), "[]");
}

TEST(ListFiles, MissingFilesAreCreatedWithTheDefaults) {
    test::TempDir tmp;
    auto dir = tmp / "new" / "folder";
    EXPECT_EQ(load_frequencies(dir), (std::vector<std::string>{"25p", "30p", "50p", "60p"}));
    EXPECT_EQ(read_file(dir / "frequency.cfg"), "25p\n30p\n50p\n60p\n");
    EXPECT_EQ(load_resolutions(dir), (std::vector<Resolution>{{1920, 1080}, {3840, 2160}}));
    EXPECT_EQ(read_file(dir / "resolutions.cfg"), "1920x1080\n3840x2160\n");

    // An existing empty file gives the defaults but is not refilled; only a missing file is
    // written.
    write_file(dir / "frequency.cfg", "");
    EXPECT_EQ(load_frequencies(dir), (std::vector<std::string>{"25p", "30p", "50p", "60p"}));
    EXPECT_EQ(read_file(dir / "frequency.cfg"), "");
    write_file(dir / "frequency.cfg", " 24p \n#x\n24p\n");
    EXPECT_EQ(load_frequencies(dir), (std::vector<std::string>{"24p", "24p"}));

    write_file(tmp / "file", "x");
    // The defaults can't be stored below a regular file, yet all four are still returned.
    EXPECT_EQ(load_frequencies(tmp / "file").size(), 4u);
}

// The event loop reads these files: a pipe in their place, a runaway size or a runaway list
// gives the defaults at once and leaves the file as it is.
TEST(ConfigFile, PipesAndRunawayFilesGiveTheDefaults) {
    test::TempDir tmp;
    const auto cfg = tmp / "lumatrope-zirerir.cfg";
    // Opening a pipe for reading normally blocks until a writer appears. None does here, so a
    // plain open would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((tmp / "resolutions.cfg").c_str(), 0600), 0);
    EXPECT_EQ(load_max_video_player(tmp.path()), 2u);
    EXPECT_EQ(load_resolutions(tmp.path()), (std::vector<Resolution>{{1920, 1080}, {3840, 2160}}));

    test::TempDir big;
    // The first line is 19 bytes, so the file is that much over the limit. The answer must be the
    // default 2 and not the 5 that stands within the limit.
    write_file(big / "lumatrope-zirerir.cfg", "max_video_player=5\n" + std::string(kMaxOperatorFileBytes, '#'));
    EXPECT_EQ(load_max_video_player(big.path()), 2u);
    EXPECT_EQ(std::filesystem::file_size(big / "lumatrope-zirerir.cfg"), kMaxOperatorFileBytes + 19);

    std::string entries;
    // Builds exactly as many entries as allowed, "1x0", "1x1" and so on. That many are accepted,
    // and a comment line adds nothing to the count, but one more entry discards the whole list
    // instead of cutting it off.
    for (std::size_t i = 0; i < kMaxListEntries; ++i) entries += "1x" + std::to_string(i) + "\n";
    write_file(big / "resolutions.cfg", entries);
    EXPECT_EQ(load_resolutions(big.path()).size(), kMaxListEntries);
    write_file(big / "resolutions.cfg", entries + "# a comment is no entry\n");
    EXPECT_EQ(load_resolutions(big.path()).size(), kMaxListEntries);
    write_file(big / "resolutions.cfg", entries + "2x2\n");
    EXPECT_EQ(load_resolutions(big.path()), (std::vector<Resolution>{{1920, 1080}, {3840, 2160}}));
}

}  // namespace
}  // namespace zr
