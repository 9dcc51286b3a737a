#include "platform/software_update.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/digest.h"
#include "platform/dispatch.h"
#include "platform/http_get.h"
#include "platform/log.h"
#include "platform/queues.h"
#include "platform/signature.h"
#include "platform/unique_fd.h"

namespace platform {
namespace {

constexpr std::string_view kFeedKey = "KestaUpdateFeedURL";
constexpr std::string_view kPublicKeyKey = "KestaUpdatePublicKey";
constexpr std::string_view kIntervalKey = "KestaUpdateCheckInterval";
constexpr std::string_view kAutomaticKey = "KestaUpdateAutomaticChecks";
constexpr std::string_view kLastCheckKey = "KestaUpdateLastCheckTime";
constexpr std::size_t kFeedLimit = std::size_t(4) << 20;
constexpr std::size_t kArchiveLimit = std::size_t(512) << 20;

const Logger& log() {
    static const Logger logger("app.quennorbask.kesta", "updates");
    return logger;
}

std::string textOf(xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string s = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> attribute(xmlNode* node, const char* name) {
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), name) != 0) continue;
        xmlChar* v = xmlNodeListGetString(node->doc, a->children, 1);
        std::string s = v ? reinterpret_cast<const char*>(v) : "";
        xmlFree(v);
        return s;
    }
    return std::nullopt;
}

bool named(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

std::optional<AppcastItem> readItem(xmlNode* item) {
    AppcastItem out;
    bool haveEnclosure = false;
    for (xmlNode* c = item->children; c; c = c->next) {
        if (named(c, "version")) out.versionString = textOf(c);
        else if (named(c, "shortVersionString")) out.displayVersionString = textOf(c);
        else if (named(c, "channel")) out.channel = textOf(c);
        else if (named(c, "enclosure")) {
            haveEnclosure = true;
            out.fileURL = attribute(c, "url").value_or("");
            out.signature = attribute(c, "signature");
            const std::string length = attribute(c, "length").value_or("0");
            try {
                out.contentLength = std::max<std::int64_t>(0, std::stoll(length));
            } catch (...) {
                out.contentLength = 0;
            }
        }
    }
    if (out.versionString.empty() || !haveEnclosure || out.fileURL.empty()) return std::nullopt;
    if (out.displayVersionString.empty()) out.displayVersionString = out.versionString;
    return out;
}

std::optional<std::string> bundleString(const Bundle& bundle, std::string_view key) {
    auto value = bundle.objectForInfoDictionaryKey(key);
    if (!value) return std::nullopt;
    return value->stringValue();
}

std::optional<std::string> publicKeyOf(const Bundle& bundle) {
    auto text = bundleString(bundle, kPublicKeyKey);
    if (!text) return std::nullopt;
    auto raw = base64Decode(*text);
    if (!raw || raw->size() != 32) return std::nullopt;
    return raw;
}

bool isNewerBuild(const AppcastItem& item, std::string_view running) {
    return VersionComparator::standard().compare(running, item.versionString) == VersionOrder::ascending;
}

// A file without a name in the temporary folder, gone when it is closed.
UniqueFd anonymousFile() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && tmp[0] ? tmp : "/tmp";
    UniqueFd fd(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd) return fd;
    std::string pattern = folder + "/kesta-update-XXXXXX";
    fd = UniqueFd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (fd) ::unlink(pattern.c_str());
    return fd;
}

// Downloads the enclosure to a file, never into memory, and checks its length and
// signature; the problem, if any.
std::optional<std::string> fetchAndVerify(const AppcastItem& item, const std::string& key,
                                          const std::string& signature) {
    if (item.contentLength > std::int64_t(kArchiveLimit))
        return "the update " + item.versionString + " is larger than " +
               std::to_string(kArchiveLimit) + " bytes";
    UniqueFd file = anonymousFile();
    if (!file) return std::string("cannot store the download: ") + std::strerror(errno);
    auto status = httpDownload(item.fileURL, file.get(), {kArchiveLimit, 600});
    if (!status) return status.error();
    if (*status != 200) return "the download answered " + std::to_string(*status);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0)
        return std::string("cannot read the download: ") + std::strerror(errno);
    const std::size_t size = std::size_t(st.st_size);
    if (item.contentLength > 0 && std::int64_t(size) != item.contentLength)
        return "the download has the wrong length";
    // Mapped, not read: the archive's bytes stay in the page cache.
    void* bytes = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0) : nullptr;
    if (bytes == MAP_FAILED)
        return std::string("cannot read the download: ") + std::strerror(errno);
    const bool verified =
        verifyEd25519(key, signature, std::string_view(static_cast<const char*>(bytes), size));
    if (bytes) ::munmap(bytes, size);
    if (!verified) return "the update " + item.versionString + " is improperly signed";
    return std::nullopt;
}

// A feed has no business declaring a document type: its entities could expand a few
// kilobytes into gigabytes. The parser stops at the declaration.
void refuseDocumentType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    *static_cast<bool*>(parser->_private) = true;
    xmlStopParser(parser);
}

}  // namespace

