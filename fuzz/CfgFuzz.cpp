// "cfg.cfg": read into the settings store, its settings and flag sets used, written and
// read again.
#include "core/EngineConstants.h"
#include "gamestate/SaveStore.h"
#include "gamestate/Settings.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Setup();
    SaveStore& store = GetSystemStore();
    store.SetKey(kKeyRecord1, sizeof kKeyRecord1);
    // Drops what an earlier input left in the shared store, including one that returned early
    // below.
    store.Clear();
    SetFlagSetSizes(4096, 512);
    fuzz::WriteFile("cfg.cfg", data, size);
    // A rejected file is a normal outcome; only accepted ones must survive the round trip.
    if (ReadSystemFile("cfg.cfg") != SAVE_OK) return 0;
    for (const char* name : {"MsgSpeed", "BGMVolume", "VoiceVolume", "SEVolume", "FontStyle"})
        if (int32_t* cell = GetSettingInt(name, 50)) *cell += 1;
    uint32_t bytes = 0;
    GetReadedFlags(&bytes);
    GetCGShowFlags(&bytes);
    SetReaded(100, 1);
    SetCGShow(7, 1);
    // Probes the edges: 4095 is one less than the 4096 set above, and -1 lies below the first
    // index.
    IsReaded(4095);
    IsCGShow(-1);
    if (WriteSystemFile("cfg.cfg") != SAVE_OK) fuzz::Fail("a read cfg.cfg does not write");
    if (ReadSystemFile("cfg.cfg") != SAVE_OK) fuzz::Fail("a written cfg.cfg does not read");
    // Both flags were set before the write, so they must still be set after reading it back.
    if (IsReaded(100) != 1 || IsCGShow(7) != 1) fuzz::Fail("flags lost through cfg.cfg");
    store.Clear();
    return 0;
}
