// Creates and frees a TPictavo from the installed run-time package, and prints what its
// identity properties hold, which the test compares.
#include <cstdio>

#include "component/pictavo.h"

int main() {
  auto* pictavo = new Pictavo::TPictavo(nullptr);
  std::printf("%s %s %s\n", pictavo->Manufacturer().c_str(), pictavo->ProductFamily().c_str(),
              pictavo->ProductName().c_str());
  pictavo->Free();
  return 0;
}
