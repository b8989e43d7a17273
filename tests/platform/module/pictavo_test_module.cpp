// A shared object for the module tests. Its state lives as long as the object stays loaded,
// so a count that starts again at 1 proves that the last FreeLibrary really unloaded it.
namespace {
int gCalls = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) int PictavoTestModuleCalls() { return ++gCalls; }
