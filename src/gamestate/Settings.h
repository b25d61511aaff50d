#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "script/VarRef.h"

class SaveStore;

// The store kept in "cfg.cfg": 4-byte settings and the "ReadedFlags" and "CGShowFlags"
// bitsets, all blobs.
SaveStore& GetSystemStore();
// The names of the two flag sets in that store.
inline constexpr char kReadedFlagsName[] = "ReadedFlags";
inline constexpr char kCGShowFlagsName[] = "CGShowFlags";

// The cell of a named 4-byte setting, created with the default when absent (or when the
// blob of that name is shorter than 4 bytes). Valid until the store is cleared or read
// again, so fetch it at each use. Null only when memory runs out.
int32_t* GetSettingInt(const char* name, int32_t defaultValue);

// The face name for a "FontStyle" value (CP932): 0 gothic, 1 mincho, else null.
const char* GetFontFaceName(int32_t style);

// The most bits a flag set is declared with (1 MiB of flags), so that both sets and the
// settings always fit a "cfg.cfg" that can be written and read again.
inline constexpr uint32_t kMaxFlagSetBits = 8u * 1024 * 1024;

// Declares the bit counts of "ReadedFlags" and "CGShowFlags" (negative counts as 0, larger
// counts as kMaxFlagSetBits).
void SetFlagSetSizes(int32_t readBits, int32_t shownBits);
// The flag bytes, made zero-filled at the declared size when the store lacks the set;
// null when the set has no bytes. size (when given) receives the byte count.
uint8_t* GetReadedFlags(uint32_t* size = nullptr);
uint8_t* GetCGShowFlags(uint32_t* size = nullptr);
// Sets bit n when on is 1, clears it for any other value, then writes "cfg.cfg". A set
// shorter than the declared size grows first; a bit outside the set is ignored.
void SetReaded(int32_t n, int32_t on);
void SetCGShow(int32_t n, int32_t on);
// 1 when bit n is set; 0 otherwise and for a bit outside the set.
int IsReaded(int32_t n);
int IsCGShow(int32_t n);

// Writes the settings store to, or reads it from, a file of the program folder. Returns a
// SaveResult; a refused file leaves the store as it was (a file that is there and does not
// load is told once on stderr). The write replaces the file whole but does not wait for the
// disk (see SaveStore::SaveToFile).
int WriteSystemFile(const char* name);
int ReadSystemFile(const char* name);

// The variables whose values every save file shows in its header blob.
void ClearSaveVarPicks();
void AddSaveVarPick(int32_t kind, int32_t index);
const std::vector<VarRef>& GetSaveVarPicks();

// Start-up, after the game-variable count is set: keys the settings store, reads
// "cfg.cfg", binds both game contexts and makes context 0 current.
void InitSaveData();
// Exit, after "cfg.cfg" was written: empties the pick list and every store.
void TermSaveData();
