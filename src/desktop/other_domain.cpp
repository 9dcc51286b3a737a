#include "desktop/other_domain.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace kesta {

namespace {

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp each domain file had when it was last synchronised, by the file's path.
struct Seen {
    std::mutex m;
    std::map<std::string, FileStamp> stamps;
};

Seen& seen() {
    static Seen s;
    return s;
}

// `folder / (name + ".plist")` as text, without taking the folder apart into components
// (asked on every press). The name is a valid domain name: no separator in it.
std::string domainFile(const std::filesystem::path& folder, std::string_view name) {
    const std::string& base = folder.native();
    std::string file;
    file.reserve(base.size() + name.size() + 7);
    file += base;
    if (!base.empty() && base.back() != '/') file += '/';
    file += name;
    file += ".plist";
    return file;
}

}  // namespace

std::optional<platform::Defaults> currentOtherDomain(std::string_view name) {
    if (!platform::Defaults::isValidDomainName(name)) return std::nullopt;
    const std::string file = domainFile(platform::Defaults::storeFolder(), name);
    struct stat st {};
    Seen& s = seen();
    if (::stat(file.c_str(), &st) != 0) {
        std::lock_guard<std::mutex> g(s.m);
        s.stamps.erase(file);
        return std::nullopt;
    }
    const FileStamp now{st.st_dev, st.st_ino, st.st_size,
                        static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL +
                            st.st_mtim.tv_nsec};
    auto domain = platform::Defaults::domain(name);
    if (!domain) return std::nullopt;
    bool changed = false;
    {
        std::lock_guard<std::mutex> g(s.m);
        auto [it, inserted] = s.stamps.try_emplace(file, now);
        changed = inserted || !(it->second == now);
        it->second = now;
    }
    if (changed) (void)domain->synchronize();
    return domain;
}

}  // namespace kesta
