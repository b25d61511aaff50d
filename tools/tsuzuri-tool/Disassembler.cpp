/*
 * Turns the bytes of a code file into a listing in the syntax the assembler reads. The header is
 * checked first, then the code words are decoded one instruction at a time, and the texts follow
 * as .string lines. Words that do not decode to something zasm can write come out as .word lines
 * with their values, so no code word is dropped. Offsets and notes stand behind ';', where the
 * assembler ignores them.
 */
#include "tsuzuri-tool/Disassembler.h"

#include <vector>

#include "core/Paths.h"
#include "platform/HostPath.h"
#include "script/CoreOpcodes.h"
#include "script/ScriptMachine.h"
#include "script/ScriptStringTable.h"

namespace {

// Builds the value byte by byte, so it depends on neither alignment nor host byte order. The casts
// keep a high byte of 0x80 or more from being shifted into a signed int.
uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Prints 0xFFFFFFFF as "-1", which the assembler wraps back to the same word.
std::string Signed(uint32_t v) { return std::to_string(static_cast<int32_t>(v)); }

std::string Lower(const char* s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Whether an operand type takes an extra word.
bool TakesExtra(uint32_t type) { return type >= kOperandCode && type <= kOperandData; }

// The zasm form of an operand; false for the types the assembler cannot write.
bool OperandText(uint32_t type, uint32_t extra, std::string& out) {
    out.clear();
    // The tests below are range checks on ordered type numbers, so their order matters. With type
    // kOperandReg0 + 3 the second branch gives "r3", and with kOperandRegCode0 + 3 the third gives
    // "[r3]".
    if (type == kOperandNone) {
        out = "none";
    } else if (type < kOperandRegCode0) {
        out.append("r").append(std::to_string(type - kOperandReg0));
    } else if (type < kOperandCode) {
        out.append("[r").append(std::to_string(type - kOperandRegCode0)).append("]");
    } else if (type == kOperandCode) {
        out.append("[").append(std::to_string(extra)).append("]");
    } else if (type == kOperandImmediate) {
        out = Signed(extra);
    } else if (type == kOperandHostVar) {
        out.append("var[").append(std::to_string(extra)).append("]");
    } else if (type == kOperandData) {
        out.append("data[").append(std::to_string(extra)).append("]");
    } else if (type == kOperandHi) {
        out = "hi";
    } else if (type == kOperandLo) {
        out = "lo";
    } else {
        return false;
    }
    return true;
}

// A text as a string literal: UTF-8 where the bytes convert, \xNN escapes where not.
std::string QuoteText(const std::string& sjis) {
    std::string out = "\"";
    size_t i = 0;
    while (i < sjis.size()) {
        // c is the first byte of a character, because two-byte characters are consumed whole
        // below. A trail byte of 0x5C is therefore not mistaken for a backslash.
        const uint8_t c = static_cast<uint8_t>(sjis[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c == '\n') {
            out += "\\n";
            ++i;
        } else if (c == '\t') {
            out += "\\t";
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
        } else {
            // One character: a lead byte with its trail byte, or a single-byte kana.
            size_t n = IsSjisLead(c) && i + 1 < sjis.size() ? 2 : 1;
            // A few codes share their character with another code and would come back as
            // that one, so only a character that converts back to the same bytes is written
            // as UTF-8.
            const std::string bytes = sjis.substr(i, n);
            std::string utf8, back;
            if (c >= 0x80 && platform::Cp932ToUtf8(bytes, utf8) && !utf8.empty() &&
                platform::Utf8ToCp932(utf8, back) && back == bytes) {
                out += utf8;
            } else {
                static const char kHex[] = "0123456789ABCDEF";
                // Both bytes of a two-byte character are escaped together, so 0x01 gives \x01 and
                // a pair gives two escapes. Each has exactly two digits, so a digit that follows
                // in the text is not read as part of it.
                for (size_t k = 0; k < n; ++k) {
                    const uint8_t b = static_cast<uint8_t>(sjis[i + k]);
                    out += "\\x";
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
            }
            i += n;
        }
    }
    return out + "\"";
}

}  // namespace

bool DisassembleCodeFile(const uint8_t* bytes, size_t size, std::string& listing, std::string& error,
                         const OpcodeHost* host) {
    CodeFileHeader header;
    // The sizes used for all reads below come from this header, so nothing after it may run unless
    // the check passed.
    switch (ReadCodeFileHeader(bytes, size, header)) {
        case CODEFILE_OK: break;
        case CODEFILE_NOT_CODE: error = "not a code file (no QZ_ZEM_CODE_FILE header)"; return false;
        case CODEFILE_BAD_CODE_SIZE: error = "the code size is not a multiple of 4"; return false;
        case CODEFILE_PAST_END: error = "code and string sizes run past the end of the file"; return false;
        default:
            error = "the data area is larger than " + std::to_string(kMaxScriptDataWords) + " words";
            return false;
    }
    const uint32_t codeBytes = header.codeBytes;
    const uint32_t stringBytes = header.stringBytes;
    const uint32_t dataWords = header.dataWords;
    const uint32_t n = codeBytes / 4;
    std::vector<uint32_t> code(n);
    for (uint32_t i = 0; i < n; ++i) code[i] = ReadLe32(bytes + kCodeFileHeaderSize + 4 * i);
    ScriptStringTable strings;
    strings.Parse(bytes + kCodeFileHeaderSize + codeBytes, stringBytes);

    std::string out = "; " + std::to_string(n) + " code words, " + std::to_string(strings.Count()) + " texts\n";
    out += ".data " + std::to_string(dataWords) + "\n";
    // Must stand before the instructions, since the assembler looks up mnemonics in the host
    // chosen so far.
    if (host) out += ".host " + std::string(host->name) + "\n";
    // Adds one listing line, padded to 36 columns, with the byte offset of its first word. Word 3
    // shows 12, the same value a label there would have.
    auto line = [&](uint32_t at, const std::string& text) {
        std::string l = "    " + text;
        if (l.size() < 36) l.resize(36, ' ');
        out += l + " ; " + std::to_string(at * 4) + "\n";
    };
    auto rawWords = [&](uint32_t at, uint32_t count, const std::string& note) {
        std::string text = ".word";
        // Takes count words starting at `at`; callers keep at + count within n.
        for (uint32_t k = 0; k < count; ++k) text.append(k ? ", " : " ").append(Signed(code[at + k]));
        if (!note.empty()) text.append("   ; ").append(note);
        line(at, text);
    };

    uint32_t pc = 0;
    while (pc < n) {
        const uint32_t word = code[pc];
        if (word == 0) {
            line(pc++, "end");
            continue;
        }
        const OpcodeInfo* info = FindOpcode(host, word);
        if (!info) {
            // The length of an unknown opcode is not known either, so one word is written and
            // decoding resumes at the next.
            rawWords(pc++, 1, "");
            continue;
        }
        const std::string name = Lower(info->mnemonic);
        if (info->form == OpcodeForm::kInline) {
            // A host opcode with its inline words, written as numbers.
            if (pc + info->inlineWords >= n) {
                // The last inline word would be at pc + inlineWords, which must be below n. With n
                // = 10, pc = 8 and two inline words that is 10, so the remaining two words are
                // written raw.
                rawWords(pc, n - pc, name + " cut off by the end of the code");
                pc = n;
                continue;
            }
            std::string text = name;
            for (uint32_t k = 1; k <= info->inlineWords; ++k)
                text.append(k == 1 ? " " : ", ").append(Signed(code[pc + k]));
            line(pc, text);
            pc += 1 + info->inlineWords;
            continue;
        }
        if (info->form == OpcodeForm::kNone || info->form == OpcodeForm::kStack) {
            line(pc++, name);
            continue;
        }
        const bool two = info->form == OpcodeForm::kTwo;
        // The descriptor must exist before it can be read, since it decides how many extra words
        // follow.
        if (pc + 1 >= n) {
            rawWords(pc, n - pc, name + " cut off by the end of the code");
            pc = n;
            continue;
        }
        const uint32_t descriptor = code[pc + 1];
        // The same layout Instruction writes: 0x00030001 has type 1 for the first operand and type
        // 3 for the second.
        const uint32_t typeA = descriptor & 0xFFFF;
        const uint32_t typeB = descriptor >> 16;
        // Opcode and descriptor, plus one word for each operand that carries a value: 2 to 4 words
        // in all.
        uint32_t length = 2 + (TakesExtra(typeA) ? 1 : 0) + (two && TakesExtra(typeB) ? 1 : 0);
        if (pc + length > n) {
            rawWords(pc, n - pc, name + " cut off by the end of the code");
            pc = n;
            continue;
        }
        uint32_t at = pc + 2;
        // Extra words are stored in operand order, so the first operand has to be read before the
        // second.
        const uint32_t extraA = TakesExtra(typeA) ? code[at++] : 0;
        const uint32_t extraB = two && TakesExtra(typeB) ? code[at++] : 0;
        std::string a, b;
        bool writable = OperandText(typeA, extraA, a);
        // The assembler refuses a constant as the first of two operands and writes 0 in the unused
        // upper half for one operand. Instructions that break either rule are written as raw
        // words, which keeps their values.
        if (two) writable = writable && OperandText(typeB, extraB, b) && typeA != kOperandImmediate;
        else writable = writable && typeB == 0;
        if (writable) line(pc, name + " " + a + (two ? ", " + b : ""));
        else rawWords(pc, length, name + " with operands zasm does not write");
        // Raw or not, the whole instruction is passed, so its extra words are not decoded as
        // opcodes.
        pc += length;
    }
    // Written in index order because .string lines are numbered by position. The instructions
    // above refer to texts by number and add none of their own.
    for (size_t i = 0; i < strings.Count(); ++i)
        out += ".string " + QuoteText(strings.GetAt(static_cast<int32_t>(i))) + "   ; text " + std::to_string(i) + "\n";
    // Set at the very end, so a failed call leaves listing unchanged.
    listing = std::move(out);
    return true;
}
