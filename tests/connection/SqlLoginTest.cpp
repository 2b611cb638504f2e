// Where the SQL Server login password comes from.
#include "connection/SqlLogin.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>

#include "Fakes.h"
#include "tests/support/TempPrefix.h"

namespace classement {
namespace {

// Checks the order in which the SQL login password is looked up: environment variable, settings
// file, built-in default. An empty value counts as absent at each step and passes the search on.
// The first test hands the variable's value and a fake file straight to SqlLoginPassword; the
// second goes through the process environment and a classement.ini on disk, with ScopedVariable
// putting the environment back after each case.
TEST(SqlLoginPassword, EnvironmentThenSettingsFileThenDefault) {
  struct Case {
    const char* variable;
    std::optional<std::string> in_file;
    std::string expected;
  };
  const Case cases[] = {
      {"from-env", "from-file", "from-env"},
      {"from-env", std::nullopt, "from-env"},
      {nullptr, "from-file", "from-file"},
      {"", "from-file", "from-file"},
      {nullptr, "", "kordal"},
      {nullptr, std::nullopt, "kordal"},
      {"", std::nullopt, "kordal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " / " +
                 c.in_file.value_or("(no key)"));
    auto data = std::make_shared<testing::FakeSettingsData>();
    // A key of the same name in another section, present in every case, so that a lookup ignoring
    // the section would return the wrong text.
    data->Set("Other", "Password", "not this section");
    if (c.in_file) data->Set("SqlServer", "Password", *c.in_file);
    testing::FakeSettingsFile file(data);
    EXPECT_EQ(SqlLoginPassword(c.variable, file), c.expected);
  }
}

// Sets or unsets the variable for the life of the object, restoring what the process had.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
    // Copied before Set runs, because changing the environment may invalidate the pointer that
    // getenv returned. When the variable did not exist, saved_ stays empty and the destructor
    // removes it again.
    if (const char* old = getenv(name)) saved_ = old;
    Set(name, value);
  }
  ~ScopedVariable() { Set(name_, saved_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Windows keeps no empty variable: there "" removes it.
  static void Set(const char* name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name, value ? value->c_str() : "");
#else
    if (value) {
      // The 1 lets setenv overwrite a value that is already there; with 0 the old one would stay.
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
#endif
  }

  // Only the pointer is kept, so the name must outlive the object, whose destructor still uses it.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(SqlLoginPassword, OnThisMachine) {
  struct Case {
    std::string name;
    std::optional<std::string> variable;
    std::optional<std::string> ini;  // classement.ini in the prefix; nullopt: no file
    std::string expected;
  };
  // The code page case also has its section and key in small letters, so it covers case as well.
  // Its single byte 0xEF must come back as the two UTF-8 bytes 0xC3 0xAF.
  const Case cases[] = {
      {"variable first", "from-env", "[SqlServer]\r\nPassword=from-file\r\n", "from-env"},
      {"file when no variable", std::nullopt, "[SqlServer]\r\nPassword=from-file\r\n",
       "from-file"},
      {"file in the ANSI code page", std::nullopt, "[sqlserver]\r\npassword=Ma\xEFs\r\n",
       "Ma\xC3\xAFs"},
      {"empty variable", "", "[SqlServer]\nPassword=from-file\n", "from-file"},
      {"key in another section", std::nullopt, "[Autre]\r\nPassword=no\r\n", "kordal"},
      {"no file", std::nullopt, std::nullopt, "kordal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempPrefix prefix;
    if (c.ini) prefix.Write("classement.ini", *c.ini);
    // Needed for the cases without a variable too: it removes one that the machine running the
    // tests may have set, which would otherwise win over the file.
    ScopedVariable variable(kSqlPasswordVariable, c.variable);
    EXPECT_EQ(SqlLoginPassword(prefix.root()), c.expected);
  }
}

}  // namespace
}  // namespace classement
