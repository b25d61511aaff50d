/*
 * Builds an archive from host files, and holds the stream helpers that other commands of the tool
 * use too. Packing reads every member into memory, checks the total, builds the archive and only
 * then creates the output file, so an error before that point leaves an existing output as it was.
 */
#include <cerrno>
#include <cstring>

#include "archive/ArchiveMgr.h"
#include "platform/HostPath.h"
#include "tsuzuri-tool/ArchiveCommands.h"
#include "tsuzuri-tool/ArchiveWriter.h"

namespace toolio {

bool ReadAll(FILE* in, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        size_t got = std::fread(buffer, 1, sizeof buffer, in);
        bytes.insert(bytes.end(), buffer, buffer + got);
        // fread gives a short count only at the end of the file or on an error, and ferror tells
        // the two apart. An empty stream gives true and no bytes.
        if (got < sizeof buffer) return !std::ferror(in);
    }
}

bool WriteAll(FILE* out, const uint8_t* bytes, size_t size) {
    // Zero bytes skip fwrite, so an empty vector's data pointer, which may be null, is not passed
    // on.
    if (size != 0 && std::fwrite(bytes, 1, size, out) != size) return false;
    return std::fflush(out) == 0;
}

const char* ScanResultText(int result) {
    // -1 comes from the folder scan, not from opening one archive, so it needs a text of its own
    // here.
    return result == -1 ? "no *.adf archive in the folder" : ArchiveResultText(result);
}

}  // namespace toolio

namespace {

constexpr const char* kPackUsage = "pack OUT.adf [--pack-names] [--pack-members] [-C DIR] NAME...";

bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = toolio::ReadAll(f, bytes);
    std::fclose(f);
    return ok;
}

}  // namespace

int PackCommand(const std::vector<std::string>& args, FILE* err) {
    std::string outPath;
    std::string dir;
    std::vector<std::string> names;
    ArchiveWriteOptions options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--pack-names") {
            options.packNames = true;
        } else if (a == "--pack-members") {
            options.packMembers = true;
        } else if (a == "-C") {
            // The folder is used only after this loop, so -C holds for all names, also those
            // before it, and the last one given wins: "o.adf a.txt -C d" reads d/a.txt.
            if (++i == args.size()) {
                std::fprintf(err, "usage: tsuzuri-tool %s\n", kPackUsage);
                return 2;
            }
            dir = args[i];
        } else if (outPath.empty()) {
            outPath = a;
        } else {
            names.push_back(a);
        }
    }
    if (outPath.empty()) {
        std::fprintf(err, "usage: tsuzuri-tool %s\n", kPackUsage);
        return 2;
    }

    std::vector<ArchiveMember> members;
    uint64_t total = 0;
    for (const std::string& name : names) {
        ArchiveMember m;
        if (!platform::Utf8ToCp932(name, m.name)) {
            std::fprintf(err, "pack: member name '%s' has no Shift-JIS form\n", name.c_str());
            return 1;
        }
        // The folder only helps to find the file. With -C d, "a.txt" is read from "d/a.txt" but
        // stored as "a.txt", in its code page 932 form.
        std::string source = dir.empty() ? name : dir + "/" + name;
        if (!ReadHostFile(source, m.data)) {
            std::fprintf(err, "pack: cannot read '%s': %s\n", source.c_str(), std::strerror(errno));
            return 1;
        }
        // The sum is 64-bit, so it can pass the 4 GiB limit without wrapping. A member of 100
        // bytes named "a.txt" adds 100 + 5 + 17 = 122.
        total += m.data.size() + m.name.size() + 17;
        members.push_back(std::move(m));
    }
    // The sum uses the sizes before packing, so the packing options do not change what is
    // accepted. The largest total that passes is 4294967216.
    if (total > 0xFFFFFFF0ull - 64) {
        std::fprintf(err, "pack: the members do not fit in one archive (4 GiB at most)\n");
        return 1;
    }

    std::vector<uint8_t> bytes = BuildArchive(members, options);
    FILE* out = std::fopen(outPath.c_str(), "wb");
    if (!out) {
        std::fprintf(err, "pack: cannot create '%s': %s\n", outPath.c_str(), std::strerror(errno));
        return 1;
    }
    bool ok = toolio::WriteAll(out, bytes.data(), bytes.size());
    // fclose stands first so that the file is closed even after a failed write. A failed close
    // counts as a write error too, as it may be the last bytes that did not get out.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(err, "pack: cannot write '%s'\n", outPath.c_str());
        return 1;
    }
    return 0;
}
