#pragma once

#include <cstdio>
#include <string>
#include <vector>

// save-dump FILE: prints a save image read with the engine's key: "header W0 W1 ..." (the
// header blob as signed words), then "NAME SIZE" per item in image order; for "cfg.cfg"
// also "setting NAME VALUE" per 4-byte item and "blob NAME SIZE" per other item. Returns 0,
// 1 when the image cannot be read or is refused (the code goes to err), 2 for a bad
// command line.
int SaveDumpCommand(const std::vector<std::string>& args, FILE* out, FILE* err);
