#pragma once
// A shared document: one value, kept in one JSON file of the shared folder, that
// every running app of the maker changes and sees.
//
// - Creation reads the file; when there is none (or it was undecodable and has
//   been set aside) a legacy closure may give the first value, which is written
//   at revision 1 unless another app wrote the document first (then that is
//   adopted). A file that exists but cannot be read is never replaced: no import
//   runs and every write fails until it can be read.
// - update is a read-modify-write under the document's lock: the mutation is
//   applied to what the file holds, stamped with the next revision and written
//   atomically; then `changed` is posted with the document key. It returns
//   whether the file now holds the change.
// - Every copy of the document in every process reloads on that notification
//   and adopts any stored revision or value other than its own.
// - An undecodable file is moved aside under the lock, never overwritten.
//
// The file is {"revision":<int64>,"value":<the value>} in the exact form of
// shared_json.h. A document belongs to the main thread: it is made, updated,
// reloaded and read there; the change observer runs on the main queue. It is
// held by shared_ptr; the observer holds it weakly and is removed with it.
//
// The value type: equality comparable, copyable, and coded by SharedCoding<Value>
// (by default `static std::optional<Value> Value::decode(const nlohmann::json&)`
// and `nlohmann::json Value::encode() const`).

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "kit/shared/shared_documents.h"
#include "kit/shared/shared_json.h"
#include "platform/log.h"
#include "platform/notifications.h"
#include "platform/observable.h"