Expected<Appcast, std::string> Appcast::parse(std::string_view xml) {
    if (xml.size() > std::size_t(INT32_MAX)) return Unexpected<std::string>{"the feed is too large"};
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser(
        xmlCreateMemoryParserCtxt(xml.data(), int(xml.size())), xmlFreeParserCtxt);
    if (!parser) return Unexpected<std::string>{"the feed is not XML"};
    // No network, no entity substitution, no DTD loading, and no document type at all.
    xmlCtxtUseOptions(parser.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    bool declaresType = false;
    parser->_private = &declaresType;
    parser->sax->internalSubset = refuseDocumentType;
    xmlParseDocument(parser.get());
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(parser->myDoc, xmlFreeDoc);
    parser->myDoc = nullptr;
    if (declaresType) return Unexpected<std::string>{"the feed declares a document type"};
    if (!doc || !parser->wellFormed) return Unexpected<std::string>{"the feed is not XML"};
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || !named(root, "rss")) return Unexpected<std::string>{"the feed is not an RSS document"};
    Appcast cast;
    for (xmlNode* channel = root->children; channel; channel = channel->next) {
        if (!named(channel, "channel")) continue;
        for (xmlNode* item = channel->children; item; item = item->next) {
            if (!named(item, "item")) continue;
            if (auto parsed = readItem(item)) cast.items.push_back(std::move(*parsed));
        }
    }
    return cast;
}

const VersionComparator& VersionComparator::standard() {
    static const VersionComparator comparator;
    return comparator;
}

VersionOrder VersionComparator::compare(std::string_view a, std::string_view b) const {
    // Runs of digits compare as numbers (leading zeros ignored), everything else byte by byte.
    const auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
    int c = 0;
    std::size_t i = 0, j = 0;
    while (c == 0 && i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            std::string_view da = a.substr(i, ei - i), db = b.substr(j, ej - j);
            while (da.size() > 1 && da.front() == '0') da.remove_prefix(1);
            while (db.size() > 1 && db.front() == '0') db.remove_prefix(1);
            c = da.size() != db.size() ? (da.size() < db.size() ? -1 : 1) : da.compare(db);
            i = ei;
            j = ej;
        } else {
            c = a[i] == b[j] ? 0 : (static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1);
            ++i;
            ++j;
        }
    }
    if (c == 0) c = i < a.size() ? 1 : j < b.size() ? -1 : 0;
    return c < 0 ? VersionOrder::ascending : c > 0 ? VersionOrder::descending : VersionOrder::same;
}

struct Updater::Shared {
    Updater* self;
};

Updater::Updater(const Bundle& bundle, UpdaterDelegate* delegate, UserDriverDelegate* userDriver)
    : bundle_(bundle), delegate_(delegate), userDriver_(userDriver), shared_(std::make_shared<Shared>(Shared{this})) {}

Updater::~Updater() { shared_->self = nullptr; }

bool Updater::bundleIsConfigured(const Bundle& bundle) {
    return bundleString(bundle, kFeedKey).has_value() && publicKeyOf(bundle).has_value();
}

void Updater::start() {
    if (started_) return;
    started_ = true;
    Defaults defaults = Defaults::standard();
    automatic_ = defaults.boolValue(kAutomaticKey).value_or(true);
    lastCheck_ = defaults.realValue(kLastCheckKey);
    if (auto interval = bundle_.objectForInfoDictionaryKey(kIntervalKey); interval && interval->realValue())
        interval_ = std::max(3600.0, *interval->realValue());
    canCheck_ = true;
    schedule();
}

void Updater::setAutomaticallyChecksForUpdates(bool on) {
    if (automatic_ == on) return;
    automatic_ = on;
    Defaults::standard().set(kAutomaticKey, PlistValue::boolean(on));
    notify(Property::automaticallyChecksForUpdates);
    schedule();
}

void Updater::schedule() {
    const int mine = ++scheduleGeneration_;  // a newer schedule makes the earlier one stale
    if (!started_ || !automatic_) return;
    const double now = wallTime();
    const double due = std::max(now, lastCheck_.value_or(now) + interval_);
    const std::weak_ptr<Shared> weak = shared_;
    mainQueue().asyncAfter(due - now, [weak, mine] {
        auto s = weak.lock();
        if (!s || !s->self || mine != s->self->scheduleGeneration_) return;
        if (s->self->automatic_ && s->self->canCheck_) s->self->runCheck(false);
    });
}

void Updater::checkForUpdates() { runCheck(true); }
void Updater::checkInBackground() { runCheck(false); }

