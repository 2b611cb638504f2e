// The single changes that LinuxFileSystem makes to the disk, told as they happen.
//
// For harnesses that must know what a power cut at any instant would have left on the disk: each
// method is called right after the system call it names has succeeded, with native paths. A
// failed system call is not told. Nothing here changes what the file system does.
#pragma once

#include <cstddef>
#include <string>

namespace classement::platform_linux {

class DiskSteps {
 public:
  virtual ~DiskSteps() = default;
  virtual void FolderCreated(const std::string& native) = 0;
  virtual void FileCreated(const std::string& native) = 0;  // new and empty
  virtual void DataWritten(const std::string& native, const char* data, std::size_t size) = 0;  // appended
  virtual void FileSynced(const std::string& native) = 0;    // fsync of the file's data
  virtual void Renamed(const std::string& from, const std::string& to) = 0;  // replaces `to`
  virtual void Removed(const std::string& native) = 0;
  virtual void FolderSynced(const std::string& native) = 0;
};

}  // namespace classement::platform_linux
