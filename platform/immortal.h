#pragma once
// Holds process-wide state that is never destroyed. Static destructors of other modules (a
// global form, the application object) may still free blocks, destroy windows or call the
// manager while the process exits, so the tables they use must outlive every static destructor.
#include <new>

namespace Pictavo {

template <class T>
class Immortal {
 public:
  Immortal() { ::new (static_cast<void*>(&FValue)) T(); }
  Immortal(const Immortal&) = delete;
  Immortal& operator=(const Immortal&) = delete;
  ~Immortal() {}  // deliberately leaves FValue alive
  T& Get() { return FValue; }

 private:
  union {
    T FValue;
  };
};

}  // namespace Pictavo
