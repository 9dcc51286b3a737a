#include "kit/aiusage/claude_counter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "kit/aiusage/json_scanner.h"

namespace orrinvel {

namespace {

constexpr std::string_view kRoleNeedle = "\"role\":\"assistant\"";
constexpr std::string_view kTimestampNeedle = "\"timestamp\":\"";

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

const char* find(const char* from, size_t length, std::string_view needle) {
    return static_cast<const char*>(::memmem(from, length, needle.data(), needle.size()));
}

int64_t minuteOfSeconds(double seconds) { return static_cast<int64_t>(seconds / 60); }

}  // namespace

AIUsageClaudeCounter::AIUsageClaudeCounter(const std::string& folder, const AIUsageFiles& files)
    : AIUsageClaudeCounter(folder, files, Options{}) {}

AIUsageClaudeCounter::AIUsageClaudeCounter(const std::string& folder, const AIUsageFiles& files,
                                           Options options)
    : AIUsageCounterBase(AIUsageTool::claude, files, std::move(options)),
      folder_(files.realPath(folder).value_or(folder)) {}

bool AIUsageClaudeCounter::isRelevant(const std::string& path) const {
    return endsWith(path, ".jsonl") && path.find("/tool-results/") == std::string::npos;
}

void AIUsageClaudeCounter::reset() {
    marks_.clear();
    minutes_.clear();
    hasCounted_ = false;
    freeBuffer();
}

AIUsageTokenUse AIUsageClaudeCounter::count(const std::optional<std::set<std::string>>& changed,
                                            Time now) {
    beginPace();
    platform::Calendar calendar = this->calendar();
    double cutoff = AIUsageTokenUse::countingStart(now, calendar);
    if (changed && hasCounted_) {
        for (const auto& path : *changed)
            if (isRelevant(path)) countFile(path, cutoff);
    } else {
        walk(folder_, "tool-results", marks_, [](const std::string& path) { return endsWith(path, ".jsonl"); },
             [&](const std::string& path) { countFile(path, cutoff); });
    }
    prune(minutes_, cutoff);
    hasCounted_ = true;
    endPace();
    AIUsageTokenUse use = result(minutes_, now, calendar);
    for (const auto& [_, mark] : marks_) use.unreadableFiles += mark.unreadable ? 1 : 0;
    return use;
}

void AIUsageClaudeCounter::countFile(const std::string& path, double cutoff) {
    auto file = look(path, cutoff);
    if (!file) return;
    auto found = marks_.find(path);
    // A file that could not be read is tried again: being let in changes no date of it.
    if (found != marks_.end() && file->unchanged(found->second) && !found->second.unreadable) return;
    Mark mark = found == marks_.end() ? file->freshMark<Mark>() : std::move(found->second);
    if (file->replaces(mark)) mark = file->freshMark<Mark>();
    uint64_t size = file->size;

    platform::UniqueFd fd = files_.open(path);
    mark.unreadable = !fd;
    if (fd && mark.offset > 0 && tailDigest(fd.get(), mark.offset) != mark.tailDigest) {
        // The same file, rewritten in place: what it said before is no longer there.
        withdraw(mark);
        mark = file->freshMark<Mark>();
    }
    if (fd) {
        if (mark.offset == 0 && options_.seeksOldParts && size >= static_cast<uint64_t>(kLargeFile) &&
            unixSeconds(file->created) < cutoff)
            mark.offset = seek(path, static_cast<int64_t>(size), cutoff - 3600);
        mark.offset = readLines(
            fd.get(), mark.offset,
            [&](std::string_view line) {
                if (auto decoded = decodeLine(line)) countLine(mark, *decoded, cutoff);
            },
            [this] { pace(); });
        auto digest = tailDigest(fd.get(), mark.offset);
        mark.unreadable = !digest;
        mark.tailDigest = digest.value_or(0);
    }
    prune(mark.counted, cutoff);
    file->stamp(mark);
    marks_[path] = std::move(mark);
}

std::optional<uint64_t> AIUsageClaudeCounter::tailDigest(int fd, uint64_t offset) const {
    char tail[kTail];
    int64_t length = std::min<int64_t>(kTail, static_cast<int64_t>(offset));
    int64_t from = static_cast<int64_t>(offset) - length;
    int64_t got = 0;
    while (got < length) {
        ssize_t n = files_.pread(fd, tail + got, static_cast<size_t>(length - got), from + got);
        if (n < 0) return std::nullopt;
        if (n == 0) break;  // shorter than the offset: it cannot match
        got += n;
    }
    if (got < length) return ~aiUsageHash(std::string_view(tail, static_cast<size_t>(got)));
    return aiUsageHash(std::string_view(tail, static_cast<size_t>(length)));
}

void AIUsageClaudeCounter::credit(Mark& mark, int64_t minute, int64_t tokens) {
    add(minutes_, minute, tokens);
    add(mark.counted, minute, tokens);
}

void AIUsageClaudeCounter::withdraw(const Mark& mark) {
    for (const auto& [minute, tokens] : mark.counted) {
        auto it = minutes_.find(minute);
        if (it == minutes_.end()) continue;
        it->second -= std::min(it->second, tokens);
        if (it->second <= 0) minutes_.erase(it);
    }
}

void AIUsageClaudeCounter::countLine(Mark& mark, const Line& line, double cutoff) {
    double floor = unixSeconds(mark.created) - 3;
    if (!mark.lastKey || *mark.lastKey != line.key) {
        mark.lastKey = line.key;
        mark.lastTokens = line.tokens;
        mark.lastMinute = minuteOfSeconds(line.time);
        if (line.time >= floor) {
            mark.lastCounted = line.time >= cutoff;
            if (mark.lastCounted) credit(mark, mark.lastMinute, line.tokens);
        } else {
            mark.lastCounted = false;
        }
        return;
    }
    int64_t growth = aiUsageTokenGrowth(line.tokens, mark.lastTokens);
    if (growth > 0) {
        mark.lastTokens = line.tokens;
        if (mark.lastCounted) credit(mark, mark.lastMinute, growth);
    }
}

std::optional<AIUsageClaudeCounter::Line> AIUsageClaudeCounter::decodeLine(std::string_view line) {
    if (!find(line.data(), std::min<size_t>(line.size(), 4096), kRoleNeedle)) return std::nullopt;
    AIUsageJSONScanner s(line);
    bool assistant = false, usageRead = false;
    std::optional<double> time;
    std::optional<ByteRange> requestId, messageId;
    int64_t tokens = 0;
    auto readUsage = [&]() {
        return readObject(s, [&](ByteRange key) {
            if (s.equals(key, "input_tokens") || s.equals(key, "output_tokens") ||
                s.equals(key, "cache_read_input_tokens") ||
                s.equals(key, "cache_creation_input_tokens")) {
                tokens = aiUsageTokenSum(tokens, s.readDigits());
                s.skipValue();
                return true;
            }
            return s.skipValue();
        });
    };
    bool complete = readObject(s, [&](ByteRange key) {
        if (s.equals(key, "type")) {
            auto value = s.readString();
            if (!value || !s.equals(*value, "assistant")) return false;
            assistant = true;
            return true;
        }
        if (s.equals(key, "timestamp")) {
            auto value = s.readString();
            time = value ? isoEpochSeconds(s.text(*value)) : std::nullopt;
            return true;
        }
        if (s.equals(key, "requestId")) {
            requestId = s.readString();
            return true;
        }
        if (s.equals(key, "message")) {
            if (!nextIs(s, '{')) return s.skipValue();
            return readObject(s, [&](ByteRange inner) {
                if (s.equals(inner, "id")) {
                    messageId = s.readString();
                    return true;
                }
                if (s.equals(inner, "usage")) {
                    usageRead = readUsage();
                    return usageRead;
                }
                return s.skipValue();
            });
        }
        return s.skipValue();
    });
    if (!complete || !assistant || !time || !messageId || !usageRead) return std::nullopt;
    if (!(*time > -9.0e15 && *time < 9.0e15)) return std::nullopt;
    Line out;
    out.time = *time;
    out.tokens = tokens;
    out.key = requestId ? aiUsageHash(s.text(*messageId), s.text(*requestId))
                        : aiUsageHash(s.text(*messageId));
    return out;
}

uint64_t AIUsageClaudeCounter::seek(const std::string& path, int64_t size, double target) {
    platform::UniqueFd fd = files_.open(path);
    if (!fd) return 0;
    char* buffer = chunkBuffer();
    int64_t found = 0, windowEnd = size, step = size;
    while (step > (2 << 20)) {
        step /= 2;
        int64_t probe = found + step;
        ssize_t n = files_.pread(fd.get(), buffer, kChunk, probe);
        std::optional<int64_t> lineStart;
        bool before = false;
        if (n > 0) {
            const char* chunk = buffer;
            const char* end = chunk + n;
            files_.dropCache(fd.get(), probe, n);
            const char* first = static_cast<const char*>(std::memchr(chunk, '\n', n));
            for (const char* start = first ? first + 1 : end; start < end;) {
                const char* feed = static_cast<const char*>(std::memchr(start, '\n', end - start));
                if (!feed) break;
                if (const char* hit = find(start, feed - start, kTimestampNeedle)) {
                    const char* value = hit + kTimestampNeedle.size();
                    const char* quote =
                        static_cast<const char*>(std::memchr(value, '"', feed - value));
                    if (quote) {
                        if (auto t = isoEpochSeconds(std::string_view(value, quote - value))) {
                            lineStart = probe + (start - chunk);
                            before = *t < target;
                            break;
                        }
                    }
                }
                start = feed + 1;
            }
        }
        if (lineStart && before) {
            found = *lineStart;
            step = windowEnd - found;
        } else {
            windowEnd = probe;
        }
    }
    return static_cast<uint64_t>(found);
}

}  // namespace orrinvel
