/*
 * Serves registry keys from one text file that is loaded and parsed again for each operation,
 * under a StoreLock. A change edits the parsed document and saves it whole. A key object carries
 * no values, only the file, its path and, when opened to be created, the exclusive lock taken by
 * OpenKey, which lasts as long as the object. Failures to read, parse or save come out as
 * EStoreError.
 */
#include "platform/linux/FileRegistry.h"

#include <cerrno>
#include <utility>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/NativeErrors.h"
#include "platform/linux/StoreLock.h"
#include "platform/text/RegText.h"

namespace classement::platform_linux {

using platform_text::RegDocument;
using platform_text::RegFormatError;
namespace {

// Only ENOENT gives an empty document. Any other failure throws, which also stops a writer before
// Save can replace a file it could not read.
RegDocument Load(const std::string& file) {
  int error = 0;
  const auto bytes = ReadWholeFile(file, error);
  if (!bytes) {
    if (error == ENOENT) return RegDocument();
    throw EStoreError("Impossible de lire la base de registre " + file + " : " + DescribeErrno(error));
  }
  try {
    return RegDocument::Parse(*bytes);
  } catch (const RegFormatError& malformed) {
    throw EStoreError("La base de registre " + file + " est illisible : " + malformed.what());
  }
}

void Save(const std::string& file, const RegDocument& document) {
  if (const int error = ReplaceFileAtomically(file, document.Serialize()); error != 0) {
    throw EStoreError("Impossible d'enregistrer la base de registre " + file + " : " + DescribeErrno(error));
  }
}

// "/a/system.reg" gives "/a", "/system.reg" gives "/", and a bare "system.reg" gives ".".
std::string FolderOf(const std::string& file) {
  const auto cut = file.find_last_of('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : file.substr(0, cut);
}

std::string KeyName(const std::string& path) {
  std::string name = "HKEY_LOCAL_MACHINE";
  if (!path.empty() && path.front() != '\\') name += "\\";
  return name + path;
}

using Mode = StoreLock::Mode;

// A key opened to be created holds the store alone until it is closed, so that another process
// sees the key with all the values written through it or not at all.
class FileRegistryKey : public RegistryKey {
 public:
  FileRegistryKey(std::string file, std::string path, std::unique_ptr<StoreLock> session)
      : file_(std::move(file)), path_(std::move(path)), session_(std::move(session)) {}

  std::string ReadString(const std::string& name) override {
    std::string text;
    RegDocument::ValueKind kind;
    {
      // The inner block releases the lock once the value is read, before the result is judged.
      const StoreLock reading(FolderOf(file_), file_, Mode::kShared);
      kind = Load(file_).Read(path_, name, text);
    }
    switch (kind) {
      case RegDocument::ValueKind::kAbsent:
        // An absent value reads the same as a stored empty text.
        return "";
      case RegDocument::ValueKind::kText:
        return text;
      case RegDocument::ValueKind::kNotText:
        break;
    }
    throw EStoreError("La valeur " + (name.empty() ? std::string("par défaut") : "\"" + name + "\"") +
                      " de la clé " + KeyName(path_) + " n'est pas du texte");
  }

  void WriteString(const std::string& name, const std::string& value) override {
    // Held from the load to the save, so that a change by another process cannot fall between them
    // and be lost. A key with a session already holds an exclusive lock here, so StoreLock has to
    // allow this second one.
    const StoreLock writing(FolderOf(file_), file_, Mode::kExclusive);
    RegDocument document = Load(file_);
    document.Write(path_, name, value);
    Save(file_, document);
  }

 private:
  std::string file_;
  std::string path_;
  std::unique_ptr<StoreLock> session_;
};

}  // namespace

FileRegistry::FileRegistry(std::string native_file) : file_(std::move(native_file)) {}

std::unique_ptr<RegistryKey> FileRegistry::OpenKey(const std::string& path, bool create) {
  if (!create) {
    // This lock ends on return: the key is known to exist only at this moment, and later reads
    // take their own lock.
    const StoreLock reading(FolderOf(file_), file_, Mode::kShared);
    if (!Load(file_).HasKey(path)) return nullptr;
    return std::make_unique<FileRegistryKey>(file_, path, nullptr);
  }
  // Taken before the load, so that the check and the adding of the key are one step for other
  // processes. If loading or saving throws, the pointer releases it.
  auto session = std::make_unique<StoreLock>(FolderOf(file_), file_, Mode::kExclusive);
  RegDocument document = Load(file_);
  if (!document.HasKey(path)) {
    document.AddKey(path);
    Save(file_, document);
  }
  return std::make_unique<FileRegistryKey>(file_, path, std::move(session));
}

}  // namespace classement::platform_linux

namespace classement {

std::unique_ptr<Registry> NewRegistry(const std::string& prefix) {
  // Trailing slashes go, but a lone "/" stays: "/srv/x//" gives "/srv/x/system.reg".
  std::string root = prefix;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return std::make_unique<platform_linux::FileRegistry>(root + "/system.reg");
}

}  // namespace classement