void Updater::runCheck(bool userInitiated) {
    if (!started_ || !canCheck_) return;
    if (delegate_ && !delegate_->mayPerformUpdateCheck()) return;
    std::optional<std::string> feed = delegate_ ? delegate_->feedURLString() : std::nullopt;
    if (!feed) feed = bundleString(bundle_, kFeedKey);
    if (!feed || !publicKeyOf(bundle_)) {
        finishCheck(userInitiated, failure("the bundle has no update feed or public key"));
        return;
    }
    canCheck_ = false;
    notify(Property::canCheckForUpdates);
    log().info("checking " + *feed);
    const std::weak_ptr<Shared> weak = shared_;
    GlobalQueue::utility().async([weak, url = *feed, userInitiated] {
        auto answer = httpGet(url, {kFeedLimit, 60});
        mainQueue().async([weak, answer = std::move(answer), userInitiated]() mutable {
            auto s = weak.lock();
            if (s && s->self) s->self->feedArrived(userInitiated, std::move(answer));
        });
    });
}

UpdateCheckResult Updater::failure(std::string reason) {
    return {UpdateCheckResult::Kind::failed, {}, false, std::move(reason)};
}

void Updater::feedArrived(bool userInitiated, Expected<HTTPResponse, std::string> answer) {
    if (!answer) return finishCheck(userInitiated, failure(answer.error()));
    if (answer->status != 200)
        return finishCheck(userInitiated, failure("the feed answered " + std::to_string(answer->status)));
    auto cast = Appcast::parse(answer->body);
    if (!cast) return finishCheck(userInitiated, failure(cast.error()));
    const std::set<std::string> channels = delegate_ ? delegate_->allowedChannels() : std::set<std::string>{};
    std::erase_if(cast->items, [&](const AppcastItem& i) { return i.channel && !channels.contains(*i.channel); });
    const std::string running = bundle_.version().value_or("0");
    std::optional<AppcastItem> chosen = delegate_ ? delegate_->bestValidUpdate(*cast) : std::nullopt;
    if (!chosen) {
        for (const AppcastItem& i : cast->items)
            if (isNewerBuild(i, running) && (!chosen || isNewerBuild(i, chosen->versionString))) chosen = i;
    }
    if (!chosen || chosen->isEmpty() || !isNewerBuild(*chosen, running))
        return finishCheck(userInitiated, {UpdateCheckResult::Kind::upToDate, {}, false, {}});
    const auto signature = chosen->signature ? base64Decode(*chosen->signature) : std::nullopt;
    if (!signature) return finishCheck(userInitiated, failure("the update " + chosen->versionString + " is not signed"));
    const std::weak_ptr<Shared> weak = shared_;
    GlobalQueue::utility().async([weak, item = *chosen, key = *publicKeyOf(bundle_),
                                  signature = *signature, userInitiated] {
        std::optional<std::string> problem = fetchAndVerify(item, key, signature);
        mainQueue().async([weak, item, problem, userInitiated] {
            auto s = weak.lock();
            if (!s || !s->self) return;
            if (problem) return s->self->finishCheck(userInitiated, failure(*problem));
            s->self->finishCheck(userInitiated, {UpdateCheckResult::Kind::found, item, false, {}});
        });
    });
}

void Updater::finishCheck(bool userInitiated, UpdateCheckResult result) {
    lastCheck_ = wallTime();
    Defaults::standard().set(kLastCheckKey, PlistValue::real(*lastCheck_));
    notify(Property::lastUpdateCheckDate);
    if (result.kind == UpdateCheckResult::Kind::found) {
        bool show = true;
        if (!userInitiated && userDriver_ && userDriver_->supportsGentleScheduledUpdateReminders()) {
            // A menu-bar app checking on its schedule is never the app in front.
            show = userDriver_->shouldHandleShowingScheduledUpdate(result.item, false);
        }
        if (userDriver_) userDriver_->willHandleShowingUpdate(show, result.item);
        result.shown = show;
        if (show) {
            shown_ = result.item;
            log().notice("update " + result.item.displayVersionString + " (" + result.item.versionString +
                         ") is ready: " + result.item.fileURL);
            if (userDriver_) userDriver_->didReceiveUserAttention(result.item);
        } else {
            log().info("update " + result.item.displayVersionString + " left for a gentle reminder");
        }
    } else if (result.kind == UpdateCheckResult::Kind::failed) {
        log().error("update check failed: " + result.reason);
    } else {
        log().info("no update");
    }
    lastResult_ = std::move(result);
    canCheck_ = true;
    notify(Property::canCheckForUpdates);
    schedule();
}

void Updater::dismissShownUpdate() {
    if (!shown_) return;
    shown_.reset();
    if (userDriver_) userDriver_->willFinishUpdateSession();
}

int Updater::addObserver(Observer observer) {
    observers_.emplace_back(nextToken_, std::move(observer));
    return nextToken_++;
}

void Updater::removeObserver(int token) {
    std::erase_if(observers_, [&](const auto& e) { return e.first == token; });
}

void Updater::notify(Property p) {
    const auto snapshot = observers_;
    for (const auto& [token, observer] : snapshot) observer(p);
}

StandardUpdaterController::StandardUpdaterController(const Bundle& bundle, bool startingUpdater,
                                                     UpdaterDelegate* delegate, UserDriverDelegate* userDriver)
    : updater_(bundle, delegate, userDriver) {
    if (startingUpdater) updater_.start();
}

}  // namespace platform
