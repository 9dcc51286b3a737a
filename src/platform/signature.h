#pragma once
// Ed25519 signatures (OpenSSL). Any thread.

#include <string_view>

namespace platform {

// Whether `signature` (64 bytes) is `message` signed by the holder of `publicKey`
// (32 raw bytes). Keys or signatures of another length never verify.
bool verifyEd25519(std::string_view publicKey, std::string_view signature, std::string_view message);

}  // namespace platform
