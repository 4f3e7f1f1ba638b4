/*
 * Encrypts small secrets into marked base64 text and turns that text back, using one key per key
 * file. Protecting loads the key or creates it, then seals the secret under a fresh nonce;
 * unprotecting checks form and length first, then only reads an existing key, and releases the
 * text once the tag matches. Failures travel as Status or Result values up to the two public
 * methods, which add the context a user needs. The key file is the state shared between calls and
 * processes, so its creation is arranged to leave one complete key in place.
 */
#include "platform/secret_protection.h"

#include <fcntl.h>
#include <nettle/base64.h>
#include <nettle/chacha-poly1305.h>
#include <nettle/memops.h>
#include <pwd.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace corvane::platform {
namespace {

constexpr std::string_view kMarker = "cvp1:";
// The mark is also authenticated, so that a later form cannot be passed off as this one.
constexpr std::string_view kAssociatedData = "corvane secret v1";
constexpr size_t kKeySize = CHACHA_POLY1305_KEY_SIZE;
constexpr size_t kNonceSize = CHACHA_POLY1305_NONCE_SIZE;
constexpr size_t kTagSize = CHACHA_POLY1305_DIGEST_SIZE;

// The error number is a parameter, so callers that clean up first can pass the errno they saved.
Error SystemError(const std::string& what, const std::filesystem::path& path, int error) {
  return MakeError(what + " \"" + path.string() + "\": " + std::strerror(error));
}

// Closes its descriptor on every return path. It may hold the negative result of a failed open,
// which the destructor skips; copying is barred because a second close could hit a number that has
// since been reused.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

// Key material and cipher state are wiped when they go out of scope, so that they do not
// linger in freed memory.
template <class T> class Wiped {
public:
  Wiped() = default;
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;
  // explicit_bzero is used because a plain memset of an object about to die may be optimised away.
  // It clears only the object's own bytes, so T must be a flat type such as an array or a cipher
  // context, not one that owns heap memory.
  ~Wiped() { ::explicit_bzero(&value_, sizeof value_); }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }

private:
  T value_{};
};

using Key = std::array<uint8_t, kKeySize>;

// getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop advances
// by what arrived and retries on EINTR. On failure the buffer may be partly filled and must not be
// used.
Status FillRandom(uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::getrandom(data, size, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return MakeError(std::string("The system's random source failed: ") + std::strerror(errno));
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return Status::Ok();
}

// The key's folder, made when missing and closed to everyone but the user: the folder is
// ours, so a looser mode left by hand is tightened rather than trusted.
Status MakePrivateFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // The error is deliberately not looked at: if the parent is still missing, the mkdir below fails
  // and reports it. Only the last folder is created here with mode 0700.
  std::filesystem::create_directories(folder.parent_path(), error);
  // EEXIST is no failure, but it does not say what exists, so the type and mode are checked next.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return SystemError("Cannot create the folder", folder, errno);
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return SystemError("Cannot open", folder, errno);
  if (!S_ISDIR(info.st_mode)) return MakeError("\"" + folder.string() + "\" is not a folder");
  // The mask 077 picks the group and other bits: 0755 leaves 055 and is tightened, 0700 leaves 0
  // and needs no chmod.
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return SystemError("Cannot make private the folder", folder, errno);
  }
  return Status::Ok();
}

// Reads the key; `missing` is set, with an error, when there is no key file.
Status ReadKey(const std::filesystem::path& file, Key& key, bool& missing) {
  missing = false;
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link; that error is not
  // ENOENT, so it does not count as a missing key.
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (fd.get() < 0) {
    missing = errno == ENOENT;
    return SystemError("Cannot open the key file", file, errno);
  }
  struct stat info {};
  // The checks use the open descriptor, not the path, so they concern the very file that is read
  // below even if the name is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return SystemError("Cannot read the key file", file, errno);
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return MakeError("The key file \"" + file.string() +
                     "\" is not a file of the current user; it is not used");
  }
  // A key that others could read has perhaps been read already, but refusing it would
  // lose every secret it protects; closing it again is the better of the two.
  if ((info.st_mode & 077) != 0 && ::fchmod(fd.get(), 0600) != 0) {
    return SystemError("Cannot make private the key file", file, errno);
  }
  ssize_t total = 0;
  for (;;) {
    // One byte more than a key, to notice a file that is longer than one.
    uint8_t extra = 0;
    const ssize_t n = total < static_cast<ssize_t>(kKeySize)
                          ? ::read(fd.get(), key.data() + total, kKeySize - total)
                          : ::read(fd.get(), &extra, 1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("Cannot read the key file", file, errno);
    }
    if (n == 0) break;
    total += n;
    // One byte beyond the key is enough to know the file is too long. With a 32-byte key, total
    // ends at 32 for a sound file, at 33 for a longer one and below 32 for a short one.
    if (total > static_cast<ssize_t>(kKeySize)) break;
  }
  if (total != static_cast<ssize_t>(kKeySize)) {
    return MakeError("The key file \"" + file.string() +
                     "\" is damaged; remove it to make a new key (secrets protected with the "
                     "old one must then be entered again)");
  }
  return Status::Ok();
}

