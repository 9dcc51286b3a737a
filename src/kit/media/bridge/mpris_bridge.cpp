// The media bridge on Linux: reports every MPRIS player of the session bus as the
// now-playing monitor's line format and carries out its command lines.
//
// Output: one JSON state line whenever what the players show changes (re-read at every
// property or owner change, and once a second), and one artwork line per cover the first
// time a player names a file:// cover. Input: "cmd [KEY] N" and "seek [KEY] S" lines. It
// returns at the end of its input and exits with status 3 when there is no session bus.

#include <poll.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/outside_file.h"

namespace {

constexpr const char* playerPrefix = "org.mpris.MediaPlayer2.";
constexpr const char* objectPath = "/org/mpris/MediaPlayer2";
constexpr const char* rootInterface = "org.mpris.MediaPlayer2";
constexpr const char* playerInterface = "org.mpris.MediaPlayer2.Player";
constexpr double skipSeconds = 15.0;

struct Bus {
    sd_bus* bus = nullptr;
    ~Bus() {
        if (bus) sd_bus_flush_close_unref(bus);
    }
};

struct Message {
    sd_bus_message* m = nullptr;
    ~Message() {
        if (m) sd_bus_message_unref(m);
    }
};

struct Player {
    std::string key;
    std::optional<std::string> title, artist, bundle, app, artUrl, trackID;
    bool playing = false;
    std::optional<double> duration, elapsed;
    double rate = 1.0;
    std::vector<int> commands;
};

double unixNow() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::string base64(const std::string& bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                           (unsigned char)bytes[i + 2];
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    if (i < bytes.size()) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (i + 1 < bytes.size()) v |= (unsigned char)bytes[i + 1] << 8;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Reads one variant's value of the listed simple types; skips anything else.
struct Variant {
    std::optional<std::string> text;
    std::optional<double> number;
    std::optional<bool> boolean;
    std::vector<std::string> texts;
};

bool readVariant(sd_bus_message* m, Variant& out) {
    char type;
    const char* contents = nullptr;
    if (sd_bus_message_peek_type(m, &type, &contents) <= 0) return false;
    if (type != SD_BUS_TYPE_VARIANT || !contents) return sd_bus_message_skip(m, nullptr) >= 0;
    const std::string sig = contents;
    if (sd_bus_message_enter_container(m, SD_BUS_TYPE_VARIANT, contents) < 0) return false;
    int r = 0;
    if (sig == "s" || sig == "o") {
        const char* s = nullptr;
        r = sd_bus_message_read_basic(m, sig[0], &s);
        if (r > 0 && s) out.text = s;
    } else if (sig == "x") {
        int64_t v = 0;
        r = sd_bus_message_read_basic(m, 'x', &v);
        if (r > 0) out.number = double(v);
    } else if (sig == "t") {
        uint64_t v = 0;
        r = sd_bus_message_read_basic(m, 't', &v);
        if (r > 0) out.number = double(v);
    } else if (sig == "i") {
        int32_t v = 0;
        r = sd_bus_message_read_basic(m, 'i', &v);
        if (r > 0) out.number = v;
    } else if (sig == "u") {
        uint32_t v = 0;
        r = sd_bus_message_read_basic(m, 'u', &v);
        if (r > 0) out.number = v;
    } else if (sig == "d") {
        double v = 0;
        r = sd_bus_message_read_basic(m, 'd', &v);
        if (r > 0 && std::isfinite(v)) out.number = v;
    } else if (sig == "b") {
        int v = 0;
        r = sd_bus_message_read_basic(m, 'b', &v);
        if (r > 0) out.boolean = v != 0;
    } else if (sig == "as") {
        if (sd_bus_message_enter_container(m, SD_BUS_TYPE_ARRAY, "s") >= 0) {
            const char* s = nullptr;
            while (sd_bus_message_read_basic(m, 's', &s) > 0) out.texts.emplace_back(s);
            sd_bus_message_exit_container(m);
        }
        r = 1;
    } else {
        r = sd_bus_message_skip(m, contents);
    }
    sd_bus_message_exit_container(m);
    return r >= 0;
}

// Every property of one interface, as name → value.
std::map<std::string, Variant> allProperties(sd_bus* bus, const std::string& name,
                                             const char* interface) {
    std::map<std::string, Variant> properties;
    Message reply;
    if (sd_bus_call_method(bus, name.c_str(), objectPath, "org.freedesktop.DBus.Properties",
                           "GetAll", nullptr, &reply.m, "s", interface) < 0)
        return properties;
    if (sd_bus_message_enter_container(reply.m, SD_BUS_TYPE_ARRAY, "{sv}") < 0) return properties;
    while (sd_bus_message_enter_container(reply.m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
        const char* key = nullptr;
        if (sd_bus_message_read_basic(reply.m, 's', &key) <= 0) break;
        Variant value;
        char type;
        const char* contents = nullptr;
        if (std::strcmp(key, "Metadata") == 0 &&
            sd_bus_message_peek_type(reply.m, &type, &contents) > 0 && contents &&
            std::strcmp(contents, "a{sv}") == 0) {
            // The metadata dictionary: kept as "Metadata/<key>" entries.
            sd_bus_message_enter_container(reply.m, SD_BUS_TYPE_VARIANT, "a{sv}");
            sd_bus_message_enter_container(reply.m, SD_BUS_TYPE_ARRAY, "{sv}");
            while (sd_bus_message_enter_container(reply.m, SD_BUS_TYPE_DICT_ENTRY, "sv") > 0) {
                const char* metaKey = nullptr;
                sd_bus_message_read_basic(reply.m, 's', &metaKey);
                Variant meta;
                readVariant(reply.m, meta);
                if (metaKey) properties[std::string("Metadata/") + metaKey] = meta;
                sd_bus_message_exit_container(reply.m);
            }
            sd_bus_message_exit_container(reply.m);
            sd_bus_message_exit_container(reply.m);
        } else {
            readVariant(reply.m, value);
            properties[key] = value;
        }
        sd_bus_message_exit_container(reply.m);
    }
    return properties;
}

std::vector<std::string> playerNames(sd_bus* bus) {
    std::vector<std::string> names;
    Message reply;
    if (sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "ListNames", nullptr, &reply.m, "") < 0)
        return names;
    char** list = nullptr;
    if (sd_bus_message_read_strv(reply.m, &list) < 0 || !list) return names;
    for (char** n = list; *n; ++n) {
        if (std::strncmp(*n, playerPrefix, std::strlen(playerPrefix)) == 0) names.emplace_back(*n);
        std::free(*n);
    }
    std::free(list);
    std::sort(names.begin(), names.end());
    return names;
}

Player readPlayer(sd_bus* bus, const std::string& name) {
    Player p;
    p.key = name;
    auto root = allProperties(bus, name, rootInterface);
    auto player = allProperties(bus, name, playerInterface);
    const auto text = [](std::map<std::string, Variant>& from,
                         const char* key) -> std::optional<std::string> {
        const auto it = from.find(key);
        if (it == from.end()) return std::nullopt;
        return it->second.text;
    };
    const auto flag = [&](const char* key) {
        const auto it = player.find(key);
        return it != player.end() && it->second.boolean.value_or(false);
    };
    p.app = text(root, "Identity");
    p.bundle = text(root, "DesktopEntry");
    p.title = text(player, "Metadata/xesam:title");
    p.artUrl = text(player, "Metadata/mpris:artUrl");
    p.trackID = text(player, "Metadata/mpris:trackid");
    if (const auto it = player.find("Metadata/xesam:artist"); it != player.end()) {
        std::string joined;
        for (const auto& a : it->second.texts) joined += (joined.empty() ? "" : ", ") + a;
        if (!joined.empty())
            p.artist = joined;
        else if (it->second.text)
            p.artist = it->second.text;
    }
    if (const auto it = player.find("Metadata/mpris:length");
        it != player.end() && it->second.number)
        p.duration = *it->second.number / 1e6;
    if (const auto it = player.find("Position"); it != player.end() && it->second.number)
        p.elapsed = *it->second.number / 1e6;
    if (const auto it = player.find("Rate"); it != player.end() && it->second.number)
        p.rate = *it->second.number;
    p.playing = text(player, "PlaybackStatus") == std::optional<std::string>("Playing");
    if (flag("CanPlay") || flag("CanPause")) p.commands.insert(p.commands.end(), {0, 1, 2});
    if (flag("CanGoNext")) p.commands.push_back(4);
    if (flag("CanGoPrevious")) p.commands.push_back(5);
    if (flag("CanSeek")) p.commands.insert(p.commands.end(), {17, 18, 24});
    return p;
}

std::string artworkKey(const std::string& url) {
    std::uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : url) hash = (hash ^ c) * 1099511628211ull;
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "art-%016llx", static_cast<unsigned long long>(hash));
    return buffer;
}

