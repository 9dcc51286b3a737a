#pragma once
// What the file-reading token counters share: their queue and options, pacing, the
// week calendar, adding to a minutes table, and reading a growing line file in 1 MiB
// chunks. Used on a counter's own queue only.

#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "kit/aiusage/token_counter.h"

namespace orrinvel {

struct AIUsageCounterOptions {
    // A large file seen for the first time is entered near the cut-off.
    bool seeksOldParts = true;
    // Counting is paced to 15 percent of one processor.
    bool paces = true;
    // The calendar of week starts; the user's when none.
    std::optional<platform::Calendar> calendar;
    // The pacing clocks; the system's when none.
    const AIUsagePaceClock* clock = nullptr;
};

// Token counts add up to the largest whole number and stop there, so that the total is
// flagged as saturated instead of dropped or wrapped.
inline int64_t aiUsageTokenSum(int64_t a, int64_t b) {
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? std::numeric_limits<int64_t>::max() : r;
}

// What a running total added since it was `previous`; a total that stopped at the largest
// number adds that number, so the count stays flagged whatever came before.
inline int64_t aiUsageTokenGrowth(int64_t total, int64_t previous) {
    return total == std::numeric_limits<int64_t>::max() ? total : total - previous;
}

// How far a counter has read one file, and what the file looked like then.
struct AIUsageFileMark {
    uint64_t offset = 0;  // just after the last complete line read
    uint64_t size = 0;
    std::optional<int64_t> modifiedNs;
    Time created = kDistantPast;
    uint64_t inode = 0;
};

// A file as a count finds it.
struct AIUsageFileLook {
    int64_t modifiedNs = 0;
    uint64_t size = 0;
    uint64_t inode = 0;
    Time created = kDistantPast;

    // A mark of this file that has read nothing yet.
    template <typename Mark>
    Mark freshMark() const {
        Mark mark;
        mark.created = created;
        mark.inode = inode;
        return mark;
    }
    bool unchanged(const AIUsageFileMark& mark) const {
        return mark.modifiedNs == modifiedNs && mark.size == size;
    }
    // Another file stands at the path now, or the file was cut below what was read.
    bool replaces(const AIUsageFileMark& mark) const {
        return mark.created != created || mark.inode != inode || size < mark.offset;
    }
    void stamp(AIUsageFileMark& mark) const {
        mark.size = size;
        mark.modifiedNs = modifiedNs;
    }
};

// The bytes of a line cut by a chunk's end, held until its line feed comes. Its
// capacity never passes its limit: growing doubles it but stops at the limit, and a
// line longer than that is let go (its memory freed) rather than held.
class AIUsageLineCarry {
  public:
    explicit AIUsageLineCarry(size_t limit) : limit_(limit) {}

    // False, with everything held let go, when the line would pass the limit.
    bool append(const char* bytes, size_t count);
    std::string_view view() const { return {data_.get(), size_}; }
    bool empty() const { return size_ == 0; }
    // Empties the carry and keeps its memory for the next cut line.
    void clear() { size_ = 0; }
    void release();
    size_t capacity() const { return capacity_; }

  private:
    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
    size_t limit_;
};

class AIUsageCounterBase : public AIUsageTokenCounter {
  public:
    static constexpr int64_t kChunk = 1 << 20;
    static constexpr int64_t kMaxLine = 16 << 20;
    // A file larger than this is passed over unread.
    static constexpr uint64_t kMaxFile = uint64_t{4} << 30;

    AIUsageTool tool() const override { return tool_; }
    platform::DispatchQueue& queue() override { return queue_; }
    double latency() const override { return 4.0; }

  protected:
    AIUsageCounterBase(AIUsageTool tool, const AIUsageFiles& files, AIUsageCounterOptions options);

    platform::Calendar calendar() const;
    void beginPace();
    void pace();
    void endPace() { pace_.reset(); }
    // The use built from `minutes` and the week of `now`.
    static AIUsageTokenUse result(const std::map<int64_t, int64_t>& minutes, Time now,
                                  const platform::Calendar& calendar);
    // Drops the minutes before the cut-off (seconds since 1970).
    static void prune(std::map<int64_t, int64_t>& minutes, double cutoff);
    static void add(std::map<int64_t, int64_t>& minutes, int64_t minute, int64_t tokens);

    // A regular file of at most kMaxFile bytes modified at or after the cut-off (seconds
    // since 1970); none otherwise.
    std::optional<AIUsageFileLook> look(const std::string& path, double cutoff) const;

    // Walks `root` (pacing before every item, not descending into folders named
    // `skipFolder`), hands every file that `wanted` accepts to `read`, and then drops the
    // marks of the files it did not see.
    template <typename Marks, typename Wanted, typename Read>
    void walk(const std::string& root, const std::string& skipFolder, Marks& marks, Wanted wanted, Read read) {
        std::set<std::string> seen;
        files_.enumerate(root, skipFolder, [&](const std::string& path, bool isFolder) {
            pace();
            if (!isFolder && wanted(path)) {
                seen.insert(path);
                read(path);
            }
            return true;
        });
        for (auto it = marks.begin(); it != marks.end();) it = seen.count(it->first) ? std::next(it) : marks.erase(it);
    }

    // Reads the lines of `fd` from `start` to its end, one chunk at a time, handing each
    // complete line (without its line feed) to `line`; a line longer than 16 MiB is
    // skipped whole; `afterChunk` runs after every chunk. Returns the position just
    // after the last line feed (`start` when there is none).
    template <typename Line, typename AfterChunk>
    uint64_t readLines(int fd, uint64_t start, Line line, AfterChunk afterChunk);

    // The one 1 MiB read buffer, made on first use.
    char* chunkBuffer() {
        if (!buffer_) buffer_.reset(new char[kChunk]);
        return buffer_.get();
    }
    void freeBuffer() { buffer_.reset(); }

    const AIUsageFiles& files_;
    AIUsageCounterOptions options_;

  private:
    AIUsageTool tool_;
    platform::SerialQueue queue_;
    std::optional<AIUsagePace> pace_;
    std::unique_ptr<char[]> buffer_;
};

template <typename Line, typename AfterChunk>
uint64_t AIUsageCounterBase::readLines(int fd, uint64_t start, Line line, AfterChunk afterChunk) {
    char* buffer = chunkBuffer();
    AIUsageLineCarry carry(static_cast<size_t>(kMaxLine));
    bool skipping = false;
    uint64_t offset = start;
    int64_t position = static_cast<int64_t>(start);
    for (;;) {
        ssize_t n = files_.pread(fd, buffer, kChunk, position);
        if (n <= 0) break;
        const char* chunk = buffer;
        const char* end = chunk + n;
        const char* from = chunk;
        while (from < end) {
            const char* feed = static_cast<const char*>(std::memchr(from, '\n', end - from));
            if (!feed) break;
            if (!skipping) {
                std::string_view text(from, static_cast<size_t>(feed - from));
                if (!carry.empty()) {
                    if (carry.append(text.data(), text.size())) {
                        text = carry.view();
                    } else {
                        skipping = true;
                    }
                }
                if (!skipping) line(text);
            }
            carry.clear();
            skipping = false;
            offset = static_cast<uint64_t>(position + (feed + 1 - chunk));
            from = feed + 1;
        }
        if (from < end && !skipping && !carry.append(from, static_cast<size_t>(end - from)))
            skipping = true;
        files_.dropCache(fd, position, n);
        position += n;
        afterChunk();
    }
    return offset;
}

}  // namespace orrinvel
