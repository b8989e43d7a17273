// TComponent: ownership, destruction order, names, state, and the deferred Free of busy
// components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/classes.h"

namespace {

// Writes its name into a shared log when its destruction starts: before the components it
// owns are destroyed.
class TProbe : public TComponent {
 public:
  TProbe(TComponent* owner, std::string name, std::vector<std::string>& log) : TComponent(owner), FLog(log) {
    SetName(name);
  }

 protected:
  ~TProbe() override { FLog.push_back(Name()); }

 private:
  std::vector<std::string>& FLog;
};

class ComponentTest : public ::testing::Test {
 protected:
  std::vector<std::string> destroyed;
  TProbe* Make(TComponent* owner, const std::string& name) { return new TProbe(owner, name, destroyed); }
};

TEST_F(ComponentTest, OwnerDestroysItsComponentsLastInsertedFirstAndDepthFirst) {
  TProbe* root = Make(nullptr, "Root");
  TProbe* a = Make(root, "A");
  Make(a, "A1");
  Make(a, "A2");
  Make(root, "B");
  ASSERT_EQ(root->ComponentCount(), 2);
  EXPECT_EQ(root->Components(0), a);
  EXPECT_EQ(a->Owner(), root);

  root->Free();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Root", "B", "A", "A2", "A1"}));
}

TEST_F(ComponentTest, ComponentFreedOnItsOwnLeavesItsOwner) {
  TProbe* root = Make(nullptr, "Root");
  TProbe* a = Make(root, "A");
  TProbe* b = Make(root, "B");
  a->Free();
  ASSERT_EQ(root->ComponentCount(), 1);
  EXPECT_EQ(root->Components(0), b);
  EXPECT_EQ(root->FindComponent("a"), nullptr);
  root->Free();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"A", "Root", "B"}));
}

TEST_F(ComponentTest, ComponentsOutOfRangeRaisesEListError) {
  TOwned<TProbe> root(Make(nullptr, "Root"));
  Make(root.get(), "A");
  EXPECT_THROW(root->Components(1), EListError);
  EXPECT_THROW(root->Components(-1), EListError);
}

TEST_F(ComponentTest, NamesAreIdentifiersUniqueAmongSiblingsIgnoringCase) {
  TOwned<TProbe> root(Make(nullptr, "Root"));
  TProbe* a = Make(root.get(), "Scanner1");
  TProbe* b = Make(root.get(), "Other");
  EXPECT_EQ(root->FindComponent("SCANNER1"), a);
  EXPECT_THROW(b->SetName("scanner1"), EComponentError);
  EXPECT_EQ(b->Name(), "Other");
  for (const char* bad : {"1abc", "a b", "a-b", "é"}) {
    EXPECT_THROW(b->SetName(bad), EComponentError) << bad;
  }
  b->SetName("_x9");
  EXPECT_EQ(b->Name(), "_x9");
  a->SetName("SCANNER1");  // renaming itself in another case is no clash
  EXPECT_EQ(a->Name(), "SCANNER1");
  b->SetName("");
  EXPECT_EQ(root->FindComponent(""), nullptr);
}

TEST_F(ComponentTest, DesigningReachesOwnedComponentsAndLoadedClearsLoading) {
  TOwned<TProbe> root(Make(nullptr, "Root"));
  TProbe* a = Make(root.get(), "A");
  root->SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  root->SetDesigning(false);
  EXPECT_FALSE(a->ComponentState().Contains(csDesigning));

  // A component created on a form being designed is designed too (the form reader creates
  // components this way).
  root->SetDesigning(true);
  TProbe* later = Make(root.get(), "Later");
  EXPECT_TRUE(later->ComponentState().Contains(csDesigning));
  root->SetDesigning(false);

  a->SetLoading(true);
  EXPECT_TRUE(a->ComponentState().Contains(csLoading));
  a->Loaded();
  EXPECT_FALSE(a->ComponentState().Contains(csLoading));
}

TEST_F(ComponentTest, FreeWhileBusyWaitsForTheLastGuard) {
  TProbe* root = Make(nullptr, "Root");
  TProbe* a = Make(root, "A");
  {
    TComponent::TBusy outer(*a);
    {
      TComponent::TBusy inner(*a);
      a->Free();
      a->Free();  // a second Free while pending changes nothing
      EXPECT_TRUE(a->FreePending());
    }
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(root->ComponentCount(), 1);
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"A"}));
  EXPECT_EQ(root->ComponentCount(), 0);
  root->Free();
}

TEST_F(ComponentTest, GuardWithoutFreeDestroysNothing) {
  TProbe* a = Make(nullptr, "A");
  { TComponent::TBusy busy(*a); }
  EXPECT_TRUE(destroyed.empty());
  EXPECT_FALSE(a->FreePending());
  a->Free();
  EXPECT_EQ(destroyed.size(), 1u);
}

// The owner's Free waits while a component it owns is busy: that component's code (an
// event handler, a method of the owner) may still use the owner.
TEST_F(ComponentTest, OwnerFreedWhileAChildIsBusyWaitsForTheChild) {
  TProbe* root = Make(nullptr, "Root");
  TProbe* a = Make(root, "A");
  TProbe* deep = Make(a, "Deep");
  {
    TComponent::TBusy busy(*deep);
    root->Free();
    EXPECT_TRUE(root->FreePending());
    EXPECT_TRUE(destroyed.empty());
    EXPECT_EQ(deep->Owner(), a);  // still wired: the busy code may walk up
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"Root", "A", "Deep"}));
}

TEST_F(ComponentTest, PendingOwnerWaitsForEveryBusyBranch) {
  TProbe* root = Make(nullptr, "Root");
  TProbe* a = Make(root, "A");
  TProbe* b = Make(root, "B");
  auto busyA = std::make_unique<TComponent::TBusy>(*a);
  {
    TComponent::TBusy busyB(*b);
    root->Free();
    b->Free();  // pending too
  }
  // Root still waits for A, but B, pending and idle, went at once.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"B"}));
  busyA.reset();
  EXPECT_EQ(destroyed, (std::vector<std::string>{"B", "Root", "A"}));
}

TEST(StringListTest, AddIndexOfAndBounds) {
  TOwned<TStringList> list(new TStringList());
  EXPECT_EQ(list->Add("Alpha"), 0);
  EXPECT_EQ(list->Add("Beta"), 1);
  EXPECT_EQ(list->IndexOf("BETA"), 1);
  EXPECT_EQ(list->IndexOf("Gamma"), -1);
  EXPECT_EQ((*list)[0], "Alpha");
  EXPECT_THROW(list->Strings(2), EListError);
  EXPECT_THROW(list->Strings(-1), EListError);
  list->Clear();
  EXPECT_EQ(list->Count(), 0);
}

TEST(FreeAndNilTest, ClearsThePointerBeforeFreeingAndAcceptsNull) {
  std::vector<std::string> log;
  TComponent* c = new TProbe(nullptr, "C", log);
  FreeAndNil(c);
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(log.size(), 1u);
  FreeAndNil(c);  // null: nothing
  EXPECT_EQ(log.size(), 1u);
}

}  // namespace
