#pragma once
// Uniform type identifiers for file name extensions: a fixed table of the common types
// with what each conforms to (image, package, data). Extensions compare without case.
// An extension the table doesn't know has no type. Any thread.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct UniformType {
    std::string identifier;
    bool isImage = false;
    bool isPackage = false;
    bool isData = true;  // a plain file's contents (not a folder, not a package)
    bool operator==(const UniformType&) const = default;
};

// The type for the extension, if it conforms to data or is a package; none otherwise.
std::optional<UniformType> uniformTypeForExtension(std::string_view extension);

}  // namespace platform
