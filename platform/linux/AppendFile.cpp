/*
 * Creates files that grow only at their end, makes folder chains, and reads a file's size and
 * modification time. CreateAppendFileAt opens a new file and hands its descriptor to an object
 * that closes it when destroyed. Append passes bytes to the system; Sync must follow before they
 * can be counted on to be on disk. Failures come back as errno values.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace classement {
namespace {

class LinuxAppendFile final : public AppendFile {
 public:
  LinuxAppendFile(int fd, std::string folder) : fd_(fd), folder_(std::move(folder)) {}
  ~LinuxAppendFile() override { close(fd_); }
  // The object owns the descriptor; a copy would close it a second time.
  LinuxAppendFile(const LinuxAppendFile&) = delete;
  LinuxAppendFile& operator=(const LinuxAppendFile&) = delete;

  int Append(std::string_view bytes) override {
    while (!bytes.empty()) {
      // write may take only part of the bytes, so the loop goes on with the rest. After an error,
      // the earlier part is already in the file.
      const ssize_t written = write(fd_, bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      // No progress without an error would otherwise loop forever.
      if (written == 0) return EIO;
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
  }

  int Sync() override {
    if (fdatasync(fd_) != 0) return errno;
    if (!name_synced_) {
      // The file's entry in its folder reaches the disk once; later syncs need only the data.
      const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder < 0) return errno;
      const int synced = fsync(folder) == 0 ? 0 : errno;
      close(folder);
      if (synced != 0) return synced;
      // Set only after the folder sync succeeded, so a failed one is tried again at the next Sync.
      name_synced_ = true;
    }
    return 0;
  }

 private:
  int fd_;
  std::string folder_;
  bool name_synced_ = false;
};

}  // namespace

std::unique_ptr<AppendFile> CreateAppendFileAt(const std::string& native_path, int& error) {
  // O_EXCL makes a name already taken fail with EEXIST, which IsAlreadyExistsError recognises; an
  // existing file is never opened or truncated.
  const int fd = open(native_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  error = 0;
  const auto cut = native_path.find_last_of('/');
  // "/a/x" gives "/a", "/x" gives "/", and "x" gives ".".
  std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : native_path.substr(0, cut);
  return std::make_unique<LinuxAppendFile>(fd, std::move(folder));
}

bool IsAlreadyExistsError(int error) { return error == EEXIST; }

int MakeFoldersAt(const std::string& native_path) {
  std::string path;
  std::size_t from = 0;
  while (from <= native_path.size()) {
    // Each turn takes a longer prefix: "/a/b" gives "" (skipped), "/a", then "/a/b". A doubled or
    // final slash gives a prefix ending in "/", skipped too.
    const std::size_t cut = native_path.find('/', from);
    const std::size_t end = cut == std::string::npos ? native_path.size() : cut;
    path = native_path.substr(0, end);
    from = end + 1;
    if (path.empty() || path.ends_with('/')) continue;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  struct stat info{};
  // EEXIST above may also mean a plain file bears the name, so the last component is checked here;
  // a link to a folder passes.
  if (stat(native_path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

std::string NativeChild(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.ends_with('/')) return folder + name;
  return folder + "/" + name;
}

}  // namespace classement

#include "platform/FileFacts.h"

namespace classement {

std::optional<FileFacts> FileFactsAt(const std::string& native_path, int& error) {
  struct stat info{};
  // lstat describes a symbolic link itself, not its target.
  if (lstat(native_path.c_str(), &info) != 0) {
    error = errno;
    return std::nullopt;
  }
  error = 0;
  return FileFacts{static_cast<std::int64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

}  // namespace classement
