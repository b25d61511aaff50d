#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tsuzuri-tool/ScriptHosts.h"

// The parts of a code file before they are written out.
struct CodeImage {
    std::vector<uint32_t> code;        // the code words
    std::vector<std::string> strings;  // texts in CP932, numbered from 0
    uint32_t dataWords = 0;            // data-area size in words
};

// Writes a code file: header, code, then each text with the string key applied and a key
// byte after it.
std::vector<uint8_t> WriteCodeFile(const CodeImage& image);

// Assembles zasm source, whose ".host" lines name one of `hosts`. `fileName` only names the
// source in messages. Returns true with the image, or false with "file:line: message" in
// `error`.
bool AssembleSource(const std::string& source, const std::string& fileName, CodeImage& image, std::string& error,
                    std::span<const OpcodeHost> hosts = EngineScriptHosts());

// AssembleSource followed by WriteCodeFile.
bool AssembleToFile(const std::string& source, const std::string& fileName, std::vector<uint8_t>& bytes,
                    std::string& error, std::span<const OpcodeHost> hosts = EngineScriptHosts());