// Writes a new key under a temporary name and links it into place, so that the key file
// appears whole or not at all, and a key that another of our processes made meanwhile is
// kept (it may already protect a secret) instead of being replaced.
Status CreateKey(const std::filesystem::path& file, Key& key) {
  if (Status made = MakePrivateFolder(file.parent_path()); !made) return made;
  if (Status random = FillRandom(key.data(), key.size()); !random) return random;
  // The temporary file sits in the same folder because a hard link cannot cross file systems. The
  // process number keeps two processes from writing to the same name.
  std::filesystem::path temporary = file;
  temporary += ".new-" + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  {
    // O_EXCL insists on a new file, which is why a leftover of that name is unlinked first.
    Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) return SystemError("Cannot create the key file", temporary, errno);
    size_t written = 0;
    while (written < key.size()) {
      const ssize_t n = ::write(fd.get(), key.data() + written, key.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        // errno is saved before the clean-up, since unlink may overwrite it.
        const int error = errno;
        ::unlink(temporary.c_str());
        return SystemError("Cannot write the key file", temporary, error);
      }
      written += static_cast<size_t>(n);
    }
    // The bytes reach the disk before the final name exists, so that a crash does not leave the
    // key file's name on incomplete contents.
    if (::fsync(fd.get()) != 0) {
      const int error = errno;
      ::unlink(temporary.c_str());
      return SystemError("Cannot write the key file", temporary, error);
    }
  }
  // link fails with EEXIST when the name is taken, whereas rename would replace the other
  // process's key.
  const bool linked = ::link(temporary.c_str(), file.c_str()) == 0;
  const int linkError = errno;
  ::unlink(temporary.c_str());
  if (!linked) {
    if (linkError != EEXIST) return SystemError("Cannot create the key file", file, linkError);
    // Another process won the race: its key overwrites the one generated here, so that both
    // protect with the same key.
    bool missing = false;
    return ReadKey(file, key, missing);
  }
  // Syncing the folder makes the new name itself durable. A failure is not reported, as the key is
  // already in place and usable.
  Descriptor folder(::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return Status::Ok();
}

Status LoadOrCreateKey(const std::filesystem::path& file, Key& key) {
  bool missing = false;
  Status read = ReadKey(file, key, missing);
  // Only an absent file leads to a new key. A damaged, foreign or unreadable one is returned as an
  // error, because replacing it would make the secrets it protects unrecoverable.
  if (read || !missing) return read;
  return CreateKey(file, key);
}

std::string EncodeBase64(const std::string& bytes) {
  std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  ::base64_encode_raw(text.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return text;
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  base64_decode_ctx context;
  ::base64_decode_init(&context);
  // The macro gives an upper bound, trimmed once the real length is known: 40 characters reserve
  // 30 bytes, of which 28 remain if the text ends in two padding signs.
  bytes.assign(BASE64_DECODE_LENGTH(text.size()), '\0');
  size_t length = 0;
  if (!::base64_decode_update(&context, &length, reinterpret_cast<uint8_t*>(bytes.data()),
                              text.size(), text.data()) ||
      !::base64_decode_final(&context)) {
    return false;
  }
  bytes.resize(length);
  return true;
}

Error Unreadable(std::string_view why) {
  return MakeError("The protected secret cannot be read: " + std::string(why));
}

} // namespace

std::filesystem::path SecretProtection::DefaultKeyFile() {
  std::filesystem::path config;
  // A relative or empty value falls through to the home folder; the user database is consulted
  // only when HOME is unset or empty.
  if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && *value == '/') {
    config = value;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
      const passwd* entry = ::getpwuid(::getuid());
      home = entry != nullptr ? entry->pw_dir : "/";
    }
    config = std::filesystem::path(home) / ".config";
  }
  return config / "corvane" / "secret.key";
}

