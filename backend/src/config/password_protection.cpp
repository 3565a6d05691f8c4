/*
 * Encrypts player passwords for storage and turns them back, with a key bound to the machine and
 * the settings folder. The public functions each build a FolderKey, which on first use reads the
 * machine secret and the salt and runs derive_key. Protecting goes through seal, Base64 and the
 * prefix; unprotecting takes the same steps backwards through open_sealed. The protecting side may
 * create the salt file, the unprotecting side just reads it. Failures to protect are reported with
 * a message, while failures to unprotect come back as nullopt or an empty password.
 */
#include "config/password_protection.hpp"

#include <memory>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include "lib/core/encoding.hpp"
#include "lib/core/text.hpp"
#include "platform/files.hpp"
#include "platform/machine_key.hpp"

namespace zr {

namespace {

constexpr std::size_t kSaltSize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// Goes into the derivation, so changing a single character gives another key and the passwords
// already stored no longer open.
constexpr std::string_view kKeyInfo = "lumatrope-zirerir settings password key v1";

Error crypto_error(const char* what) { return Error{std::string(what) + " failed"}; }

// HKDF over the machine id as key material and the folder's salt. The same two inputs give the
// same key again, which is why the key itself is not stored.
Result<std::string> derive_key(std::string_view machine_id, std::string_view salt) {
    std::unique_ptr<EVP_KDF, decltype(&EVP_KDF_free)> kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr), EVP_KDF_free);
    if (!kdf) return crypto_error("key derivation");
    std::unique_ptr<EVP_KDF_CTX, decltype(&EVP_KDF_CTX_free)> ctx(EVP_KDF_CTX_new(kdf.get()), EVP_KDF_CTX_free);
    if (!ctx) return crypto_error("key derivation");
    // A writable array because OSSL_PARAM takes a plain char*; the length 0 below makes OpenSSL
    // measure the string itself.
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(machine_id.data()), machine_id.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(kKeyInfo.data()), kKeyInfo.size()),
        OSSL_PARAM_construct_end(),
    };
    // 32 bytes, the key length AES-256 takes in seal and open_sealed.
    std::string key(32, '\0');
    if (EVP_KDF_derive(ctx.get(), reinterpret_cast<unsigned char*>(key.data()), key.size(), params) != 1) {
        return crypto_error("key derivation");
    }
    return key;
}

// The salt file's bytes; a file of another size is answered empty (damaged) unread.
Result<std::string> read_salt_file(const std::filesystem::path& path) {
    auto file = platform::ReadFile::open(path);
    if (!file) return std::move(file).take_error();
    std::string out;
    if (file->size() != kSaltSize) return out;
    out.resize(kSaltSize);
    auto got = file->read_at(0, out.data(), out.size());
    if (!got) return std::move(got).take_error();
    // A short read leaves fewer than 32 bytes, which the callers' size check then treats as
    // damage.
    out.resize(*got);
    return out;
}

// Creates nothing when the salt is missing: a new salt would give a key that opens none of the
// stored passwords.
Result<std::string> read_salt(const std::filesystem::path& dir) {
    auto salt = read_salt_file(dir / kSaltFileName);
    if (!salt) return salt;
    if (salt->size() != kSaltSize) return Error{"password key salt is damaged"};
    return salt;
}

Result<std::string> fresh_salt() {
    std::string fresh(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), static_cast<int>(fresh.size())) != 1) {
        return crypto_error("random salt");
    }
    return fresh;
}

// The salt is made once per settings folder; a racing creator's salt wins over ours, which
// is why the file is read back. A salt of the wrong size is replaced: what was protected
// under it cannot be read back anyway.
Result<std::string> read_or_create_salt(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / kSaltFileName;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and is not taken
    // for a missing salt.
    const bool present = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    // A missing file may be reported through ec as well; that is the normal first use and leads to
    // creation below.
    if (ec && ec != std::errc::no_such_file_or_directory) return Error{"read " + path.string() + ": " + platform::os_error_text(ec)};
    if (present) {
        auto salt = read_salt_file(path);
        if (!salt) return Error{"read " + path.string() + ": " + salt.error()};
        if (salt->size() == kSaltSize) return salt;
        auto fresh = fresh_salt();
        if (!fresh) return fresh;
        // The process id keeps two processes from writing to the same temporary file.
        const std::filesystem::path tmp = dir / (std::string(kSaltFileName) + "." + platform::process_id() + ".tmp");
        ZR_TRY(platform::replace_file(path, tmp, *fresh, 0600));
    } else {
        auto fresh = fresh_salt();
        if (!fresh) return fresh;
        (void)platform::create_file_exclusive(path, *fresh, 0600);
    }
    // The key has to come from what is on disk now. Using our own fresh bytes after losing the
    // race would protect passwords that could not be opened later.
    auto salt = read_salt_file(path);
    if (!salt) return Error{"read " + path.string() + ": " + salt.error()};
    if (salt->size() != kSaltSize) return Error{"read " + path.string() + ": password key salt is damaged"};
    return salt;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Lays out nonce, ciphertext and tag in one buffer. GCM does not pad, so an 8-byte password takes
// 12 + 8 + 16 = 36 bytes, which become 48 Base64 characters after the prefix.
Result<std::string> seal(std::string_view key, std::string_view plain) {
    std::string out(kNonceSize + plain.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A new nonce for every call: one key serves many passwords, and GCM loses its protection when
    // a nonce repeats under the same key. The same password therefore gives a different text each
    // time.
    if (RAND_bytes(nonce, kNonceSize) != 1) return crypto_error("random nonce");
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    auto* body = nonce + kNonceSize;
    // The order matters: cipher first, then nonce length, then key and nonce. The tag exists only
    // after the final step, so it is fetched last.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), body + len, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + plain.size()) != 1) {
        return crypto_error("encryption");
    }
    return out;
}

std::optional<std::string> open_sealed(std::string_view key, std::string_view sealed) {
    // Keeps the subtraction below from wrapping around. Exactly 28 bytes is allowed and stands for
    // an empty password.
    if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    const std::size_t body_size = sealed.size() - kNonceSize - kTagSize;
    const auto* body = nonce + kNonceSize;
    std::string plain(body_size, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    unsigned char tag[kTagSize];
    // Copied because the control call takes a non-const pointer, while sealed is read-only.
    std::copy(body + body_size, body + body_size + kTagSize, tag);
    CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int len = 0;
    // The tag is set before the final step, since that step compares it. A wrong key or a changed
    // byte fails there, and the text decrypted so far is dropped.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(body_size)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out + len, &len) != 1) {
        return std::nullopt;
    }
    return plain;
}

// Calls f on every settings.players[*].dwsPassword that is a string.
template <class F>
void for_each_password(nlohmann::json& settings, F&& f) {
    if (!settings.is_object()) return;
    auto players = settings.find("players");
    if (players == settings.end() || !players->is_array()) return;
    for (auto& player : *players) {
        if (!player.is_object()) continue;
        auto pw = player.find("dwsPassword");
        // Passes a reference into the JSON tree, so f changes the password in place.
        if (pw != player.end() && pw->is_string()) f(pw->get_ref<std::string&>());
    }
}

}  // namespace

