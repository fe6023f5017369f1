// The module's own C++ run-time library, linked into it and hidden, keeps an
// emergency pool for exceptions that it allocates when the module is
// loaded. A program's shared run-time library frees its pool when the
// program ends; this copy ends with the module, so it gives its pool back
// when the module is unloaded: loading and freeing the control again and
// again costs no memory.
namespace __gnu_cxx {
void __freeres();  // the run-time library's own; frees the pool once
}  // namespace __gnu_cxx

namespace {

struct GivesThePoolBack {
  ~GivesThePoolBack() { __gnu_cxx::__freeres(); }
} g_givesThePoolBack;

}  // namespace