SecretProtection::SecretProtection(std::filesystem::path keyFile) : keyFile_(std::move(keyFile)) {}

bool SecretProtection::IsProtected(std::string_view text) {
  return text.substr(0, kMarker.size()) == kMarker;
}

Result<std::string> SecretProtection::Protect(std::string_view secret) const {
  Wiped<Key> key;
  if (Status loaded = LoadOrCreateKey(keyFile_, *key); !loaded) {
    return MakeError("The secret cannot be protected: " + loaded.message());
  }
  // nonce | ciphertext | tag, in one buffer that is encoded as a whole.
  std::string sealed(kNonceSize + secret.size() + kTagSize, '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(sealed.data());
  // The nonce must be new for each call: using one twice with the same key breaks both the secrecy
  // and the authentication of this cipher. It is stored in front because decryption needs it and
  // it is not secret.
  if (Status random = FillRandom(bytes, kNonceSize); !random) return random.error();
  Wiped<chacha_poly1305_ctx> context;
  ::chacha_poly1305_set_key(&*context, key->data());
  ::chacha_poly1305_set_nonce(&*context, bytes);
  ::chacha_poly1305_update(&*context, kAssociatedData.size(),
                           reinterpret_cast<const uint8_t*>(kAssociatedData.data()));
  ::chacha_poly1305_encrypt(&*context, secret.size(), bytes + kNonceSize,
                            reinterpret_cast<const uint8_t*>(secret.data()));
  ::chacha_poly1305_digest(&*context, kTagSize, bytes + kNonceSize + secret.size());
  // A 5-byte secret makes 12 + 5 + 16 = 33 sealed bytes, 44 base64 characters and, with the
  // marker, 49 characters of text.
  return std::string(kMarker) + EncodeBase64(sealed);
}

Result<std::string> SecretProtection::Unprotect(std::string_view text) const {
  if (!IsProtected(text)) return Unreadable("it is not in the protected form");
  std::string sealed;
  if (!DecodeBase64(text.substr(kMarker.size()), sealed)) {
    return Unreadable("its text is damaged");
  }
  // An empty secret still takes nonce and tag, 28 bytes. Without this check the subtraction that
  // gives the length below would wrap around to a huge size.
  if (sealed.size() < kNonceSize + kTagSize) return Unreadable("it is too short");
  Wiped<Key> key;
  bool missing = false;
  // ReadKey is called directly, not LoadOrCreateKey: a freshly made key could not open an existing
  // text.
  if (Status read = ReadKey(keyFile_, *key, missing); !read) {
    if (missing) {
      return Unreadable("there is no key file \"" + keyFile_.string() +
                        "\"; it was protected by another user or on another machine");
    }
    return Unreadable(read.message());
  }
  const size_t length = sealed.size() - kNonceSize - kTagSize;
  const auto* bytes = reinterpret_cast<const uint8_t*>(sealed.data());
  std::string secret(length, '\0');
  // The calls must mirror Protect: key, nonce, associated data, message, digest. Any difference in
  // order or input gives another tag.
  Wiped<chacha_poly1305_ctx> context;
  ::chacha_poly1305_set_key(&*context, key->data());
  ::chacha_poly1305_set_nonce(&*context, bytes);
  ::chacha_poly1305_update(&*context, kAssociatedData.size(),
                           reinterpret_cast<const uint8_t*>(kAssociatedData.data()));
  ::chacha_poly1305_decrypt(&*context, length, reinterpret_cast<uint8_t*>(secret.data()),
                            bytes + kNonceSize);
  std::array<uint8_t, kTagSize> tag{};
  ::chacha_poly1305_digest(&*context, kTagSize, tag.data());
  // The text is already decrypted here but unproven, so it is wiped and withheld when the tags
  // differ. memeql_sec takes the same time wherever the first difference lies.
  if (!::memeql_sec(tag.data(), bytes + kNonceSize + length, kTagSize)) {
    ::explicit_bzero(secret.data(), secret.size());
    return Unreadable("it is damaged or was protected with another key (another user, another "
                      "machine, or a key file made anew)");
  }
  return secret;
}

} // namespace corvane::platform
