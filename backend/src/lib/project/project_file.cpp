#include "lib/project/project_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <vector>

#include <zip.h>

#include "lib/core/text.hpp"
#include "lib/startup/asset_scope.hpp"
#include "platform/files.hpp"

namespace zr {

namespace {

constexpr zip_uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr zip_uint16_t kDosTime0 = 0;

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipErrorText {
    zip_error_t e;
    ZipErrorText() { zip_error_init(&e); }
    ~ZipErrorText() { zip_error_fini(&e); }
    std::string text() { return zip_error_strerror(&e); }
};

std::string entry_too_large(std::string_view name) {
    return "project file entry " + std::string(name) + " is larger than " +
           std::to_string(kMaxProjectEntryBytes >> 20) + " MiB";
}

// The entry whole, CRC checked by the reader at its end; never more than the cap.
Result<std::string> read_entry(zip_t* za, zip_int64_t index, std::string_view name) {
    zip_stat_t st;
    zip_stat_init(&st);
    std::string out;
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0) {
        if (st.size > kMaxProjectEntryBytes) return Error{entry_too_large(name)};
        out.reserve(static_cast<std::size_t>(st.size));
    }
    zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
    if (zf == nullptr) return Error{zip_strerror(za)};
    std::vector<char> buf(64 * 1024);
    for (;;) {
        zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            std::string cause = zip_file_strerror(zf);
            zip_fclose(zf);
            return Error{cause};
        }
        if (n == 0) break;
        if (out.size() + static_cast<std::size_t>(n) > kMaxProjectEntryBytes) {
            zip_fclose(zf);
            return Error{entry_too_large(name)};
        }
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    zip_fclose(zf);
    return out;
}

// Copies the named entry, when the archive has it, into the store; answers the new path
// or nothing when the entry is absent.
Result<std::optional<std::string>> extract_image(zip_t* za, const std::string& entry, const ImageStore& store,
                                                 std::string_view prefix, std::string_view ext) {
    zip_int64_t index = zip_name_locate(za, entry.c_str(), 0);
    if (index < 0) return std::optional<std::string>{};
    auto bytes = read_entry(za, index, entry);
    if (!bytes) return std::move(bytes).take_error();
    if (auto made = platform::make_dirs(store.dir); !made) {
        return Error{"create " + path_text(store.dir) + ": " + made.error()};
    }
    std::filesystem::path attempted;
    auto stored = store_unique_file(store.dir, prefix, ext, store.now_ns ? store.now_ns() : 0, *bytes, &attempted);
    if (!stored) return Error{"write " + path_text(attempted) + ": " + stored.error()};
    return std::optional<std::string>{path_text(*stored)};
}

// A file lying directly in the image store (no link leading out of it).
bool in_image_store(const std::string& path, const ImageStore& store) {
    if (path.empty() || !platform::check_path(path).ok()) return false;
    AssetScope scope;
    return scope.allow_folder(store.dir).ok() && scope.resolve(path).has_value();
}

}  // namespace

std::string path_text(const std::filesystem::path& p) { return utf8_lossy(p.native()); }

std::string sanitize_file_name(std::string_view name) {
    std::string out(name);
    for (char& c : out) {
        switch (c) {
            case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|': c = '_'; break;
            default: break;
        }
    }
    return out;
}

std::string default_project_file_name(std::string_view design_name) {
    std::string clean = sanitize_file_name(design_name);
    std::string_view stem = trim_unicode(clean);
    return std::string(stem.empty() ? "design" : stem) + ".sig";
}

OrderedJson project_open_result(const Design& design, const std::string& path) {
    OrderedJson j = OrderedJson::object();
    j["design"] = to_json(design);
    j["path"] = utf8_lossy(path);
    return j;
}

Result<std::filesystem::path> store_unique_file(const std::filesystem::path& dir, std::string_view prefix,
                                                std::string_view ext, std::int64_t now_ns, std::string_view bytes,
                                                std::filesystem::path* attempted) {
    const std::string exists = platform::os_error_text(EEXIST);
    std::int64_t n = std::max<std::int64_t>(now_ns, 0);
    for (int tries = 0;; ++tries, ++n) {
        std::filesystem::path path = dir / (std::string(prefix) + std::to_string(n) + "." + std::string(ext));
        if (attempted != nullptr) *attempted = path;
        auto made = platform::create_file_exclusive(path, bytes);
        if (made) return path;
        // Two stores in the same clock tick: the later one takes the next number.
        if (made.error() != exists || tries >= 10000) return std::move(made).take_error();
    }
}

Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
    ZR_TRY(platform::check_path(target));
    std::error_code ec;
    std::filesystem::path real = target;
    // Saving through a link replaces the file it points at, not the link.
    if (std::filesystem::is_symlink(target, ec)) {
        auto resolved = std::filesystem::canonical(target, ec);
        if (!ec) real = resolved;
    }
    unsigned mode = 0644;
    auto st = std::filesystem::status(real, ec);
    if (!ec && std::filesystem::is_regular_file(st)) mode = static_cast<unsigned>(st.permissions()) & 07777u;
    static std::atomic<unsigned> counter{0};
    // Appended piece by piece: g++ 12 at -O3 takes "." + std::string for an overlapping copy (-Wrestrict).
    std::string tmp_name = ".";
    tmp_name += real.filename().string();
    tmp_name += '.';
    tmp_name += platform::process_id();
    tmp_name += '-';
    tmp_name += std::to_string(counter.fetch_add(1));
    tmp_name += ".tmp";
    std::filesystem::path tmp = real.parent_path() / tmp_name;
    if (auto failed = platform::replace_file(real, tmp, bytes, mode)) {
        std::filesystem::remove(tmp, ec);
        return Error{failed->cause};
    }
    return {};
}

