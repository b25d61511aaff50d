#include "archive/ArchiveMgr.h"

ArchiveMgr::~ArchiveMgr() { Clear(); }
void ArchiveMgr::Clear() {
    entries_.clear();
    paths_.clear();
}
ArchiveMgr& GetArchiveMgr() {
    static ArchiveMgr mgr;
    return mgr;
}
std::string ArchiveIdentityText() { return ""; }
int OpenArchives() { return ScanArchives(ArchiveIdentityText()); }
int ScanArchives(const std::string&) { return -1; }
int OpenArchive(const std::string&, const std::string&) { return 1; }
void ClearArchives() { GetArchiveMgr().Clear(); }
