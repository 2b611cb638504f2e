// Two processes writing the same files at once: the registry store and the atomic replacement of a
// file, each as two runs of the utility starting together would use them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/Platform.h"
#include "platform/linux/AtomicFile.h"
#include "platform/linux/DiskCalls.h"
#include "platform/linux/StoreLock.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

const std::string kAppPaths = R"(\SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths\)";
constexpr int kKeys = 60;

// Runs `work` in a child process; its exit status is what `work` returns (an exception: 90).
pid_t Spawn(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int status = 90;
    try {
      status = work();
    } catch (...) {
    }
    _exit(status);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The repair of the product's key, as the installation locator makes it.
void Repair(Registry& registry, const std::string& key_name, const std::string& folder) {
  auto key = registry.OpenKey(kAppPaths + key_name, /*create=*/true);
  key->WriteString("", folder + key_name);
  key->WriteString("Path", folder);
}

TEST(SharedRegistry, TwoRepairsAtOnceAndAReaderNeverSeeAKeyHalfWritten) {
  testing::TempPrefix prefix;
  // Two writers repair the same keys, one after the other, while a reader waits for each key and
  // reads its folder: it must never find the key without it.
  auto writer = [&] {
    auto registry = NewRegistry(prefix.root());
    for (int i = 0; i < kKeys; ++i) Repair(*registry, "P" + std::to_string(i) + ".exe", "C:\\Q\\");
    return 0;
  };
  auto reader = [&] {
    auto registry = NewRegistry(prefix.root());
    for (int i = 0; i < kKeys; ++i) {
      const std::string name = kAppPaths + "P" + std::to_string(i) + ".exe";
      std::unique_ptr<RegistryKey> key;
      for (int tries = 0; !key; ++tries) {
        if (tries > 200000) return 3;  // the writers are gone
        key = registry->OpenKey(name, /*create=*/false);
      }
      if (key->ReadString("Path") != "C:\\Q\\") return 2;
    }
    return 0;
  };
  const pid_t a = Spawn(writer), b = Spawn(writer), r = Spawn(reader);
  EXPECT_EQ(Wait(a), 0);
  EXPECT_EQ(Wait(b), 0);
  EXPECT_EQ(Wait(r), 0) << "2: a key was read without its folder; 90: an error";
}

TEST(SharedRegistry, TwoWritersAtOnceLoseNoneOfEachOthersKeys) {
  testing::TempPrefix prefix;
  auto writer = [&](const std::string& tag) {
    return [&, tag] {
      auto registry = NewRegistry(prefix.root());
      for (int i = 0; i < kKeys; ++i) Repair(*registry, tag + std::to_string(i) + ".exe", "C:\\" + tag + "\\");
      return 0;
    };
  };
  const pid_t a = Spawn(writer("A")), b = Spawn(writer("B"));
  ASSERT_EQ(Wait(a), 0);
  ASSERT_EQ(Wait(b), 0);
  auto registry = NewRegistry(prefix.root());
  for (const std::string tag : {"A", "B"}) {
    for (int i = 0; i < kKeys; ++i) {
      auto key = registry->OpenKey(kAppPaths + tag + std::to_string(i) + ".exe", /*create=*/false);
      ASSERT_TRUE(key) << tag << i;
      EXPECT_EQ(key->ReadString("Path"), "C:\\" + tag + "\\");
    }
  }
}

TEST(SharedRegistry, AStoreHeldTooLongIsAnErrorNotAHang) {
  testing::TempPrefix prefix;
  const int folder = open(prefix.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(folder, 0);
  // Another process's lock: a separate open of the folder, held exclusively.
  const pid_t holder = fork();
  if (holder == 0) {
    flock(folder, LOCK_EX);
    sleep(30);
    _exit(0);
  }
  close(folder);
  usleep(200 * 1000);
  EXPECT_THROW(platform_linux::StoreLock(prefix.root(), "system.reg", platform_linux::StoreLock::Mode::kShared, 300),
               EStoreError);
  kill(holder, SIGKILL);
  Wait(holder);
}

// A sweep of leftovers in another process may take a temporary file in the instant between its
// creation and its lock. Here it always does, once: the file made is locked and removed before the
// writer gets to lock it.
class SweptOnce final : public platform_linux::DiskCalls {
 public:
  int MakeTemporary(std::string& native, int suffix_length, int& fd) override {
    const int error = DiskCalls::MakeTemporary(native, suffix_length, fd);
    if (error == 0 && !swept_) {
      swept_ = true;
      const int other = open(native.c_str(), O_RDONLY | O_CLOEXEC);
      if (other >= 0 && flock(other, LOCK_EX | LOCK_NB) == 0) unlink(native.c_str());
      if (other >= 0) close(other);
    }
    return error;
  }
  bool swept() const { return swept_; }

 private:
  bool swept_ = false;
};

TEST(AtomicReplace, ATemporaryFileSweptBeforeItsLockIsMadeAgain) {
  testing::TempPrefix prefix;
  prefix.Write("Vantrope.ini", "old");
  SweptOnce calls;
  EXPECT_EQ(platform_linux::ReplaceFileAtomically(prefix.Native("Vantrope.ini"), "new", calls), 0);
  EXPECT_TRUE(calls.swept());
  EXPECT_EQ(prefix.Read("Vantrope.ini"), "new");
  for (const auto& entry : std::filesystem::directory_iterator(prefix.root())) {
    EXPECT_EQ(entry.path().filename(), "Vantrope.ini");
  }
}

}  // namespace
}  // namespace classement
