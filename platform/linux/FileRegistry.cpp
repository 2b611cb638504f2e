#include "platform/linux/FileRegistry.h"

#include <cerrno>
#include <utility>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/NativeErrors.h"
#include "platform/text/RegText.h"

namespace classement::platform_linux {

using platform_text::RegDocument;
using platform_text::RegFormatError;
namespace {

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

std::string KeyName(const std::string& path) {
  std::string name = "HKEY_LOCAL_MACHINE";
  if (!path.empty() && path.front() != '\\') name += "\\";
  return name + path;
}

class FileRegistryKey : public RegistryKey {
 public:
  FileRegistryKey(std::string file, std::string path) : file_(std::move(file)), path_(std::move(path)) {}

  std::string ReadString(const std::string& name) override {
    std::string text;
    switch (Load(file_).Read(path_, name, text)) {
      case RegDocument::ValueKind::kAbsent:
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
    RegDocument document = Load(file_);
    document.Write(path_, name, value);
    Save(file_, document);
  }

 private:
  std::string file_;
  std::string path_;
};

}  // namespace

FileRegistry::FileRegistry(std::string native_file) : file_(std::move(native_file)) {}

std::unique_ptr<RegistryKey> FileRegistry::OpenKey(const std::string& path, bool create) {
  RegDocument document = Load(file_);
  if (!document.HasKey(path)) {
    if (!create) return nullptr;
    document.AddKey(path);
    Save(file_, document);
  }
  return std::make_unique<FileRegistryKey>(file_, path);
}

}  // namespace classement::platform_linux

namespace classement {

std::unique_ptr<Registry> NewRegistry(const std::string& prefix) {
  std::string root = prefix;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return std::make_unique<platform_linux::FileRegistry>(root + "/system.reg");
}

}  // namespace classement
