#pragma once
// A method pointer in the framework's manner: code and object. One small type serves every
// event (TNotifyEvent, TMessageEvent, TPctLayoutEvent, TPctRawDataEvent); it counts as
// assigned when its code is non-nil. Two closures are equal when code and object are.
#include <utility>

template <class... Args>
class TClosure {
 public:
  using Code = void (*)(void* object, Args... args);

  TClosure() = default;
  TClosure(std::nullptr_t) {}
  TClosure(Code code, void* object) : FCode(code), FObject(object) {}

  // Binds a member function: TClosure<TObject*>::Of<&TForm1::Capture>(form).
  template <auto Method, class T>
  static TClosure Of(T* object) {
    return TClosure(
        [](void* self, Args... args) { (static_cast<T*>(self)->*Method)(std::forward<Args>(args)...); }, object);
  }

  // Binds any callable that the caller keeps alive for as long as the closure is assigned
  // (tests use lambdas this way).
  template <class F>
  static TClosure OfCallable(F& callable) {
    return TClosure([](void* self, Args... args) { (*static_cast<F*>(self))(std::forward<Args>(args)...); },
                    &callable);
  }

  explicit operator bool() const { return FCode != nullptr; }
  bool Assigned() const { return FCode != nullptr; }
  void operator()(Args... args) const { FCode(FObject, std::forward<Args>(args)...); }

  Code code() const { return FCode; }
  void* object() const { return FObject; }

  friend bool operator==(const TClosure& a, const TClosure& b) {
    return a.FCode == b.FCode && a.FObject == b.FObject;
  }

 private:
  Code FCode = nullptr;
  void* FObject = nullptr;
};
