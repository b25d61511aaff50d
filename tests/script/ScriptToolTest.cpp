/*
 * Checks the script assembler, the disassembler and the command functions over them, from source
 * text to code words, file bytes and printed machine state. The assembler tests pin exact words,
 * bytes and error texts, while the disassembler is judged mainly by feeding its listing back to
 * the assembler and comparing the files. One test holds the opcode tables against zasm.md, so a
 * change to a table needs the same change on that page. The command tests keep their programs in a
 * temporary folder and read output back through temporary streams; running a program moves the
 * program folder, so they restore it afterwards.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/EngineConstants.h"
#include "script/CoreOpcodes.h"
#include "support/ScopedProgramFolder.h"
#include "support/TempDir.h"
#include "tsuzuri-tool/Assembler.h"
#include "tsuzuri-tool/Disassembler.h"
#include "tsuzuri-tool/ScriptHosts.h"
#include "tsuzuri-tool/ScriptCommands.h"

namespace {

// EXPECT is used because ASSERT returns without a value, which a function with a result does not
// allow. A failed assembly leaves the code empty, so the caller's comparison fails as well.
std::vector<uint32_t> Words(const std::string& source) {
    CodeImage image;
    std::string error;
    EXPECT_TRUE(AssembleSource(source, "t.zasm", image, error)) << error;
    return image.code;
}

// Labels are byte offsets, not word indexes: "JMP here" takes three words, so the label after it
// is 12 and here+4 is 16. A text operand is stored as an index into the texts, and a repeated text
// gets its first index again, which is why the second "x" is 0.
TEST(ScriptAssembler, EncodesEveryOperandForm) {
    struct Case {
        const char* source;
        std::vector<uint32_t> words;
    };
    // An instruction with typed operands is its number, a word with the first operand's type in
    // the low half and the second's in the high half, then the constants or indexes in operand
    // order. Types run 1 to 16 for r0 to r15, 17 to 32 for the same registers in brackets, 33 for
    // a bracketed constant, 34 for a constant, 35 for var, 36 for data, 37 for hi, 38 for lo and 0
    // for none. So "mov [r2], [r15]" needs 19 | 32 << 16 and no further word.
    const Case cases[] = {
        {"mov r0, r15", {17, 1 | 16 << 16}},
        {"mov [r2], [r15]", {17, 19 | 32 << 16}},
        {"mov [8], -1", {17, 33 | 34 << 16, 8, 0xFFFFFFFF}},
        {"add var[511], data[0x10]", {18, 35 | 36 << 16, 511, 16}},
        {"mov hi, lo", {17, 37 | 38 << 16}},
        {"mov r0, none", {17, 1}},
        {"neg 5", {25, 34, 5}},
        {"push none", {33, 0}},
        {"ret\neadd\nelt\nend", {1, 35, 51, 0}},
        {"JMP here\nhere: jnz here+4", {3, 34, 12, 5, 34, 16}},
        {"a: b: .word a, b, c-4, 0x7FFFFFFF, -2147483648\nc: op 60, 1, 2", {0, 0, 16, 0x7FFFFFFF, 0x80000000, 60, 1, 2}},
        {"setresult \"x\"\npush \"y\"\npush \"x\"", {2, 34, 0, 33, 34, 1, 33, 34, 0}},
        {"mov r0, 1 ; a comment, with \"quotes\"\n\n   ; only a comment", {17, 1 | 34 << 16, 1}},
        {"\xEF\xBB\xBFmov\tr0,\t1\r\nend\r\n", {17, 1 | 34 << 16, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(Words(c.source), c.words);
    }
}

TEST(ScriptAssembler, HostTablesAddMnemonics) {
    const OpcodeInfo ops[] = {
        {60, "SAY", OpcodeForm::kInline, 2, 0},
        {61, "WAIT", OpcodeForm::kInline, 0, 1},
    };
    const OpcodeHost hosts[] = {{"test-host", ops}};
    CodeImage image;
    std::string error;
    ASSERT_TRUE(AssembleSource(".host test-host\nsay 7, \"hi\"\npush 3\nwait\nend", "h.zasm", image, error, hosts))
        << error;
    // Inline operands follow the number as plain words with no type word between: say becomes 60,
    // 7 and text index 0. The core push beside it still has its type word 34 before the 3.
    EXPECT_EQ(image.code, (std::vector<uint32_t>{60, 7, 0, 33, 34, 3, 61, 0}));
    // A lookup with a host covers the core opcodes too, so 18 is found either way, while 61 needs
    // the host. Lookup by name ignores case: "wait" finds the entry spelled "WAIT".
    EXPECT_EQ(FindOpcode(&hosts[0], 61u)->mnemonic, std::string("WAIT"));
    EXPECT_EQ(FindOpcode(nullptr, 61u), nullptr);
    EXPECT_EQ(FindOpcode(&hosts[0], 18u)->mnemonic, std::string("ADD"));
    EXPECT_EQ(FindOpcode(&hosts[0], "wait")->number, 61u);

    EXPECT_FALSE(AssembleSource("say 7, 8", "h.zasm", image, error, hosts));  // not without .host
    EXPECT_EQ(error, "h.zasm:1: unknown instruction 'say'");
    EXPECT_FALSE(AssembleSource(".host test-host\nsay 7", "h.zasm", image, error, hosts));
    EXPECT_EQ(error, "h.zasm:2: 'say' takes 2 operand(s)");
    EXPECT_FALSE(AssembleSource(".host scene\nend", "h.zasm", image, error, hosts));  // only the hosts given
    EXPECT_EQ(error, "h.zasm:1: no opcode table for host 'scene'");

    // The listing names the host and assembles back with it.
    std::vector<uint8_t> bytes;
    // The last line is a say with one of its two operand words. The listing has to remark on the
    // cut and still keep both words, or the bytes compared at the end would differ.
    ASSERT_TRUE(AssembleToFile(".host test-host\nsay 7, 8\nwait\n.word 60, 1", "h.zasm", bytes, error, hosts)) << error;
    std::string listing;
    ASSERT_TRUE(DisassembleCodeFile(bytes.data(), bytes.size(), listing, error, &hosts[0])) << error;
    EXPECT_NE(listing.find(".host test-host\n    say 7, 8"), std::string::npos) << listing;
    EXPECT_NE(listing.find("say cut off by the end of the code"), std::string::npos) << listing;
    std::vector<uint8_t> again;
    ASSERT_TRUE(AssembleToFile(listing, "l.zasm", again, error, hosts)) << error << "\n" << listing;
    EXPECT_EQ(again, bytes);
}

TEST(ScriptAssembler, WritesTheCodeFileWithKeyedCp932Texts) {
    CodeImage image;
    std::string error;
    ASSERT_TRUE(AssembleSource(".data 9\nsetresult \"あ\"\n.string \"A\"\n.string \"\\x81\\x40\\\\\"", "t.zasm",
                               image, error))
        << error;
    const std::vector<uint8_t> bytes = WriteCodeFile(image);
    const uint8_t k = kScriptStringKey;
    // After the 16-byte mark come three little-endian words: the code size in bytes (three words,
    // 12), the text size in bytes (3 + 2 + 4 with the terminators, 9) and the data area in words.
    // The last is 9 because of .data 9 and has nothing to do with the text size.
    std::vector<uint8_t> want = {'Q', 'Z', '_', 'Z', 'E', 'M', '_', 'C', 'O', 'D', 'E', '_', 'F', 'I', 'L', 'E',
                                 12, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0,
                                 2, 0, 0, 0, 34, 0, 0, 0, 0, 0, 0, 0};
    // The key is added to each text byte and the cast keeps the low eight bits. The terminating 0
    // is keyed as well, so it appears in the file as the key itself.
    for (uint8_t b : {0x82, 0xA0}) want.push_back(static_cast<uint8_t>(b + k));
    want.push_back(k);
    want.push_back(static_cast<uint8_t>('A' + k));
    want.push_back(k);
    for (uint8_t b : {0x81, 0x40, 0x5C}) want.push_back(static_cast<uint8_t>(b + k));
    want.push_back(k);
    EXPECT_EQ(bytes, want);
}

TEST(ScriptAssembler, ReportsBadSourceWithFileAndLine) {
    struct Case {
        const char* source;
        const char* error;
    };
    // The numeric cases sit just past their limits: 4294967296 is one more than 32 bits hold, r16
    // is one past the last register, and 16777217 is one word over the largest data area.
    const Case cases[] = {
        {"end\nfrob r0", "f.zasm:2: unknown instruction 'frob'"},
        {"jmp nowhere", "f.zasm:1: undefined label 'nowhere'"},
        {"a: end\na: end", "f.zasm:2: label 'a' is defined twice"},
        {"r3: end", "f.zasm:1: 'r3' is a reserved name and cannot be a label"},
        {"mov r0", "f.zasm:1: 'mov' takes 2 operand(s)"},
        {"ret r0", "f.zasm:1: 'ret' takes no operands"},
        {"mov r16, 1", "f.zasm:1: no register 'r16' (r0 to r15)"},
        {"mov 5, r0", "f.zasm:1: 'mov' cannot take a constant as its first operand"},
        {"cmp 1, 2", "f.zasm:1: 'cmp' cannot take a constant as its first operand"},
        {"push 4294967296", "f.zasm:1: bad number '4294967296'"},
        {"push 12ab", "f.zasm:1: bad number '12ab'"},
        {"push var[3", "f.zasm:1: missing ']' in 'var[3'"},
        {".data 16777217", "f.zasm:1: .data 16777217 is larger than 16777216 words"},
        {".string \"a\\x00b\"", "f.zasm:1: a text cannot hold the byte 0"},
        {".string \"\xF0\x9F\x98\x80\"", "f.zasm:1: text has no Shift-JIS form: \"\xF0\x9F\x98\x80\""},
        {".string \"a\\q\"", "f.zasm:1: unknown escape '\\q'"},
        {".word 1,,2", "f.zasm:1: empty operand"},
        {".host nobody", "f.zasm:1: no opcode table for host 'nobody'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CodeImage image;
        std::string error;
        EXPECT_FALSE(AssembleSource(c.source, "f.zasm", image, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(image.code.empty());
    }
}

TEST(ScriptDisassembler, ListingAssemblesBackToTheSameFile) {
    const char* source =
        ".data 5\n"
        "start: mov r0, [r1]\nadd var[2], data[8]\nmov [16], hi\nsub lo, -7\nneg 3\npush none\n"
        "ret\neadd\nelnot\nend\n"
        ".word 60, 17\n"                // a host word, then MOV cut off by the end of a line of data
        ".word 17, 0x00270001\n"        // an operand type zasm does not write
        ".word 18, 0x00220001, 4\n"     // a constant first operand
        "setresult \"行\"\n.string \"tab\\there \\\"quoted\\\" \\x81\\x40 \\xFF\"\n"
        ".string \"\\xED\\x40\\x87\\x90\"\n"  // codes whose characters convert back to other codes
        "jmp start\n.word 2";            // cut off by the end of the code
    // The round trip compares file bytes and not text, because the listing may spell a program
    // differently from its source and still be right.
    std::vector<uint8_t> first;
    std::string error;
    ASSERT_TRUE(AssembleToFile(source, "t.zasm", first, error)) << error;
    std::string listing;
    ASSERT_TRUE(DisassembleCodeFile(first.data(), first.size(), listing, error)) << error;
    std::vector<uint8_t> second;
    ASSERT_TRUE(AssembleToFile(listing, "listing", second, error)) << error << "\n" << listing;
    EXPECT_EQ(first, second) << listing;
    EXPECT_NE(listing.find("add var[2], data[8]"), std::string::npos) << listing;

    // Twenty bytes keep the whole mark but just the first of the three header words, so the mark
    // alone must not be enough to accept a file.
    std::vector<uint8_t> notCode(first.begin(), first.begin() + 20);
    EXPECT_FALSE(DisassembleCodeFile(notCode.data(), notCode.size(), listing, error));
}

// The opcode rows of one section of a page: the code as written and the mnemonic, that is
// the first two cells of each table row whose second cell is in backquotes, in page order.
std::vector<std::pair<std::string, std::string>> DocumentedOpcodes(const std::string& page,
                                                                  const std::string& heading) {
    std::vector<std::pair<std::string, std::string>> rows;
    // The newlines on both sides make the heading match as a whole line. The page is read in
    // binary, so it needs plain LF line ends. A heading that is not found gives no rows, which
    // fails against a table with entries.
    size_t at = page.find("\n" + heading + "\n");
    if (at == std::string::npos) return rows;
    at += heading.size() + 2;
    const size_t end = page.find("\n## ", at);
    // In the last section end is npos, the largest size_t, so the page size is what stops the
    // loop. Deeper headings such as "### " do not end a section.
    while (at < end && at < page.size()) {
        size_t eol = page.find('\n', at);
        if (eol == std::string::npos) eol = page.size();
        const std::string line = page.substr(at, eol - at);
        at = eol + 1;
        if (line.rfind("| ", 0) != 0) continue;
        // Cells end at a '|' that no backslash escapes.
        std::vector<std::string> cells;
        std::string cell;
        for (size_t i = 2; i < line.size(); ++i) {
            if (line[i] == '|' && line[i - 1] != '\\') {
                // For a blank cell find_last_not_of gives npos, and adding 1 wraps it to 0, so the
                // cell becomes empty. An escaped bar keeps its backslash in the cell, the form
                // DocumentedCode expects.
                cells.push_back(cell.substr(0, cell.find_last_not_of(' ') + 1));
                cell.clear();
                ++i;  // the space after it
            } else {
                cell += line[i];
            }
        }
        // This drops the table's title and dash rows, whose second cell has no backquotes. The
        // size check comes before front() and back(), which must not be called on an empty string.
        if (cells.size() < 2 || cells[1].size() < 3 || cells[1].front() != '`' || cells[1].back() != '`') continue;
        rows.emplace_back(cells[0], cells[1].substr(1, cells[1].size() - 2));
    }
    return rows;
}

// How the page writes a code: the scene host by its character, the others by number.
std::string DocumentedCode(uint32_t number, bool asCharacter) {
    if (!asCharacter) return std::to_string(number);
    const char c = static_cast<char>(number);
    return c == '|' ? "'\\|'" : std::string("'") + c + "'";
}

TEST(ZasmDocs, ListEveryOpcodeOfEveryTableWithItsCodeAndNothingElse) {
    std::ifstream in(TSUZURI_DOCS_DIR "/zasm.md", std::ios::binary);
    ASSERT_TRUE(in) << TSUZURI_DOCS_DIR "/zasm.md";
    const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Section {
        std::string heading;
        std::span<const OpcodeInfo> opcodes;
        bool asCharacters;
    };
    std::vector<Section> sections = {{"## Core instructions", kCoreOpcodeInfo, false}};
    for (const OpcodeHost& host : EngineScriptHosts())
        sections.push_back({"## The " + std::string(host.name) + " host", host.opcodes, host.name == "scene"});
    for (const Section& section : sections) {
        SCOPED_TRACE(section.heading);
        std::vector<std::pair<std::string, std::string>> want;
        for (const OpcodeInfo& op : section.opcodes) {
            std::string mnemonic = op.mnemonic;
            // The tables hold mnemonics in capitals and the page in small letters. The cast to
            // unsigned char is needed because tolower is undefined for negative values other than
            // EOF.
            for (char& c : mnemonic) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            want.emplace_back(DocumentedCode(op.number, section.asCharacters), mnemonic);
        }
        // Comparing whole lists in order makes a missing, extra, misplaced or wrongly numbered row
        // fail.
        EXPECT_EQ(DocumentedOpcodes(page, section.heading), want);
    }
}

std::string ReadBack(FILE* f) {
    // Switching a stream from writing to reading needs a reposition, which rewind does. The stream
    // is closed here, so a caller can read it back just once.
    std::rewind(f);
    std::string text;
    // An int keeps the byte 0xFF distinct from EOF.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

TEST(ScriptToolCommands, AsmThenRunPrintsTheMachineState) {
    TempDir dir;
    ScopedProgramFolder restore(dir);  // run points the program folder at the file's folder
    dir.Write("prog.zasm",
              "mov r0, 7\nmov r1, -3\nmul r0, r1\ncmp r1, 0\nmov var[2], -9\nmov var[3], 1\nmov var[5], 1\n"
              "setresult 4\n.word 99\nend\nmov r2, 1\nend");
    FILE* err = std::tmpfile();
    EXPECT_EQ(AsmCommand({dir.HostPath() + "prog.zasm", dir.HostPath() + "prog.bin"}, err), 0);
    EXPECT_EQ(ReadBack(err), "");

    FILE* out = std::tmpfile();
    err = std::tmpfile();
    EXPECT_EQ(RunCommand({dir.HostPath() + "prog.bin", "--vars", "4"}, out, err), 0);
    // The product 7 * -3 goes to hi and lo as -1 and -21 and leaves r0 at 7. The pc counts words,
    // unlike labels: the first "end" is word 27, so it stops at 28. The unknown word 99 neither
    // ends the run nor changes the status, and the move to r2 after "end" is not reached.
    std::string want = "result 4\nstatus 0\nflags -2147483648\nhi -1\nlo -21\npc 28\nr0 7\nr1 -3\n";
    for (int i = 2; i < 16; ++i) want += "r" + std::to_string(i) + " 0\n";
    // With a count of 4 the run looks at v0 to v3 and prints those that are not zero, so v0 and v1
    // are left out and v5 is beyond the range.
    want += "vars\nv2 -9\nv3 1\n";
    EXPECT_EQ(ReadBack(out), want);
    EXPECT_EQ(ReadBack(err), "");
}

TEST(ScriptToolCommands, FailuresExitWithAMessage) {
    TempDir dir;
    ScopedProgramFolder restore(dir);
    dir.Write("bad.zasm", "end\nmov r0\n");
    // The file ends one byte into the code size, right after the mark.
    dir.Write("bad.bin", "QZ_ZEM_CODE_FILE\x06");
    // A header of no code and no texts with a data area of 16M + 1 words.
    dir.Write("huge.bin", std::string("QZ_ZEM_CODE_FILE") + std::string(8, '\0') + std::string("\x01\x00\x00\x01", 4));
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int (*run)(const std::vector<std::string>&, FILE*, FILE*);
        int code;
        std::string errorStart;
    };
    // AsmCommand takes no output stream, so this adapter drops it. It captures nothing, which lets
    // it convert to the plain function pointer in Case.
    auto asmCmd = [](const std::vector<std::string>& a, FILE*, FILE* e) { return AsmCommand(a, e); };
    // Code 2 means a wrong command line and 1 a failure while doing the work. The bad count is
    // tried on a cut-off file and must still give 2, so the arguments are judged before the file's
    // contents.
    const Case cases[] = {
        {"asm of bad source", {dir.HostPath() + "bad.zasm", dir.HostPath() + "o.bin"}, asmCmd, 1,
         dir.HostPath() + "bad.zasm:2: 'mov' takes 2 operand(s)\n"},
        {"asm without an output", {dir.HostPath() + "bad.zasm"}, asmCmd, 2, "usage: "},
        {"run of a missing file", {dir.HostPath() + "none.bin"}, RunCommand, 1, "run: "},
        {"run of a cut-off file", {dir.HostPath() + "bad.bin"}, RunCommand, 1, "run: "},
        {"run with a bad count", {dir.HostPath() + "bad.bin", "--vars", "-1"}, RunCommand, 2, "run: --vars"},
        {"disasm of a cut-off file", {dir.HostPath() + "bad.bin"}, DisasmCommand, 1, "disasm: "},
        {"run of a data area too large", {dir.HostPath() + "huge.bin"}, RunCommand, 1, "run: "},
        {"disasm of a data area too large", {dir.HostPath() + "huge.bin"}, DisasmCommand, 1,
         "disasm: " + dir.HostPath() + "huge.bin: the data area is larger than 16777216 words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        EXPECT_EQ(c.run(c.args, out, err), c.code);
        EXPECT_EQ(ReadBack(out), "");
        EXPECT_EQ(ReadBack(err).substr(0, c.errorStart.size()), c.errorStart);
    }
    // The failed asm was given this output name and must not leave a file there.
    EXPECT_FALSE(dir.Exists("o.bin"));
}

}  // namespace
