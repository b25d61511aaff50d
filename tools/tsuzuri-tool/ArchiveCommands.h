#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The data tool's archive commands, with their streams passed in. `args` are the
// arguments after the command name; each returns the process exit code.

// pack OUT.adf [--pack-names] [--pack-members] [-C DIR] NAME...
int PackCommand(const std::vector<std::string>& args, FILE* err);
// list PATH: the heading "name\tarchive\tstored\tunpacked", then one line per directory
// entry: its name, the index of its archive in opening order, its stored and unpacked sizes.
int ListCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
// cat DIR NAME: the bytes ArchiveFile::Load gives with DIR as the program folder. A name
// found nowhere is said to be matched exactly, with the member it differs from in case only.
int CatCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
// lzss encode | lzss decode LENGTH, from `in` to `out`.
int LzssCommand(const std::vector<std::string>& args, FILE* in, FILE* out, FILE* err);

// Shared helpers of these commands.
namespace toolio {
// Reads the whole stream; false on a read error.
bool ReadAll(FILE* in, std::vector<uint8_t>& bytes);
// Writes all bytes; false on a write error.
bool WriteAll(FILE* out, const uint8_t* bytes, size_t size);
// An OpenArchives result in plain words (-1: no archive in the folder).
const char* ScanResultText(int result);
}  // namespace toolio
