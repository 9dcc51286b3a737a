#pragma once
// Digests, secure random bytes, random UUIDs and Base64 (OpenSSL). Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Sha256 = std::array<uint8_t, 32>;

Sha256 sha256(std::string_view bytes);
// Lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);
std::string hex(const uint8_t* bytes, size_t count);

// Bytes from the system's secure generator; none if it fails.
std::optional<std::vector<uint8_t>> randomBytes(size_t count);
// A version-4 UUID in upper case ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").
std::string randomUUID();
// The 16 bytes as a UUID text in upper case.
std::string uuidText(const uint8_t* bytes16);
// A UUID text in either case to its 16 bytes; none when malformed.
std::optional<std::array<uint8_t, 16>> parseUUID(std::string_view text);

// Padded standard Base64.
std::string base64Encode(std::string_view bytes);
// None when the text is not padded standard Base64.
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace platform
