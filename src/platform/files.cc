// The file functions both systems take from BOINC's library: its rules for
// opening a task's files, and its measure of files and directories, which the
// records have always been made with.
#include <app_ipc.h>
#include <filesys.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {

int fileSize(const char* path, double* bytes) { return file_size(path, *bytes); }

int directorySize(const char* path, double* bytes) {
  *bytes = 0;
  return dir_size(path, *bytes, true);
}

int listDirectory(const char* path, std::vector<std::string>* names) {
  names->clear();
  DIRREF listing = dir_open(path);
  if (listing == nullptr) return -1;
  char entry[1024];
  while (dir_scan(entry, listing, sizeof entry) == 0) names->push_back(entry);
  dir_close(listing);
  return 0;
}

int resolveFileName(const char* logicalName, char* physicalPath, int size) {
  return boinc_resolve_filename(logicalName, physicalPath, size);
}

std::FILE* openFile(const char* path, const char* mode) { return boinc_fopen(path, mode); }

int writeFile(std::FILE* file, const void* data, std::size_t size) {
  errno = 0;
  if (std::fwrite(data, 1, size, file) == size) return 0;
  return errno != 0 ? errno : EIO;
}

int flushFile(std::FILE* file) {
  errno = 0;
  if (std::fflush(file) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

int closeFile(std::FILE* file) {
  errno = 0;
  if (std::fclose(file) == 0) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace platform
