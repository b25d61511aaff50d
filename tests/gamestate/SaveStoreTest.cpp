/*
 * Checks the image that a SaveStore builds and restores, in memory, in files and in slots. Helpers
 * give a store its key, fill it and build its image. Snapshot turns what a restore may change into
 * text, so a round trip is compared with the writer and a refused image with the state before it.
 * The expected codes follow the layout of 40 fixed bytes and the parts after them: 4 for a broken
 * outer structure, 6 for another key, 9 for a body that cannot be restored. A store needs its key
 * before it can save or load.
 */
#include "gamestate/SaveStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/Paths.h"
#include "gamestate/SaveSlotStore.h"
#include "support/TempDir.h"
#include "SaveTestUtil.h"

namespace {

const std::string kKey = "0123456789";

// The record dies on return, so SetKey must be finished with its bytes by then.
void Key(SaveStore& store, const std::string& key = kKey) {
    Bytes r = KeyRecord(key);
    store.SetKey(r.data(), r.size());
}

Bytes Image(const SaveStore& store) {
    std::unique_ptr<uint8_t[]> image;
    uint32_t size = 0;
    EXPECT_EQ(store.BuildImage(image, size), 0);
    return Bytes(image.get(), image.get() + size);
}

void PutBlob(SaveStore& store, const char* name, const Bytes& data) {
    uint8_t* p = store.CreateBlob(name, static_cast<uint32_t>(data.size()));
    // CreateBlob returns null for size 0, so empty data has nowhere to be copied.
    if (p) std::memcpy(p, data.data(), data.size());
}

// The image of a store with the blob "blob", the component "Comp" and a header blob.
Bytes ImageWith(size_t blobSize, size_t payloadSize, uint32_t headerSize) {
    SaveStore writer;
    Key(writer);
    ByteComponent wc;
    PutBlob(writer, "blob", Bytes(blobSize, 'x'));
    writer.Register(&wc, "Comp");
    // The payload is set after Register and still lands in the image, since a component is asked
    // for its bytes when the image is built.
    wc.payload = Bytes(payloadSize, 'y');
    if (uint8_t* h = writer.AllocHeaderBlob(headerSize)) h[0] = 5;
    return Image(writer);
}

// Bytes that do not pack.
Bytes Noise(size_t n) {
    Bytes noise(n);
    // The fixed seed gives the same bytes in each run. Each step wraps at 32 bits, and the top
    // byte is taken because the low bits of such a generator repeat in short cycles. The first
    // step gives 1103527590, whose top byte is 65.
    uint32_t x = 1;
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    return noise;
}

// Everything a read could change, as text, to compare before and after.
std::string Snapshot(const SaveStore& store, const ByteComponent* c = nullptr) {
    std::string s;
    for (size_t i = 0; i < store.BlobCount(); ++i) {
        const NamedBlob& b = store.BlobAt(i);
        s += b.Name() + "=" + std::string(reinterpret_cast<const char*>(b.GetData()), b.DataSize()) + ";";
    }
    s += "|h=" + std::string(reinterpret_cast<const char*>(store.HeaderBlob()), store.HeaderBlobSize());
    if (c) s += "|c=" + std::string(c->payload.begin(), c->payload.end());
    return s;
}

TEST(SaveStore, RoundTrips) {
    struct Case {
        const char* name;
        std::function<void(SaveStore&, ByteComponent&)> fill;
        bool packed;
    };
    // An item costs two 4-byte lengths plus its name and data. The tiny body is thus 4 + 4 + 2 + 3
    // = 13 bytes, and the last one 4 + 4 + 3 + 1000 = 1011, nearly all zeros, which packs well.
    const Case cases[] = {
        {"empty store", [](SaveStore&, ByteComponent&) {}, false},
        {"blobs only",
         [](SaveStore& s, ByteComponent&) {
             PutBlob(s, "MsgSpeed", {3, 0, 0, 0});
             PutBlob(s, "ReadedFlags", {0x00, 0x02});
         },
         false},
        {"blobs and components",
         [](SaveStore& s, ByteComponent& c) {
             PutBlob(s, "MsgSpeed", {3, 0, 0, 0});
             s.Register(&c, "Comp");
             c.payload = {'p', 'a', 'y', 'l', 'o', 'a', 'd', 1, 2, 3};
             uint8_t* h = s.AllocHeaderBlob(8);
             h[0] = 7, h[4] = 9;
         },
         false},
        {"tiny body stored plain", [](SaveStore& s, ByteComponent&) { PutBlob(s, "ab", {1, 2, 3}); }, false},
        {"body that does not pack stored plain", [](SaveStore& s, ByteComponent&) { PutBlob(s, "n", Noise(64)); },
         false},
        {"packed body", [](SaveStore& s, ByteComponent&) { PutBlob(s, "big", Bytes(1000, 0)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveStore writer;
        Key(writer);
        ByteComponent wc;
        c.fill(writer, wc);
        Bytes image = Image(writer);
        ASSERT_GE(image.size(), 40u);
        EXPECT_EQ(0, std::memcmp(image.data(), "KORVA_GAME_SAVE_", 16));
        EXPECT_EQ(U32At(image, 16), writer.BlobCount() + (wc.Name().empty() ? 0 : 1));
        EXPECT_EQ(U32At(image, 20), kKey.size());
        // The word at 28 holds the unpacked size of a packed body and 0 for a plain one, so it
        // doubles as the packed flag.
        EXPECT_EQ(U32At(image, 28) != 0, c.packed);
        // The variable parts follow the fixed 40 bytes with nothing left over. The word at 24
        // counts the body as stored, whether packed or not.
        EXPECT_EQ(image.size(), 40 + U32At(image, 32) + U32At(image, 36) + U32At(image, 20) + U32At(image, 24));

        SaveStore reader;
        Key(reader);
        // A restore has to replace the blobs rather than add to them, or this one would show up in
        // the snapshot.
        PutBlob(reader, "stale", {1});
        ByteComponent rc;
        if (!wc.Name().empty()) reader.Register(&rc, "Comp");
        ASSERT_EQ(reader.RestoreImage(image.data(), image.size()), 0);
        EXPECT_EQ(Snapshot(reader, &rc), Snapshot(writer, &wc));
        // The store reads the image as often as asked, unchanged.
        Bytes copy = image;
        ASSERT_EQ(reader.RestoreImage(image.data(), image.size()), 0);
        EXPECT_EQ(image, copy);
        EXPECT_EQ(Snapshot(reader, &rc), Snapshot(writer, &wc));
    }
}

TEST(SaveStore, EmptyStoreImageLayout) {
    SaveStore store;
    Key(store);
    Bytes image = Image(store);
    ASSERT_EQ(image.size(), 40u + kKey.size());
    // The word at 20 is left out because it holds the key length, 10 here.
    for (size_t at : {16, 24, 28, 32, 36}) EXPECT_EQ(U32At(image, at), 0u) << at;
    // The key is stored XOR the key storage byte.
    for (size_t i = 0; i < kKey.size(); ++i) EXPECT_EQ(image[40 + i], uint8_t(kKey[i]) ^ kSaveKeyStorageXor);
}

TEST(SaveStore, BodyIsScrambledWithTheKey) {
    SaveStore store;
    Key(store);
    PutBlob(store, "a", {0});
    Bytes image = Image(store);
    // Item "a" of one zero byte: 01 00 00 00 01 00 00 00 'a' 00, unpacked (10 bytes).
    const Bytes plain = {1, 0, 0, 0, 1, 0, 0, 0, 'a', 0};
    ASSERT_EQ(image.size(), 40 + kKey.size() + plain.size());
    // Each body byte has a key byte added modulo 256, starting again at the first key byte where
    // the body starts. At index 0 this is 1 + '0' = 0x31, and at index 8 'a' + '8' = 0x61 + 0x38 =
    // 0x99.
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(image[40 + kKey.size() + i], uint8_t(plain[i] + kKey[i % kKey.size()])) << i;
}

TEST(SaveStore, RefusedImagesChangeNothing) {
    const Bytes good = ImageWith(64, 200, 4);
    ASSERT_NE(U32At(good, 28), 0u) << "the fixture must pack";
    // With 4 bytes of header blob and 10 of key after the fixed part, the body starts at 54.
    const size_t bodyAt = 40 + 4 + kKey.size();

    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        // A key other than kKey makes the loop build a fresh image with it. That image is sound in
        // itself, so only the comparison with the reader's key can fail.
        std::string writerKey;
        bool refuse;
        int want;
    };
    // A key length of 0xFFFFFFF0 added to 40 in 32 bits would wrap to 24 and seem to fit, so the
    // bounds check must not wrap. The size above 64 MiB is one byte over the limit. The good image
    // holds two items, so the counts 3 and 1 are each off by one.
    const Case cases[] = {
        {"key shorter", nullptr, kKey.substr(0, 9), false, 6},
        {"key longer", nullptr, kKey + "x", false, 6},
        {"key one byte off", nullptr, kKey.substr(0, 9) + "X", false, 6},
        {"bad magic", [](Bytes& b) { b[3] ^= 1; }, kKey, false, 4},
        {"header blob past the end", [](Bytes& b) { PutU32At(b, 32, uint32_t(b.size())); }, kKey, false, 4},
        {"key past the end", [](Bytes& b) { PutU32At(b, 20, 0xFFFFFFF0u); }, kKey, false, 4},
        {"body past the end", [](Bytes& b) { PutU32At(b, 24, U32At(b, 24) + 1); }, kKey, false, 4},
        {"packed body ends early", [](Bytes& b) { PutU32At(b, 28, U32At(b, 28) + 5000); }, kKey, false, 9},
        {"unpacked size above 64 MiB", [](Bytes& b) { PutU32At(b, 28, 64u * 1024 * 1024 + 1); }, kKey, false, 9},
        {"corrupt packed body", [bodyAt](Bytes& b) { for (size_t i = bodyAt; i < b.size(); ++i) b[i] ^= 0x5A; },
         kKey, false, 9},
        {"more items than the body holds", [](Bytes& b) { PutU32At(b, 16, 3); }, kKey, false, 9},
        {"fewer items than the body holds", [](Bytes& b) { PutU32At(b, 16, 1); }, kKey, false, 9},
        {"component refuses its payload", nullptr, kKey, true, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = good;
        if (c.writerKey != kKey) {
            SaveStore other;
            Key(other, c.writerKey);
            PutBlob(other, "blob", Bytes(64, 'x'));
            image = Image(other);
        }
        if (c.spoil) c.spoil(image);

        SaveStore reader;
        Key(reader);
        // The old blob, header and payload differ from those in the images, so a partial restore
        // alters the snapshot. When the component refuses, the blob item itself is fine, so the
        // blobs too must wait until the component has accepted.
        PutBlob(reader, "old", {1, 2});
        reader.AllocHeaderBlob(2)[1] = 3;
        ByteComponent rc;
        rc.payload = {'o', 'l', 'd'};
        rc.refuse = c.refuse;
        reader.Register(&rc, "Comp");
        std::string before = Snapshot(reader, &rc);
        EXPECT_EQ(reader.RestoreImage(image.data(), image.size()), c.want);
        EXPECT_EQ(Snapshot(reader, &rc), before);
    }
}

TEST(SaveStore, ImageCutAnywhereIsRefused) {
    const Bytes good = ImageWith(40, 100, 8);

    SaveStore reader;
    Key(reader);
    PutBlob(reader, "old", {1});
    ByteComponent rc;
    reader.Register(&rc, "Comp");
    std::string before = Snapshot(reader, &rc);
    // The full length is left out, since that image is valid. Length 0 is tried as well, with a
    // one-byte buffer behind the pointer.
    for (size_t n = 0; n < good.size(); ++n) {
        // An exact-size copy, so reading past the cut is caught by the sanitizer run.
        std::unique_ptr<uint8_t[]> cut(new uint8_t[n ? n : 1]);
        std::memcpy(cut.get(), good.data(), n);
        int code = reader.RestoreImage(cut.get(), n);
        EXPECT_TRUE(code == 4 || code == 9) << "cut at " << n << " gave " << code;
        ASSERT_EQ(Snapshot(reader, &rc), before) << "cut at " << n;
    }
}

TEST(SaveStore, ItemsGoToComponentsAndTheRestStayBlobs) {
    // Two items carrying one component's name.
    SaveStore twice;
    Key(twice);
    ByteComponent a, b;
    a.payload = {'1'};
    b.payload = {'2'};
    // The two need different names here because a second component under one name takes the first
    // one's place. The rename afterwards makes both items carry "Comp".
    twice.Register(&a, "Comp");
    twice.Register(&b, "Comp2");
    b.SetName("Comp");
    Bytes image = Image(twice);

    SaveStore reader;
    Key(reader);
    ByteComponent rc;
    reader.Register(&rc, "Comp");
    // The first item of that name goes to the component. The second finds it already served and
    // stays as a blob.
    ASSERT_EQ(reader.RestoreImage(image.data(), image.size()), 0);
    EXPECT_EQ(rc.payload, Bytes({'1'}));
    ASSERT_EQ(reader.BlobCount(), 1u);
    EXPECT_EQ(reader.BlobAt(0).Name(), "Comp");
    EXPECT_EQ(reader.BlobAt(0).GetData()[0], '2');
    EXPECT_EQ(rc.activations, 0) << "reading never activates";

    // Saved again, the leftover of the component's name stays out: written before the
    // component's own item, the next load would hand it to the component instead.
    rc.payload = {'3'};
    const Bytes again = Image(reader);
    EXPECT_EQ(U32At(again, 16), 1u) << "one item";
    SaveStore third;
    Key(third);
    ByteComponent tc;
    third.Register(&tc, "Comp");
    ASSERT_EQ(third.RestoreImage(again.data(), again.size()), 0);
    EXPECT_EQ(tc.payload, Bytes({'3'}));
    EXPECT_EQ(third.BlobCount(), 0u);
}

TEST(SaveStore, BlobsAndRegistration) {
    SaveStore store;
    uint8_t* p = store.CreateBlob("x", 4);
    p[0] = 9;
    EXPECT_EQ(store.CreateBlob("x", 4)[0], 0) << "an existing blob is zero-filled again";
    EXPECT_EQ(store.CreateBlob("x", 0), nullptr);
    EXPECT_NE(store.FindBlob("x"), nullptr) << "size 0 keeps the blob";
    EXPECT_EQ(store.FindBlob("X"), nullptr) << "names keep their case";
    EXPECT_EQ(store.BlobCount(), 1u);

    ByteComponent a, b;
    store.Register(&a, "c");
    store.Register(&b, "c");
    EXPECT_EQ(store.Find("c"), &b);
    // Unregistering does not bring a back, because the second Register replaced it rather than
    // hiding it.
    store.Unregister("c");
    EXPECT_EQ(store.Find("c"), nullptr);

    uint8_t* h = store.AllocHeaderBlob(12);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h, h + 12), Bytes(12, 0)) << "a new header blob is zero-filled";
}

TEST(SaveStore, FileAndSlotOperations) {
    TempDir dir;
    const std::string path = dir.EnginePath() + "s.sav";
    // The missing key is reported before the file is looked at: the path does not exist yet, and
    // still the load gives 1 and not 2. The first load through the keyed store then gives 2, which
    // shows that the refused save made no file.
    SaveStore noKey;
    EXPECT_EQ(noKey.SaveToFile(path), 1);
    EXPECT_EQ(noKey.LoadFromFile(path), 1);
    EXPECT_EQ(noKey.ReadHeaderFromFile(path), 1);
    EXPECT_EQ(noKey.SaveToSlot(0), 1);
    EXPECT_EQ(noKey.LoadFromSlot(0), 1);

    SaveStore store;
    Key(store);
    EXPECT_EQ(store.LoadFromFile(path), 2);
    EXPECT_EQ(store.SaveToFile(dir.EnginePath() + "missing\\s.sav"), 2);

    // A rewrite over a longer file leaves exactly the new image.
    dir.Write("s.sav", Bytes(5000, 0xEE));
    PutBlob(store, "v", {1, 2, 3, 4});
    store.AllocHeaderBlob(4)[0] = 42;
    ASSERT_EQ(store.SaveToFile(path), 0);
    EXPECT_EQ(dir.Read("s.sav"), Image(store));

    SaveStore header;
    Key(header, "another key");
    ASSERT_EQ(header.ReadHeaderFromFile(path), 0) << "the header is read without the key";
    ASSERT_EQ(header.HeaderBlobSize(), 4u);
    EXPECT_EQ(header.HeaderBlob()[0], 42);
    EXPECT_EQ(header.LoadFromFile(path), 6);

    dir.Write("short.sav", Bytes{'K', 'O'});
    EXPECT_EQ(header.ReadHeaderFromFile(dir.EnginePath() + "short.sav"), 4);

    // Slots are program-wide, so their number is set back to 0 at the end of the test.
    InitSaveSlots(10);
    EXPECT_EQ(store.LoadFromSlot(3), 2) << "never saved";
    EXPECT_EQ(store.SaveToSlot(10), 4);
    EXPECT_EQ(store.SaveToSlot(-1), 4);
    EXPECT_EQ(store.LoadFromSlot(10), 2);
    ASSERT_EQ(store.SaveToSlot(3), 0);
    SaveStore reader;
    Key(reader);
    ASSERT_EQ(reader.LoadFromSlot(3), 0);
    ASSERT_EQ(reader.BlobCount(), 1u);
    EXPECT_EQ(reader.BlobAt(0).Name(), "v");
    InitSaveSlots(0);
}

TEST(SaveStore, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.EnginePath() + "s.sav";
    SaveStore store;
    Key(store);
    PutBlob(store, "v", {1});
    ASSERT_EQ(store.SaveToFile(path), 0);
    const Bytes old = dir.Read("s.sav");

    // Random bytes do not pack, so the image stays bigger than the limit.
    PutBlob(store, "noise", Noise(4096));
    {
        // The noise alone is 4096 bytes, so the write must run into the 1024-byte limit. The inner
        // scope ends the limit before the files are read back.
        FileSizeLimit limit(1024);
        EXPECT_EQ(store.SaveToFile(path), 4);
    }
    // Keeping the old bytes means a new image may take the file's place only once it is completely
    // written.
    EXPECT_EQ(dir.Read("s.sav"), old);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.HostPath())) {
        EXPECT_EQ(entry.path().filename(), "s.sav") << "no temporary file is left behind";
        ++files;
    }
    EXPECT_EQ(files, 1u);
}

}  // namespace
