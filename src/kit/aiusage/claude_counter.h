#pragma once
// Counts the tokens Claude Code spent, from its transcripts (".jsonl" files below
// ~/.claude/projects, one JSON object per line). Each file is read from where the last
// count stopped; a large file seen for the first time is entered near the cut-off by
// bisection; counting is paced to a share of one processor.
//
// count and reset run on the counter's queue only; its state is touched nowhere else.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "kit/aiusage/counter_support.h"

namespace orrinvel {

class AIUsageClaudeCounter final : public AIUsageCounterBase {
  public:
    // Also the message read last, whose repeated lines may straddle two counts; a digest
    // of the bytes just before the offset, which tells a file rewritten in place from one
    // that only grew; and what this file added to the minutes, to take back when it has
    // to be counted again from its start.
    struct Mark : AIUsageFileMark {
        std::optional<uint64_t> lastKey;
        int64_t lastTokens = 0;
        int64_t lastMinute = 0;
        bool lastCounted = false;
        uint64_t tailDigest = 0;
        std::map<int64_t, int64_t> counted;
        // The file could not be opened or read at the last count.
        bool unreadable = false;
    };

    using Options = AIUsageCounterOptions;

    static constexpr int64_t kLargeFile = 8 << 20;
    // How many bytes before the offset the tail digest covers.
    static constexpr int64_t kTail = 4096;

    explicit AIUsageClaudeCounter(const std::string& folder,
                                  const AIUsageFiles& files = AIUsageFiles::system());
    AIUsageClaudeCounter(const std::string& folder, const AIUsageFiles& files, Options options);

    std::vector<std::string> folders() const override { return {folder_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed, Time now) override;
    void reset() override;

    const std::string& folder() const { return folder_; }
    const std::unordered_map<std::string, Mark>& marks() const { return marks_; }

    // One transcript line: its message key, time (seconds since 1970) and token total.
    struct Line {
        uint64_t key = 0;
        double time = 0;
        int64_t tokens = 0;
    };
    static std::optional<Line> decodeLine(std::string_view line);

  private:
    void countFile(const std::string& path, double cutoff);
    void countLine(Mark& mark, const Line& line, double cutoff);
    void credit(Mark& mark, int64_t minute, int64_t tokens);
    void withdraw(const Mark& mark);
    std::optional<uint64_t> tailDigest(int fd, uint64_t offset) const;
    uint64_t seek(const std::string& path, int64_t size, double target);

    std::string folder_;
    std::unordered_map<std::string, Mark> marks_;
    std::map<int64_t, int64_t> minutes_;
    bool hasCounted_ = false;
};

}  // namespace orrinvel
