// What the Windows programs carry besides their code: the version shown in the file's properties
// (French product name and description) and the application manifest, read back from the built
// files with the system's own calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/Win32.h"
#include "platform/windows/WideText.h"

namespace {

using classement::platform_windows::Narrow;
using classement::platform_windows::Widen;

struct ProgramResources {
  const char* name;
  const char* path;
  const char* description;
};

const ProgramResources kPrograms[] = {
    {"classement_courriers", CLASSEMENT_PROGRAM, "Classement des courriers des patients dans un dossier par patient"},
    {"make_sample_practice", CLASSEMENT_SAMPLE_PRACTICE, "Préparation d'un cabinet d'exemple"},
    {"pxdump", CLASSEMENT_PXDUMP, "Lecture des tables Paradox"},
    {"pxwrite", CLASSEMENT_PXWRITE, "Écriture de tables Paradox"},
};

// A string of the file's French version block, or "<absent>".
std::string VersionString(const std::vector<char>& block, const char* key) {
  const std::wstring query = L"\\StringFileInfo\\040C04B0\\" + Widen(key);
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), query.c_str(), &value, &length) || length == 0) {
    return "<absent>";
  }
  return Narrow(std::wstring(static_cast<const wchar_t*>(value), length - 1));
}

class ProgramResourcesTest : public ::testing::TestWithParam<ProgramResources> {};

TEST_P(ProgramResourcesTest, VersionInFrenchAndManifest) {
  const ProgramResources& program = GetParam();
  const std::wstring path = Widen(program.path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_GT(size, 0u) << program.path << " has no version resource";
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
  EXPECT_EQ(VersionString(block, "ProductName"), "Patch de classement des courriers");
  EXPECT_EQ(VersionString(block, "FileDescription"), program.description);
  EXPECT_EQ(VersionString(block, "FileVersion"), CLASSEMENT_VERSION);

  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr) << program.path << " has no application manifest";
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
  const std::string manifest(bytes, SizeofResource(module, found));
  FreeLibrary(module);
  EXPECT_NE(manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>"),
            std::string::npos);
  EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos);
  EXPECT_NE(manifest.find("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"), std::string::npos)  // Windows 7
      << manifest;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResourcesTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& row) { return std::string(row.param.name); });

// This test program carries the same manifest: the system honours it, and narrow strings are UTF-8.
TEST(ProgramManifest, MakesTheActiveCodePageUtf8) { EXPECT_EQ(GetACP(), 65001u); }

}  // namespace
