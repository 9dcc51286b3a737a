#pragma once
// The token counters of Gemini CLI (chat files), opencode and Copilot CLI (their SQLite
// databases, read only) and Droid (per-session settings files). Each counts
// incrementally: with changed paths it looks only at what changed, without them it
// starts over. count and reset run on the counter's own queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kit/aiusage/counter_support.h"

namespace orrinvel {

class AIUsageGeminiCounter final : public AIUsageCounterBase {
  public:
    using Mark = AIUsageFileMark;

    AIUsageGeminiCounter(const std::string& root, const AIUsageFiles& files = AIUsageFiles::system(),
                         AIUsageCounterOptions options = {});

    std::vector<std::string> folders() const override { return {root_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed, Time now) override;
    void reset() override;

    const std::unordered_map<std::string, Mark>& marks() const { return marks_; }
    const AIUsageReplies& replies() const { return replies_; }
    // One line of a ".jsonl" chat file, or a whole ".json" chat document.
    void decodeLine(std::string_view line, double cutoff);
    void decodeDocument(std::string_view bytes, double cutoff);

  private:
    void readChat(const std::string& path, double cutoff);

    std::string root_;
    std::unordered_map<std::string, Mark> marks_;
    AIUsageReplies replies_;
    bool hasCounted_ = false;
};

class AIUsageOpenCodeCounter final : public AIUsageCounterBase {
  public:
    AIUsageOpenCodeCounter(std::string database, const AIUsageFiles& files = AIUsageFiles::system(),
                           AIUsageCounterOptions options = {});

    std::vector<std::string> folders() const override;
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed, Time now) override;
    void reset() override;

    std::optional<int64_t> lastAsked() const { return lastAsked_; }

  private:
    std::string database_;
    AIUsageReplies replies_;
    std::optional<int64_t> lastAsked_;
};

class AIUsageCopilotCounter final : public AIUsageCounterBase {
  public:
    AIUsageCopilotCounter(std::string database, const AIUsageFiles& files = AIUsageFiles::system(),
                          AIUsageCounterOptions options = {});

    std::vector<std::string> folders() const override;
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed, Time now) override;
    void reset() override;

    int64_t lastRow() const { return lastRow_; }

  private:
    struct Identity {
        uint64_t inode = 0;
        Time created = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

    std::string database_;
    std::map<int64_t, int64_t> minutes_;
    int64_t lastRow_ = 0;
    std::optional<Identity> identity_;
};

class AIUsageDroidCounter final : public AIUsageCounterBase {
  public:
    AIUsageDroidCounter(const std::string& root, const AIUsageFiles& files = AIUsageFiles::system(),
                        AIUsageCounterOptions options = {});

    std::vector<std::string> folders() const override { return {root_}; }
    bool isRelevant(const std::string& path) const override;
    AIUsageTokenUse count(const std::optional<std::set<std::string>>& changed, Time now) override;
    void reset() override;

    // The session's token total in a settings document; none when it has none.
    static std::optional<int64_t> tokenTotal(std::string_view bytes);

  private:
    void readSettings(const std::string& path, double cutoff);

    std::string root_;
    std::unordered_map<std::string, int64_t> totals_;
    std::map<int64_t, int64_t> minutes_;
    bool hasCounted_ = false;
};

}  // namespace orrinvel
