// ReadComponentsFromText on objects nested inside one another: forms as deep as real ones are
// read whole, and a file nested absurdly deep is refused instead of running the reader out of
// stack.
#include <gtest/gtest.h>

#include <string>

#include "box_recorder.h"
#include "platform/framework/form_stream.h"
#include "stream_test_classes.h"

namespace {

// `depth` unnamed widgets, each inside the one before.
std::string NestedWidgets(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "object TWidget\n";
  for (int i = 0; i < depth; ++i) text += "end\n";
  return text;
}

class FormNestingTest : public ::testing::Test {
 protected:
  TOwned<TTestForm> form{new TTestForm(nullptr)};
  BoxRecorder boxes;
};

TEST_F(FormNestingTest, ADeepButReasonableChainIsReadWhole) {
  constexpr int kDepth = 64;
  ReadComponentsFromText(NestedWidgets(kDepth), *form);
  int depth = 0;
  for (TComponent* c = form.get(); c->ComponentCount() > 0; c = c->Components(0)) {
    ASSERT_EQ(c->ComponentCount(), 1);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(FormNestingTest, AnAbsurdlyDeepFileIsRefusedWithEReadErrorAndChangesNothing) {
  // About 1.3 MB of text: enough to overflow the stack of a reader that recursed without limit.
  try {
    ReadComponentsFromText(NestedWidgets(100000), *form);
    FAIL() << "no EReadError";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("nested"), std::string::npos) << e.what();
    EXPECT_GT(e.Line(), 64) << e.what();
  }
  EXPECT_EQ(form->ComponentCount(), 0);
  EXPECT_TRUE(boxes.boxes.empty());
}

}  // namespace
