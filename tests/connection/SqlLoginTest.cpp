// Where the SQL Server login password comes from.
#include "connection/SqlLogin.h"

#include <gtest/gtest.h>

#include <optional>

#include "Fakes.h"

namespace classement {
namespace {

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
    data->Set("Other", "Password", "not this section");
    if (c.in_file) data->Set("SqlServer", "Password", *c.in_file);
    testing::FakeSettingsFile file(data);
    EXPECT_EQ(SqlLoginPassword(c.variable, file), c.expected);
  }
}

}  // namespace
}  // namespace classement
