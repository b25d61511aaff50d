#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineConstants.h"
#include "core/NamedSavable.h"

using Bytes = std::vector<uint8_t>;

// A stored key record (16-bit length, bytes XOR the record constant) for a key text.
inline Bytes KeyRecord(const std::string& key) {
    Bytes r = {uint8_t(key.size()), uint8_t(key.size() >> 8)};
    for (char c : key) r.push_back(uint8_t(c) ^ kKeyRecordXor);
    return r;
}

inline uint32_t U32At(const Bytes& b, size_t at) { return ReadLe32(b.data() + at); }
inline void PutU32At(Bytes& b, size_t at, uint32_t v) { WriteLe32(b.data() + at, v); }

// The payload that a component's Save writes after its item header.
inline Bytes PayloadOf(const NamedSavable& c) {
    Bytes item(c.GetTotalSize());
    EXPECT_EQ(c.Save(item.data()), item.data() + item.size());
    return Bytes(item.begin() + 8 + c.Name().size(), item.end());
}

// A blob holding a payload, as a read image hands it to a component.
inline std::unique_ptr<NamedBlob> BlobOf(const Bytes& payload) {
    Bytes item(8 + payload.size(), 0);
    WriteLe32(item.data() + 4, uint32_t(payload.size()));
    if (!payload.empty()) std::memcpy(item.data() + 8, payload.data(), payload.size());
    auto blob = std::make_unique<NamedBlob>();
    blob->Load(item.data());
    return blob;
}

// A component whose payload is a plain byte string; it can be told to refuse payloads.
class ByteComponent : public NamedSavable {
public:
    Bytes payload;
    bool refuse = false;
    int activations = 0;

    uint8_t* Alloc(uint32_t) override { return nullptr; }
    uint8_t* GetData() override { return nullptr; }
    uint32_t GetSavedSize() const override { return static_cast<uint32_t>(payload.size()); }
    uint8_t* Save(uint8_t* out) const override {
        out = SaveHeader(out);
        if (!payload.empty()) std::memcpy(out, payload.data(), payload.size());
        return out + payload.size();
    }
    int PrepareRestore(const NamedBlob& blob) override {
        if (refuse) return 4;
        const uint8_t* d = blob.GetData();
        pending_.assign(d, d + blob.DataSize());
        return 0;
    }
    void CommitRestore() override { payload = pending_; }
    void DiscardRestore() override { pending_.clear(); }
    void Activate() override { ++activations; }

private:
    Bytes pending_;
};

// Files written while this lives may grow to at most `limit` bytes, so a longer write
// fails part-way as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit l = saved_;
        l.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    sighandler_t oldHandler_;
};