Result<std::string> write_project(const Design& design) {
    const std::string json = write_design_pretty(design);
    auto bg = background_asset(design.background);
    if (!bg) return std::move(bg).take_error();
    auto ov = overlay_asset(design.overlay);
    if (!ov) return std::move(ov).take_error();

    struct Entry {
        std::string name;
        const void* data;
        std::size_t size;
    };
    std::vector<Entry> entries{{"design.json", json.data(), json.size()}};
    if (*bg) entries.push_back({(*bg)->file_name, (*bg)->bytes.data(), (*bg)->bytes.size()});
    if (*ov) entries.push_back({(*ov)->file_name, (*ov)->bytes.data(), (*ov)->bytes.size()});

    ZipErrorText err;
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &err.e);
    if (buffer == nullptr) return Error{err.text()};
    zip_t* raw = zip_open_from_source(buffer, ZIP_TRUNCATE, &err.e);
    if (raw == nullptr) {
        zip_source_free(buffer);
        return Error{err.text()};
    }
    // The buffer outlives the archive so its bytes can be taken after closing.
    zip_source_keep(buffer);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(buffer, zip_source_free);
    ZipPtr za(raw);

    for (const Entry& e : entries) {
        zip_source_t* src = zip_source_buffer(za.get(), e.data, e.size, 0);
        if (src == nullptr) return Error{zip_strerror(za.get())};
        zip_int64_t index = zip_file_add(za.get(), e.name.c_str(), src, 0);
        if (index < 0) {
            zip_source_free(src);
            return Error{zip_strerror(za.get())};
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(za.get(), i, ZIP_CM_DEFLATE, 6) < 0 ||
            zip_file_set_dostime(za.get(), i, kDosTime0, kDosDate1980, 0) < 0) {
            return Error{zip_strerror(za.get())};
        }
    }
    if (zip_close(za.get()) < 0) return Error{zip_strerror(za.get())};
    (void)za.release();  // closed

    if (zip_source_open(buffer) < 0) return Error{zip_error_strerror(zip_source_error(buffer))};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(buffer, &st) < 0) {
        std::string cause = zip_error_strerror(zip_source_error(buffer));
        zip_source_close(buffer);
        return Error{cause};
    }
    std::string out(static_cast<std::size_t>(st.size), '\0');
    zip_int64_t got = out.empty() ? 0 : zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    if (got < 0 || static_cast<std::size_t>(got) != out.size()) return Error{"short read of the written archive"};
    return out;
}

Result<Design> read_project(std::string_view bytes, const ImageStore& store) {
    ZipErrorText err;
    // libzip takes zero bytes for an empty archive; no project is empty.
    if (bytes.empty()) {
        zip_error_set(&err.e, ZIP_ER_NOZIP, 0);
        return Error{"not a valid project file: " + err.text()};
    }
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err.e);
    if (src == nullptr) return Error{"not a valid project file: " + err.text()};
    zip_t* raw = zip_open_from_source(src, ZIP_RDONLY, &err.e);
    if (raw == nullptr) {
        zip_source_free(src);
        return Error{"not a valid project file: " + err.text()};
    }
    ZipPtr za(raw);

    zip_int64_t index = zip_name_locate(za.get(), "design.json", 0);
    if (index < 0) return Error{"project file is missing design.json: " + std::string(zip_strerror(za.get()))};
    auto text = read_entry(za.get(), index, "design.json");
    if (!text) return std::move(text).take_error();
    auto parsed = read_design_text(*text);
    if (!parsed) return std::move(parsed).take_error();
    Design design = std::move(*parsed);

    bool background_stored = false, overlay_stored = false;
    if (auto name = background_file_name(design.background)) {
        auto stored = extract_image(za.get(), *name, store, "background-", *name == "bg.jpg" ? "jpg" : "png");
        if (!stored) return std::move(stored).take_error();
        if (*stored) design.background.image_path = **stored;
        background_stored = stored->has_value();
    }
    if (overlay_file_name(design.overlay)) {
        auto stored = extract_image(za.get(), "overlay.png", store, "overlay-", "png");
        if (!stored) return std::move(stored).take_error();
        if (*stored) design.overlay.image_path = **stored;
        overlay_stored = stored->has_value();
    }
    // A path the archive does not back names a file of this machine (say /etc/passwd) that the
    // next save would embed and an upload would send: only the store's own files are kept.
    if (!background_stored && !in_image_store(design.background.image_path, store)) design.background.image_path.clear();
    if (!overlay_stored && !in_image_store(design.overlay.image_path, store)) design.overlay.image_path.clear();
    return design;
}

}  // namespace zr
