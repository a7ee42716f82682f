/*
 * Maps session tokens to store records and back. Open draws 32 random bytes, writes them as a hex
 * token, and stores only that token's generic hash with the current time. MemberOf and End hash a
 * well-formed token the same way before asking the store, so the raw token never reaches the
 * database.
 */
#include "server/Sessions.h"

#include <sodium.h>

#include <ctime>

#include "core/net/MemberScope.h"
#include "server/ServerStore.h"

namespace tarvo {

namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
    // sodium_bin2hex needs room for the terminating NUL, hence the extra byte that pop_back drops;
    // 32 bytes give 64 digits.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

}  // namespace

Sessions::Sessions(ServerStore& store, Clock clock, long long idleSeconds)
    : store_(store), clock_(std::move(clock)), idleSeconds_(idleSeconds) {
    // libsodium must be initialised before random bytes are drawn or hashes made.
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
}

long long Sessions::Now() const {
    // Without an injected clock, the wall clock in seconds since the epoch is used.
    return clock_ ? clock_() : static_cast<long long>(std::time(nullptr));
}

std::string Sessions::Hash(std::string_view token) {
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return Hex(digest, sizeof digest);
}

std::string Sessions::Open(long long memberId) {
    // A non-positive member id opens nothing and never reaches the store.
    if (memberId <= 0) return {};
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    std::string token = Hex(random, sizeof random);
    // The raw bytes are wiped once they live on only in the hex token.
    sodium_memzero(random, sizeof random);
    if (!store_.AddSession(Hash(token), memberId, Now(), idleSeconds_)) return {};
    return token;
}

std::optional<long long> Sessions::MemberOf(std::string_view token) {
    // Malformed tokens are turned away before any hashing or store query.
    if (!IsSessionToken(token)) return std::nullopt;
    return store_.SessionMember(Hash(token), Now(), idleSeconds_);
}

void Sessions::End(std::string_view token) {
    if (!IsSessionToken(token)) return;
    store_.EndSession(Hash(token));
}

}  // namespace tarvo