std::optional<std::string> fileFromURL(const std::string& url) {
    if (url.rfind("file://", 0) != 0) return std::nullopt;
    std::string path;
    for (std::size_t i = 7; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size()) {
            path += static_cast<char>(std::strtol(url.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            path += url[i];
        }
    }
    return path;
}

class Bridge {
  public:
    explicit Bridge(sd_bus* bus) : bus_(bus) {}

    void refresh() {
        players_.clear();
        for (const auto& name : playerNames(bus_)) players_.push_back(readPlayer(bus_, name));
        const double stamp = unixNow();
        nlohmann::ordered_json state;
        state["players"] = nlohmann::ordered_json::array();
        std::optional<std::string> current;
        for (const auto& p : players_) {
            if (!p.title) continue;
            nlohmann::ordered_json o;
            o["key"] = p.key;
            o["title"] = *p.title;
            if (p.bundle) o["bundle"] = *p.bundle;
            if (p.app) o["app"] = *p.app;
            if (p.artist) o["artist"] = *p.artist;
            o["playing"] = p.playing;
            if (p.duration) o["duration"] = *p.duration;
            if (p.elapsed) o["elapsed"] = *p.elapsed;
            o["rate"] = p.rate;
            o["commands"] = p.commands;
            o["skip"] = skipSeconds;
            if (p.artUrl && fileFromURL(*p.artUrl)) {
                const std::string key = artworkKey(*p.artUrl);
                sendArtwork(key, *fileFromURL(*p.artUrl));
                if (sentArtwork_.contains(key)) o["artworkKey"] = key;
            }
            if (!current && p.playing) current = p.key;
            // The clock is left out of the comparison: an unchanged state is not rewritten.
            state["players"].push_back(o);
        }
        if (current) state["current"] = *current;
        const std::string comparable = state.dump();
        for (auto& o : state["players"])
            if (o.contains("elapsed")) o["stamp"] = stamp;
        if (comparable != lastState_) {
            write(state.dump());
            lastState_ = comparable;
        }
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.size() < 2 || words.size() > 3) return;
        const std::string verb = words[0];
        const Player* target = words.size() == 3 ? find(words[1]) : currentPlayer();
        if (!target) return;
        const std::string& value = words.back();
        if (verb == "cmd") {
            const long n = std::strtol(value.c_str(), nullptr, 10);
            const char* method = nullptr;
            switch (n) {
                case 0:
                    method = "Play";
                    break;
                case 1:
                    method = "Pause";
                    break;
                case 2:
                    method = "PlayPause";
                    break;
                case 4:
                    method = "Next";
                    break;
                case 5:
                    method = "Previous";
                    break;
                case 17:
                    seekBy(*target, skipSeconds);
                    return;
                case 18:
                    seekBy(*target, -skipSeconds);
                    return;
                default:
                    return;
            }
            sd_bus_call_method(bus_, target->key.c_str(), objectPath, playerInterface, method,
                               nullptr, nullptr, "");
        } else if (verb == "seek") {
            char* end = nullptr;
            const double seconds = std::strtod(value.c_str(), &end);
            if (!end || *end || !std::isfinite(seconds)) return;
            if (target->trackID) {
                sd_bus_call_method(bus_, target->key.c_str(), objectPath, playerInterface,
                                   "SetPosition", nullptr, nullptr, "ox", target->trackID->c_str(),
                                   static_cast<int64_t>(seconds * 1e6));
            } else {
                seekBy(*target, seconds - target->elapsed.value_or(0));
            }
        }
    }

  private:
    void seekBy(const Player& p, double seconds) {
        sd_bus_call_method(bus_, p.key.c_str(), objectPath, playerInterface, "Seek", nullptr,
                           nullptr, "x", static_cast<int64_t>(seconds * 1e6));
    }
    const Player* find(const std::string& key) const {
        for (const auto& p : players_)
            if (p.key == key) return &p;
        return nullptr;
    }
    const Player* currentPlayer() const {
        for (const auto& p : players_)
            if (p.playing) return &p;
        return players_.empty() ? nullptr : &players_.front();
    }
    void sendArtwork(const std::string& key, const std::string& path) {
        if (sentArtwork_.contains(key) || failedArtwork_.contains(key)) return;
        // The player's file: a FIFO or a huge file in its place costs nothing.
        auto bytes = platform::readOutsideFile(path, std::size_t{16} << 20);
        // Not there yet, or unreadable for now: tried again with the next change.
        if (!bytes && (bytes.error().error == platform::OutsideFileError::missing ||
                       bytes.error().error == platform::OutsideFileError::unreadable))
            return;
        if (!bytes || bytes->empty()) {
            failedArtwork_.insert(key);
            return;
        }
        nlohmann::ordered_json line;
        line["artworkKey"] = key;
        line["artwork"] = base64(*bytes);
        write(line.dump());
        sentArtwork_.insert(key);
    }
    static void write(const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

    sd_bus* bus_;
    std::vector<Player> players_;
    std::string lastState_;
    std::set<std::string> sentArtwork_, failedArtwork_;
};

int changed(sd_bus_message*, void* flag, sd_bus_error*) {
    *static_cast<bool*>(flag) = true;
    return 0;
}

}  // namespace

