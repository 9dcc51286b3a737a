#include "kit/media/bridge_protocol.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "platform/text.h"

namespace orrinvel {

namespace {

// Length of the valid UTF-8 sequence at `p` (within `n` bytes), or 0 when invalid.
std::size_t sequenceLength(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c == 0xE0)
        len = 3, lo = 0xA0;
    else if (c == 0xED)
        len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF)
        len = 3;
    else if (c == 0xF0)
        len = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        len = 4;
    else if (c == 0xF4)
        len = 4, hi = 0x8F;
    else
        return 0;
    if (n < len) return 0;
    if (p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return len;
}

}  // namespace

std::string repairedUTF8(std::string text) {
    if (platform::text::isValidUTF8(text)) return text;
    std::string out;
    out.reserve(text.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = sequenceLength(p + i, text.size() - i);
        if (len == 0) {
            out += "\xEF\xBF\xBD";
            // A maximal invalid prefix counts once: skip its continuation bytes.
            ++i;
            continue;
        }
        out.append(text.substr(i, len));
        i += len;
    }
    return out;
}

std::vector<std::string> LineReader::append(std::string_view bytes) {
    std::vector<std::string> lines;
    std::lock_guard guard(lock_);
    if (discarding_) {
        const auto end = bytes.find('\n');
        if (end == std::string_view::npos) return lines;
        discarding_ = false;
        bytes.remove_prefix(end + 1);
    }
    std::size_t scan = pending_.size();
    pending_.append(bytes);
    std::size_t start = 0;
    for (;;) {
        const auto end = pending_.find('\n', scan);
        if (end == std::string::npos) break;
        if (end - start > limit_) {
            // Over the limit: dropped.
        } else if (start == 0 && end >= pending_.size() / 2) {
            // A long first line: hand the buffer itself over instead of copying it.
            std::string rest = pending_.substr(end + 1);
            pending_.resize(end);
            lines.push_back(repairedUTF8(std::move(pending_)));
            pending_ = std::move(rest);
            scan = 0;
            continue;
        } else {
            lines.push_back(
                repairedUTF8(std::string(std::string_view(pending_).substr(start, end - start))));
        }
        start = end + 1;
        scan = start;
    }
    pending_.erase(0, start);
    if (pending_.size() > limit_) {
        pending_.clear();
        pending_.shrink_to_fit();
        discarding_ = true;
    }
    return lines;
}

namespace {

using json = nlohmann::json;

std::optional<std::string> stringMember(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<double> numberMember(const json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

std::set<std::int64_t> commandsMember(const json& object) {
    std::set<std::int64_t> commands;
    const auto it = object.find("commands");
    if (it == object.end() || !it->is_array()) return commands;
    for (const json& element : *it) {
        if (element.is_number_integer())
            commands.insert(element.get<std::int64_t>());
        else if (element.is_number_float()) {
            const double v = element.get<double>();
            if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15)
                commands.insert(static_cast<std::int64_t>(v));
        }
    }
    return commands;
}

// A bridge key names a player on the command lines, so it may hold no blank or control
// character (it would split or end the line).
bool usableKey(const std::string& key) {
    for (unsigned char c : key)
        if (c <= 0x20 || c == 0x7F) return false;
    return !key.empty();
}

std::optional<NowPlayingSource> readSource(const json& object, std::optional<std::string> key,
                                           const AppNameLookup& appName) {
    auto title = stringMember(object, "title");
    if (!title) return std::nullopt;
    NowPlayingSource source;
    source.origin =
        key ? NowPlayingSource::Origin::player(*key) : NowPlayingSource::Origin::system();
    source.title = *title;
    source.appID = stringMember(object, "parent");
    if (!source.appID) source.appID = stringMember(object, "bundle");
    source.appName = stringMember(object, "app");
    if (!source.appName && source.appID && appName) source.appName = appName(*source.appID);
    source.artist = stringMember(object, "artist");
    const auto playing = object.find("playing");
    source.isPlaying = playing != object.end() && playing->is_boolean() && playing->get<bool>();
    source.duration = numberMember(object, "duration");
    source.elapsed = numberMember(object, "elapsed");
    if (auto stamp = numberMember(object, "stamp")) source.stamp = *stamp - unixToWallOffset;
    source.rate = numberMember(object, "rate").value_or(1.0);
    source.commands = commandsMember(object);
    source.skipInterval = numberMember(object, "skip").value_or(15.0);
    source.artworkKey = stringMember(object, "artworkKey");
    return source;
}

bool isStateLine(const json& object) {
    const auto players = object.find("players");
    if (players == object.end() || !players->is_array()) return false;
    for (const json& p : *players)
        if (!p.is_object()) return false;
    return true;
}

}  // namespace

BridgeBatch readBridgeLines(const std::vector<std::string>& lines, const AppNameLookup& appName) {
    BridgeBatch batch;
    const json* last = nullptr;
    std::vector<json> parsed;
    parsed.reserve(lines.size());
    for (const std::string& line : lines) {
        json value = json::parse(line, nullptr, false);
        if (value.is_discarded() || !value.is_object()) continue;
        auto key = stringMember(value, "artworkKey");
        auto art = stringMember(value, "artwork");
        if (key && art) {
            batch.artwork.push_back({std::move(*key), std::move(*art)});
            continue;
        }
        parsed.push_back(std::move(value));
    }
    if (!parsed.empty()) last = &parsed.back();
    if (!last) return batch;
    if (isStateLine(*last)) {
        BridgeState state;
        for (const json& p : (*last)["players"]) {
            auto key = stringMember(p, "key");
            if (!key || !usableKey(*key)) continue;
            if (auto source = readSource(p, key, appName))
                state.players.push_back(std::move(*source));
        }
        state.current = stringMember(*last, "current");
        batch.candidate = std::move(state);
    } else {
        batch.candidate = SingleSource{readSource(*last, std::nullopt, appName)};
    }
    return batch;
}

std::optional<std::string> twoDecimals(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", seconds);
    return std::string(buffer);
}

std::string commandLine(const std::optional<std::string>& key, std::int64_t command) {
    return key ? "cmd " + *key + " " + std::to_string(command) : "cmd " + std::to_string(command);
}

std::optional<std::string> seekLine(const std::optional<std::string>& key, double seconds) {
    auto text = twoDecimals(seconds);
    if (!text) return std::nullopt;
    return key ? "seek " + *key + " " + *text : "seek " + *text;
}

}  // namespace orrinvel
