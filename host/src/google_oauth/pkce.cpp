/*
 * Random material for the authorization flow, all drawn with OpenSSL's RAND_bytes: the verifier is
 * rejection-sampled from random bytes into a 62-character alphabet, the challenge is its SHA-256
 * in base64url, and the state is 32 random bytes in base64url. base64url converts GLib's standard
 * Base64 output.
 */
#include "google_oauth/pkce.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>

#include "base/glib_ptr.h"

namespace quenvar::google_oauth {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kVerifierLength = 64;

Result<> random_bytes(unsigned char* out, std::size_t count) {
  // The count is narrowed to int; the callers here pass 96 or 32.
  if (RAND_bytes(out, static_cast<int>(count)) != 1) {
    return fail("Failed to read from the secure random generator");
  }
  return {};
}

Result<std::string> random_verifier() {
  // Bytes at or above 248 (4 x 62) are dropped, so every character of the
  // alphabet is equally likely.
  constexpr unsigned kLimit = 248;
  std::string verifier;
  std::array<unsigned char, 96> pool{};
  // Each round draws 96 bytes and about 1 in 32 is dropped, so one round usually suffices;
  // example: byte 70 gives 70 % 62 = 8, the letter "I", while byte 250 is skipped.
  while (verifier.size() < kVerifierLength) {
    if (auto ok = random_bytes(pool.data(), pool.size()); !ok) return fail(ok.error());
    for (unsigned char byte : pool) {
      if (byte >= kLimit) continue;
      verifier.push_back(kAlphabet[byte % kAlphabet.size()]);
      if (verifier.size() == kVerifierLength) break;
    }
  }
  // The pool still holds the bytes the verifier came from, plus unused ones, so it is wiped before
  // returning.
  OPENSSL_cleanse(pool.data(), pool.size());
  return verifier;
}

}  // namespace

std::string base64url(std::string_view bytes) {
  GCharPtr encoded(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  std::string text(encoded.get());
  for (char& c : text) {
    // Standard Base64 becomes URL-safe by swapping "+" and "/"; 32 bytes encode to 44 characters
    // ending in one "=", which is stripped to give 43.
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!text.empty() && text.back() == '=') text.pop_back();
  return text;
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // SHA-256 yields 32 bytes, so every challenge is 43 characters long.
  EVP_Digest(verifier.data(), verifier.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return base64url(std::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

Result<PkcePair> generate_pkce_pair() {
  auto verifier = random_verifier();
  if (!verifier) return fail(verifier.error());
  std::string challenge = pkce_challenge(*verifier);
  return PkcePair{std::move(*verifier), std::move(challenge)};
}

Result<std::string> generate_state() {
  std::array<unsigned char, 32> bytes{};
  // A generator failure is passed on as the error, with no state produced.
  if (auto ok = random_bytes(bytes.data(), bytes.size()); !ok) return fail(ok.error());
  return base64url(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace quenvar::google_oauth
