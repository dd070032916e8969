/*
 * Computes SipHash-2-4. State holds the four lanes, and absorb mixes each 8-byte little-endian
 * word in with two rounds. siphash24 feeds the whole words, then a last word padded with the
 * length, then runs four finishing rounds. keyed_hash does the same under a key drawn once per
 * process.
 */
#include "util/keyed_hash.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace velorin {
namespace {

// At every call shown here, bits is between 13 and 32, so neither shift reaches 64.
std::uint64_t rotate(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotate(v1, 13);
        v1 ^= v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate(v1, 17);
        v1 ^= v2;
        v2 = rotate(v2, 32);
    }
    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        round();
        v0 ^= word;
    }
};

// Up to eight bytes as the little-endian word SipHash reads.
std::uint64_t word_of(std::string_view bytes) {
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // The empty check keeps memcpy from being handed the data pointer of an empty view.
        if (!bytes.empty()) std::memcpy(&word, bytes.data(), std::min<std::size_t>(bytes.size(), 8));
    } else {
        for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
            word |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        }
    }
    return word;
}

struct Key {
    std::uint64_t k0;
    std::uint64_t k1;
};

const Key& process_key() {
    // A function-local static is initialised once, even when threads make their first calls
    // together, so every thread hashes with the same key.
    static const Key key = [] {
        std::random_device device;
        const auto word = [&] { return (std::uint64_t(device()) << 32) | device(); };
        return Key{word(), word()};
    }();
    return key;
}

}  // namespace

std::uint64_t siphash24(std::uint64_t key0, std::uint64_t key1, std::string_view bytes) {
    State s{key0 ^ 0x736f6d6570736575ULL, key1 ^ 0x646f72616e646f6dULL, key0 ^ 0x6c7967656e657261ULL,
            key1 ^ 0x7465646279746573ULL};
    // For 13 bytes, whole is 8: one full word is absorbed, then the last 5 bytes with 13 in the
    // top byte.
    const std::size_t whole = bytes.size() - bytes.size() % 8;
    for (std::size_t at = 0; at < whole; at += 8) s.absorb(word_of(bytes.substr(at, 8)));
    s.absorb(word_of(bytes.substr(whole)) | (std::uint64_t(bytes.size()) << 56));
    s.v2 ^= 0xff;
    for (int i = 0; i < 4; ++i) s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

std::uint64_t keyed_hash(std::string_view bytes) {
    const Key& key = process_key();
    return siphash24(key.k0, key.k1, bytes);
}

}  // namespace velorin