MachineSecret system_machine_secret() {
    return [] { return platform::read_machine_id(); };
}

namespace {

// The key of one settings folder: the machine secret and the salt are read, and the key
// derived, on first use only, so a settings file with many players pays for it once.
class FolderKey {
public:
    FolderKey(const std::filesystem::path& dir, const MachineSecret& secret, bool create_salt)
        : dir_(dir), secret_(secret), create_salt_(create_salt) {}

    // A failure is kept as well as a key, so an unreadable machine id is not tried again for the
    // next password.
    const Result<std::string>& get() {
        if (!key_) key_.emplace(derive());
        return *key_;
    }

private:
    Result<std::string> derive() const {
        // Read before the salt, so that no salt file is created when the machine id is
        // unavailable.
        auto id = secret_();
        if (!id) return std::move(id).take_error();
        auto salt = create_salt_ ? read_or_create_salt(dir_) : read_salt(dir_);
        if (!salt) return std::move(salt).take_error();
        return derive_key(*id, *salt);
    }

    // dir_ and secret_ are references, so the caller's objects have to outlive the FolderKey; here
    // it lives as a local of functions that received both.
    const std::filesystem::path& dir_;
    const MachineSecret& secret_;
    bool create_salt_;
    std::optional<Result<std::string>> key_;
};

Result<std::string> protect_with(FolderKey& key, std::string_view plain) {
    const auto& k = key.get();
    if (!k) return Error{k.error()};
    auto sealed = seal(*k, plain);
    if (!sealed) return std::move(sealed).take_error();
    return std::string(kProtectedPrefix) + base64_encode(*sealed);
}

std::optional<std::string> unprotect_with(FolderKey& key, std::string_view stored) {
    if (!stored.starts_with(kProtectedPrefix)) return std::nullopt;
    // Prefix and Base64 are checked before the key is asked for, so malformed text costs no file
    // access or derivation.
    auto sealed = base64_decode(stored.substr(kProtectedPrefix.size()));
    if (!sealed) return std::nullopt;
    const auto& k = key.get();
    if (!k) return std::nullopt;
    auto plain = open_sealed(*k, *sealed);
    if (!plain || !is_valid_utf8(*plain)) return std::nullopt;
    return plain;
}

}  // namespace

Result<std::string> protect_password(const std::filesystem::path& dir, const MachineSecret& secret,
                                     std::string_view plain) {
    FolderKey key(dir, secret, true);
    return protect_with(key, plain);
}

std::optional<std::string> unprotect_password(const std::filesystem::path& dir, const MachineSecret& secret,
                                              std::string_view stored) {
    FolderKey key(dir, secret, false);
    return unprotect_with(key, stored);
}

Status protect_passwords(nlohmann::json& settings, const std::filesystem::path& dir, const MachineSecret& secret) {
    FolderKey key(dir, secret, true);
    std::optional<Error> failure;
    for_each_password(settings, [&](std::string& pw) {
        // The walk cannot be stopped early, so after the first failure the remaining calls do
        // nothing. Empty passwords stay empty, and settings without any password create no salt.
        if (failure || pw.empty()) return;
        auto p = protect_with(key, pw);
        if (!p) {
            failure = std::move(p).take_error();
            return;
        }
        pw = std::move(*p);
    });
    // Passwords handled before the failure are already replaced, so the caller should work on a
    // copy, as save_settings does.
    if (failure) return std::move(*failure);
    return {};
}

void unprotect_passwords(nlohmann::json& settings, const std::filesystem::path& dir, const MachineSecret& secret) {
    FolderKey key(dir, secret, false);
    for_each_password(settings, [&](std::string& pw) {
        // Text without the prefix is a plain password and stays. Text with it that does not open
        // becomes empty, so that the sealed form is not used as a password.
        if (!pw.starts_with(kProtectedPrefix)) return;
        pw = unprotect_with(key, pw).value_or(std::string());
    });
}

}  // namespace zr
