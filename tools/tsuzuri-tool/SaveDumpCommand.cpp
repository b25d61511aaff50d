/*
 * Prints the contents of a save image without writing to it. The file is read whole and handed to
 * a SaveStore, and everything printed after that comes from the store, not from the raw bytes. A
 * file named cfg.cfg gets a second pass over the same items, which shows the settings with their
 * values.
 */
#include "tsuzuri-tool/SaveDumpCommand.h"

#include <fstream>
#include <iterator>

#include "core/EngineConstants.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "platform/HostPath.h"

namespace {

std::string Printable(const std::string& sjis) {
    std::string utf8;
    // A name that does not convert is passed on in its stored bytes, so the item is still listed.
    return platform::Cp932ToUtf8(sjis, utf8) ? utf8 : sjis;
}

// What a save image's read result means, for a file this tool reads.
const char* SaveResultText(int code) {
    switch (code) {
        case SAVE_NO_KEY: return "no key to read it with";
        case SAVE_NO_FILE: return "the file cannot be opened or read";
        case SAVE_NO_MEMORY: return "no memory for the save body";
        case SAVE_BAD_FORMAT: return "not a save image (wrong magic, or a header that does not fit the file)";
        case SAVE_KEY_MISMATCH: return "saved with another key (another game's save)";
        case SAVE_BAD_BODY: return "damaged (the body does not unpack, or its items do not add up)";
        default: return "unknown result";
    }
}

}  // namespace

int SaveDumpCommand(const std::vector<std::string>& args, FILE* out, FILE* err) {
    if (args.size() != 1) {
        std::fprintf(err, "usage: tsuzuri-tool save-dump FILE\n");
        return 2;
    }
    const std::string& path = args[0];
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(err, "save-dump: cannot read %s: %s (code %d)\n", path.c_str(), SaveResultText(SAVE_NO_FILE),
                     int(SAVE_NO_FILE));
        return 1;
    }
    // The stream-buffer iterators copy raw bytes, where formatted ones would skip white space. The
    // extra parentheses keep the line from being read as a function declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    SaveStore store;
    // The key has to be in place before the image is restored, as the body is read with it;
    // SAVE_NO_KEY is the result for a store without one.
    store.SetKey(kKeyRecord1, sizeof(kKeyRecord1));
    int code = store.RestoreImage(bytes.data(), bytes.size());
    if (code != SAVE_OK) {
        std::fprintf(err, "save-dump: %s refused: %s (code %d)\n", path.c_str(), SaveResultText(code), code);
        return 1;
    }

    std::fprintf(out, "header");
    // Only whole words are printed: a blob of 10 bytes gives the words at 0 and 4 and drops the
    // last two bytes. An empty blob leaves the word "header" alone on its line.
    for (uint32_t i = 0; i + 4 <= store.HeaderBlobSize(); i += 4)
        std::fprintf(out, " %d", static_cast<int32_t>(ReadLe32(store.HeaderBlob() + i)));
    std::fprintf(out, "\n");
    for (size_t i = 0; i < store.BlobCount(); ++i) {
        const NamedBlob& b = store.BlobAt(i);
        std::fprintf(out, "%s %u\n", Printable(b.Name()).c_str(), b.DataSize());
    }

    // "saves/cfg.cfg" and plain "cfg.cfg" both give the leaf "cfg.cfg". The comparison is exact,
    // so "CFG.CFG" gets no settings listing.
    size_t slash = path.find_last_of('/');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf == "cfg.cfg") {
        for (size_t i = 0; i < store.BlobCount(); ++i) {
            const NamedBlob& b = store.BlobAt(i);
            std::string name = Printable(b.Name());
            // A flag set is never a setting, also when it happens to take 4 bytes.
            bool flags = b.IsName(kReadedFlagsName) || b.IsName(kCGShowFlagsName);
            // The size is the mark of a setting, which is why flag sets must be ruled out by name.
            // The value is read as a signed little-endian word, so FF FF FF FF prints as -1.
            if (b.DataSize() == 4 && !flags) {
                std::fprintf(out, "setting %s %d\n", name.c_str(), static_cast<int32_t>(ReadLe32(b.GetData())));
            } else {
                std::fprintf(out, "blob %s %u\n", name.c_str(), b.DataSize());
            }
        }
    }
    return std::fflush(out) == 0 ? 0 : 1;
}