namespace orrinvel {

template <class Value>
struct SharedCoding {
    static std::optional<Value> decode(const nlohmann::json& json) { return Value::decode(json); }
    static nlohmann::json encode(const Value& value) { return value.encode(); }
};

// Any JSON value as it is (the command-line tool's documents).
template <>
struct SharedCoding<nlohmann::json> {
    static std::optional<nlohmann::json> decode(nlohmann::json json) { return json; }
    static nlohmann::json encode(const nlohmann::json& value) { return value; }
};

template <class Value>
concept SharedValue = std::equality_comparable<Value> && std::copyable<Value> &&
    requires(const Value& v, const nlohmann::json& j) {
        { SharedCoding<Value>::decode(j) } -> std::same_as<std::optional<Value>>;
        { SharedCoding<Value>::encode(v) } -> std::same_as<nlohmann::json>;
    };

// What one locked write did.
enum class SharedWriteResult {
    written,    // the file now holds the new revision
    unchanged,  // the mutation changed nothing; the stored document was adopted
    failed,     // nothing was written; the document is as it was
};

namespace shared_document_detail {
const platform::Logger& logger();
}

template <class Value>
class SharedDocument : public platform::ObservableObject,
                       public std::enable_shared_from_this<SharedDocument<Value>> {
    // Checked here rather than as a constraint so that a value type can name its
    // document inside its own definition.
    static_assert(SharedValue<Value>, "a shared value is comparable, copyable and coded");

  public:
    struct Stored {
        std::int64_t revision = 0;
        Value value;
        friend bool operator==(const Stored&, const Stored&) = default;
    };
    using Legacy = std::function<std::optional<Value>()>;
    using Mutation = std::function<void(Value&)>;
    using OnChange = std::function<void(const Value& oldValue, const Value& newValue)>;

    // Makes the document `name` in the shared folder of the current scope and base
    // folder; posts and observes on `center` (the process's distributed centre unless
    // given). None when `name` is not one plain path component.
    static std::shared_ptr<SharedDocument> create(std::string name, Value fallback,
                                                  Legacy legacy = {},
                                                  platform::NotificationCenter* center = nullptr) {
        if (!SharedDocuments::isPlainComponent(name)) return nullptr;
        if (!center) center = &platform::DistributedNotificationCenter::defaultCenter();
        // Locations and key are fixed now; later scope changes do not move them.
        auto folder = SharedDocuments::folder();
        auto key = SharedDocuments::key(name);
        std::shared_ptr<SharedDocument> document(new SharedDocument(
            std::move(folder), std::move(key), std::move(name), std::move(fallback), *center));
        document->start(legacy);
        return document;
    }

    ~SharedDocument() { center_.removeObserver(observer_); }
    SharedDocument(const SharedDocument&) = delete;
    SharedDocument& operator=(const SharedDocument&) = delete;

    const std::string& name() const { return files_.name(); }
    // "<scope>/<name>" or the name: the object of this document's notifications.
    const std::string& key() const { return key_; }
    const Value& value() const { return value_; }
    const Value& fallback() const { return fallback_; }
    const std::filesystem::path& url() const { return files_.url(); }
    const std::filesystem::path& lockURL() const { return files_.lockURL(); }
    // The revision of the stored document that value() reflects; 0 while none.
    std::int64_t revision() const { return revision_; }
    // Whether creation wrote the legacy value to the file.
    bool seedWritten() const { return seedWritten_; }

    // Called after update or reload changed value(); never during creation.
    OnChange onChange;

    // Applies `mutation` to the stored document under the lock and writes it; posts
    // the change after a write. True when the file holds the change (written, or
    // there was nothing to change).
    bool update(const Mutation& mutation) {
        std::optional<Value> old;
        if (onChange) old = value_;
        const SharedWriteResult result = write(mutation);
        if (old && onChange && !(value_ == *old)) onChange(*old, value_);
        if (result == SharedWriteResult::written)
            center_.post(std::string(SharedDocuments::changed), key_);
        return result != SharedWriteResult::failed;
    }

    // Reads the file without the lock and adopts what differs from this copy.
    void reload() {
        auto read = readDocument(Locked::no);
        if (read.status != ReadStatus::document) return;
        if (read.stored.value == value_) {
            revision_ = read.stored.revision;
            knownBytes_ = std::move(read.bytes);
            return;
        }
        if (!onChange) {
            adopt(std::move(read.stored), std::move(read.bytes));
            return;
        }
        const Value old = value_;
        adopt(std::move(read.stored), std::move(read.bytes));
        if (onChange) onChange(old, value_);
    }

    // The stored document, read without the lock; none when absent, unreadable or
    // undecodable (an undecodable file is left for the next locked write to set aside).
    std::optional<Stored> readStored() const {
        auto read = readDocument(Locked::no);
        if (read.status == ReadStatus::known) return Stored{revision_, value_};
        if (read.status != ReadStatus::document) return std::nullopt;
        return std::move(read.stored);
    }

    // One locked read-modify-write (update without the notification and onChange).
    SharedWriteResult write(const Mutation& mutation) { return writeLocked(mutation, Seeding::no); }

  private:
    enum class Locked { no, yes };
    enum class Seeding { no, yes };
    // known: the file holds exactly what this copy reflects.
    enum class ReadStatus { document, known, absent, undecodable, failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::absent;
        Stored stored{};
        std::string bytes;
        SharedDocumentFailure failure{};
    };

    // A seeding write adopts whatever document it finds instead of changing it.
    SharedWriteResult writeLocked(const Mutation& mutation, Seeding seeding) {
        SharedDocumentFailure failure{};
        auto lock = files_.lock(failure);
        if (!lock) return failed(failure);
        files_.removeStaleTemporaries(*lock);
        auto read = readDocument(Locked::yes, &*lock);
        if (read.status == ReadStatus::failed) return failed(read.failure);
        const bool known = read.status == ReadStatus::known;
        const bool fromFile = known || read.status == ReadStatus::document;
        // When the file holds what this copy reflects, this copy is the base as it is:
        // a large value is copied once, into the next value, and not again.
        Stored other;
        if (!known)
            other = fromFile ? std::move(read.stored) : Stored{0, pendingSeed_.value_or(fallback_)};
        const std::int64_t baseRevision = known ? revision_ : other.revision;
        const Value& baseValue = known ? value_ : other.value;
        if (fromFile) pendingSeed_.reset();
        if (fromFile && seeding == Seeding::yes) {
            if (!known) adopt(std::move(other), std::move(read.bytes));
            return SharedWriteResult::unchanged;
        }
        if constexpr (std::is_same_v<Value, nlohmann::json>) {
            if (known && knownIsOwnEncoding_ && revision_ < INT64_MAX && !onChange &&
                observerCount() == 0)
                return writeInPlace(mutation, *lock);
        }
        Value next = baseValue;
        mutation(next);
        if (fromFile && next == baseValue) {
            if (!known) adopt(std::move(other), std::move(read.bytes));
            return SharedWriteResult::unchanged;
        }
        if (baseRevision == INT64_MAX) return failed(SharedDocumentFailure::revision);
        std::optional<std::string> bytes;
        if constexpr (std::is_same_v<Value, nlohmann::json>)
            bytes = SharedDocumentFiles::encodeEnvelope(baseRevision + 1, next);
        else
            bytes = SharedDocumentFiles::encodeEnvelope(baseRevision + 1,
                                                        SharedCoding<Value>::encode(next));
        if (!bytes) return failed(SharedDocumentFailure::encoding);
        // Larger than any reader takes: it would be set aside at the next read.
        if (bytes->size() > SharedDocumentFiles::maxFileBytes)
            return failed(SharedDocumentFailure::tooLarge);
        if (!files_.replace(*bytes, *lock)) return failed(SharedDocumentFailure::replace);
        pendingSeed_.reset();
        lastFailure_.reset();
        adopt({baseRevision + 1, std::move(next)}, std::move(*bytes));
        knownIsOwnEncoding_ = true;
        return SharedWriteResult::written;
    }

    // The write of a document that the file holds as this copy encoded it, with no one to
    // tell of the old value: the mutation changes this copy's value itself, rather than a
    // copy of it (a large document is neither copied nor compared), and the new encoding
    // set beside the stored one tells whether anything changed. A failure takes the value
    // back from the stored bytes.
    SharedWriteResult writeInPlace(const Mutation& mutation,
                                   const SharedDocumentFiles::Lock& lock) {
        const std::string_view before = encodedValue(*knownBytes_, revision_);
        mutation(value_);
        std::optional<std::string> bytes =
            SharedDocumentFiles::encodeEnvelope(revision_ + 1, value_);
        if (bytes && encodedValue(*bytes, revision_ + 1) == before)
            return SharedWriteResult::unchanged;
        std::optional<SharedDocumentFailure> failure;
        if (!bytes)
            failure = SharedDocumentFailure::encoding;
        else if (bytes->size() > SharedDocumentFiles::maxFileBytes)
            failure = SharedDocumentFailure::tooLarge;
        else if (!files_.replace(*bytes, lock))
            failure = SharedDocumentFailure::replace;
        if (failure) {
            value_ = restoredValue();
            return failed(*failure);
        }
        pendingSeed_.reset();
        lastFailure_.reset();
        revision_ += 1;
        knownBytes_ = std::move(*bytes);
        return SharedWriteResult::written;
    }

    // The value part of an envelope this copy encoded at `revision`.
    static std::string_view encodedValue(std::string_view envelope, std::int64_t revision) {
        const std::size_t head = fmt::formatted_size("{{\"revision\":{},\"value\":", revision);
        if (envelope.size() < head + 1) return {};
        return envelope.substr(head, envelope.size() - head - 1);
    }

    // What knownBytes_ holds as a value again (they are this copy's own encoding of it).
    Value restoredValue() const {
        auto parsed = shared_json::parse(encodedValue(*knownBytes_, revision_));
        return parsed ? Value(std::move(*parsed)) : fallback_;
    }

    SharedDocument(std::filesystem::path folder, std::string key, std::string name,
                   Value fallback, platform::NotificationCenter& center)
        : files_(std::move(folder), std::move(name)),
          key_(std::move(key)),
          fallback_(fallback),
          value_(std::move(fallback)),
          center_(center) {}

    void start(const Legacy& legacy) {
        auto read = readDocument(Locked::no);
        if (read.status == ReadStatus::undecodable) {
            // Set it aside now, under the lock, so that an import can take its place.
            SharedDocumentFailure failure{};
            if (auto lock = files_.lock(failure)) {
                read = readDocument(Locked::yes, &*lock);
            } else {
                read.status = ReadStatus::failed;
                read.failure = failure;
            }
        }
        if (read.status == ReadStatus::failed) logFailure(read.failure);
        if (read.status == ReadStatus::document) {
            adopt(std::move(read.stored), std::move(read.bytes));
        } else if (read.status == ReadStatus::absent && legacy) {
            if (auto seed = legacy()) seedWith(std::move(*seed));
        }
        std::weak_ptr<SharedDocument> weak = this->weak_from_this();
        observer_ = center_.addObserver(std::string(SharedDocuments::changed), key_,
                                        platform::mainQueue(),
                                        [weak](const platform::Notification&) {
                                            if (auto self = weak.lock()) self->reload();
                                        });
    }

    // The legacy value is written at revision 1 only while no document exists under
    // the lock; otherwise the stored one is adopted. Unwritten, it stays the base of
    // the next write for as long as no file exists.
    void seedWith(Value seed) {
        assign(seed);
        pendingSeed_ = seed;
        seedWritten_ = writeLocked([&](Value& v) { v = seed; }, Seeding::yes) ==
                       SharedWriteResult::written;
    }

    ReadResult readDocument(Locked locked, const SharedDocumentFiles::Lock* lock = nullptr) const {
        using FileStatus = SharedDocumentFiles::Read::Status;
        ReadResult result;
        auto read = files_.read(knownBytes_);
        switch (read.status) {
            case FileStatus::known:
                result.status = ReadStatus::known;
                return result;
            case FileStatus::absent:
                return result;
            case FileStatus::unreadable:
                result.status = ReadStatus::failed;
                result.failure = SharedDocumentFailure::unreadable;
                return result;
            case FileStatus::envelope:
                if (auto value = SharedCoding<Value>::decode(std::move(read.value))) {
                    result.status = ReadStatus::document;
                    result.stored = Stored{read.revision, std::move(*value)};
                    result.bytes = std::move(read.bytes);
                    return result;
                }
                break;
            case FileStatus::undecodable:
            case FileStatus::tooLarge:
                break;
        }
        if (locked == Locked::no) {
            result.status = ReadStatus::undecodable;
            return result;
        }
        if (auto aside = files_.setAside(read, *lock)) {
            shared_document_detail::logger().error(fmt::format(
                "{} is {}; set aside as {}", url().string(),
                read.status == FileStatus::tooLarge ? "too large" : "undecodable",
                aside->filename().string()));
            return result;  // absent now
        }
        result.status = ReadStatus::failed;
        result.failure = SharedDocumentFailure::cannotSetAside;
        return result;
    }

    void assign(Value v) {
        notifyWillChange();
        value_ = std::move(v);
    }
    // `bytes`: the file content that the adopted revision and value are.
    // Observers are told while the copy still shows the old revision and value.
    void adopt(Stored stored, std::string bytes) {
        notifyWillChange();
        knownIsOwnEncoding_ = false;
        revision_ = stored.revision;
        knownBytes_ = std::move(bytes);
        value_ = std::move(stored.value);
    }

    SharedWriteResult failed(SharedDocumentFailure failure) {
        logFailure(failure);
        return SharedWriteResult::failed;
    }
    // Once per reason in a row; never the content.
    void logFailure(SharedDocumentFailure failure) {
        if (lastFailure_ == failure) return;
        lastFailure_ = failure;
        shared_document_detail::logger().error(fmt::format(
            "{} not written: {}", url().string(), sharedDocumentFailureName(failure)));
    }

    SharedDocumentFiles files_;
    std::string key_;
    Value fallback_;
    Value value_;
    std::int64_t revision_ = 0;
    std::optional<Value> pendingSeed_;
    // The file content that revision_ and value_ reflect, so an unchanged file is not parsed.
    std::optional<std::string> knownBytes_;
    // Whether knownBytes_ are this copy's own encoding of revision_ and value_.
    bool knownIsOwnEncoding_ = false;
    std::optional<SharedDocumentFailure> lastFailure_;
    bool seedWritten_ = false;
    platform::NotificationCenter& center_;
    platform::NotificationToken observer_;
};

}  // namespace orrinvel
