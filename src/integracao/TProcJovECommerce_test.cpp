#include "integracao/TProcJovECommerce.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Records the steps it runs and fails at the step named in `failAt`.
class StepRecorder : public TProcJovECommerce {
 public:
  explicit StepRecorder(std::string failAt) : failAt_(std::move(failAt)) {}
  std::string trail;

 protected:
  bool ConectaEndereco() override { return Step("C"); }
  bool BuscaDados() override { return Step("B"); }
  bool CarregaCDS() override { return Step("L"); }

 private:
  bool Step(const char* name) {
    trail += name;
    return failAt_ != name;
  }
  std::string failAt_;
};

}  // namespace

TEST(TProcJovECommerce, ExecutaRunsTheStepsInOrderAndStopsAtTheFirstFalse) {
  struct Case {
    const char* failAt;
    const char* trail;
    bool result;
  };
  for (const Case& c : {Case{"", "CBL", true}, Case{"C", "C", false}, Case{"B", "CB", false},
                        Case{"L", "CBL", false}}) {
    StepRecorder conn(c.failAt);
    EXPECT_EQ(conn.Executa(), c.result) << c.failAt;
    EXPECT_EQ(conn.trail, c.trail) << c.failAt;
  }
}

TEST(TProcJovECommerce, PauseCheckRunsBeforeEveryStep) {
  StepRecorder conn("");
  conn.SetPauseCheck([&] { conn.trail += "."; });
  EXPECT_TRUE(conn.Executa());
  EXPECT_EQ(conn.trail, ".C.B.L");
}