extern "C" void orrinvel_media_bridge_serve(void) {
    Bus bus;
    if (sd_bus_open_user(&bus.bus) < 0 || !bus.bus) std::exit(3);
    bool dirty = true;
    sd_bus_add_match(
        bus.bus, nullptr,
        "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
        "path='/org/mpris/MediaPlayer2'",
        changed, &dirty);
    sd_bus_add_match(bus.bus, nullptr,
                     "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                     "arg0namespace='org.mpris.MediaPlayer2'",
                     changed, &dirty);
    Bridge bridge(bus.bus);
    std::string input;
    double lastRefresh = 0;
    for (;;) {
        while (sd_bus_process(bus.bus, nullptr) > 0) {
        }
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double t = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
        if (dirty || t - lastRefresh >= 1.0) {
            dirty = false;
            lastRefresh = t;
            bridge.refresh();
        }
        pollfd fds[2] = {
            {0, POLLIN, 0},
            {sd_bus_get_fd(bus.bus), static_cast<short>(sd_bus_get_events(bus.bus)), 0}};
        const int ready = ::poll(fds, 2, 1000);
        if (ready < 0 && errno != EINTR) return;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::read(0, buffer, sizeof buffer);
            if (n <= 0) return;  // the end of the input: the monitor is done with us
            input.append(buffer, static_cast<std::size_t>(n));
            for (auto at = input.find('\n'); at != std::string::npos; at = input.find('\n')) {
                bridge.command(input.substr(0, at));
                input.erase(0, at + 1);
                dirty = true;
            }
            if (input.size() > 65536) input.clear();
        }
        if (fds[1].revents & POLLHUP) std::exit(3);
    }
}
