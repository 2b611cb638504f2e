// make-platform-seeds KIND FOLDER: the seed corpus of fuzz-settings (KIND "settings") or
// fuzz-registry ("registry"), written into FOLDER in the build tree. The seeds are the files a
// sample practice really holds (its Vantrope.ini, VANTROPE.VER and registry store), the same after
// edits by our own writers, and the shapes those writers never produce but other programs do.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/Platform.h"
#include "platform/text/IniText.h"
#include "platform/text/RegText.h"
#include "tools/sample-practice/Practice.h"

namespace fs = std::filesystem;
using namespace classement;

namespace {

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& folder, const std::string& name, const std::string& bytes) {
  std::ofstream(folder / name, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make-platform-seeds settings|registry FOLDER\n";
    return 2;
  }
  const std::string kind = argv[1];
  const fs::path out = argv[2];
  fs::create_directories(out);
  // The process id keeps runs at the same time from sharing a folder.
  const fs::path prefix = fs::temp_directory_path() / ("classement-seeds-" + std::to_string(getpid()));
  fs::create_directories(prefix / "drive_c");
  try {
    // files and registry live only inside this try block, so both are destroyed before the files
    // under prefix are read below.
    auto files = NewFileSystem(prefix.string());
    auto registry = NewRegistry(prefix.string());
    practice::PracticeOptions options;
    options.letters = 0;
    options.version_file_text = "[DBKERNEL]\r\nServer=SQLSRV\r\nDatabase=QUORVANE\r\n[Troubles]\r\nInitBDESettings=1\r\n";
    practice::BuildPractice(*files, *registry, options);
    {
      // Adds two values that plain ASCII lines do not cover: one with a line break, one with
      // accents.
      auto key = registry->OpenKey("\\SOFTWARE\\Classement\\Essai", /*create=*/true);
      key->WriteString("Lignes", "une\r\ndeux");  // stored as hex(1)
      key->WriteString("Accents", "Dossier été");
    }
  } catch (const std::exception& error) {
    std::cerr << "make-platform-seeds: " << error.what() << "\n";
    return 1;
  }
  const fs::path drive = prefix / "drive_c" / "Quorvane";
  if (kind == "settings") {
    const std::string ini = Read(drive / "Vantrope.ini");
    const std::string ver = Read(drive / "Base" / "VANTROPE.VER");
    Write(out, "vantrope.ini", ini);
    Write(out, "vantrope.ver", ver);
    // SetIniValue returns the edited text, so ver itself is unchanged. The new value is
    // hexadecimal where the version text above has 1.
    Write(out, "edited.ini", platform_text::SetIniValue(ver, "Troubles", "InitBDESettings", "0x1F"));
    Write(out, "added.ini", platform_text::SetIniValue(ini, "Nouvelle", "Cle", "'entre quotes'"));
    // Line feeds alone, a key before any section, a quoted value ending in a backslash and
    // followed by a space, and a section repeated in another letter case.
    Write(out, "lf.ini", "; commentaire\n# autre\nhors=section\n[Database]\n  Server = \"D:\\Base\\\" \n[database]\nServer=x\n");
    // The length is given because the text holds zero bytes, at which a plain C string would stop:
    // 2 bytes of byte order mark plus 17 characters of 2 bytes make 36.
    Write(out, "utf16.ini", std::string("\xFF\xFE[\0D\0a\0t\0a\0b\0a\0s\0e\0]\0\r\0\n\0S\0=\0$\0F\0F\0", 36));
    // A UTF-8 byte order mark, then the lowest signed 32-bit integer as a value.
    Write(out, "utf8bom.ini", "\xEF\xBB\xBF[Troubles]\r\nInitBDESettings=-2147483648\r\n");
  } else if (kind == "registry") {
    const std::string store = Read(prefix / "system.reg");
    Write(out, "system.reg", store);
    // The older header, with a default value (@), a dword and a hex value continued on a second
    // line by a backslash.
    Write(out, "regedit4.reg",
          "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Vantrope.exe]\r\n"
          "@=\"C:\\\\Quorvane\\\\Vantrope.exe\"\r\n\"Path\"=\"C:\\\\Quorvane\\\\\"\r\n\"Flags\"=dword:00000001\r\n"
          "\"Bin\"=hex:01,02,\\\r\n  03\r\n\r\n[HKEY_CURRENT_USER\\Software\\X]\r\n; commentaire\r\n");
    // Deletion forms: a minus before the key path removes a key, and a minus in place of the data
    // removes that value.
    Write(out, "deleted.reg",
          "Windows Registry Editor Version 5.00\n\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\X]\n"
          "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Y]\n\"A\"=-\n\"B\"=hex(2):25,00,00,00\n");
  } else {
    std::cerr << "make-platform-seeds: unknown kind " << kind << "\n";
    return 2;
  }
  std::error_code ignored;
  fs::remove_all(prefix, ignored);
  return 0;
}
