#include "archive/ArchiveFile.h"

ArchiveFile::ArchiveFile() = default;
ArchiveFile::~ArchiveFile() { Close(); }
uint8_t* ArchiveFile::Load(const std::string&) { FreeData(); streamMode_ = 0; return nullptr; }
int ArchiveFile::FindEntry(const std::string&) { return -1; }
int ArchiveFile::OpenStream(const std::string&, const char*) { Close(); return 1; }
FILE* ArchiveFile::ReleaseStream() { FILE* f = stream_; stream_ = nullptr; return f; }
void ArchiveFile::Close() {
    if (stream_) { std::fclose(stream_); stream_ = nullptr; }
    if (!streamMode_) FreeData();
}
void ArchiveFile::FreeData() { if (ownsData_) data_.reset(); }
bool IsSafeLooseName(const std::string&) { return false; }
