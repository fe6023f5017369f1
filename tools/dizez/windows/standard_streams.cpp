// dizez.exe's standard streams carry the tool's bytes as they are: the
// desktop's C library opens them in text mode, which would write every LF
// as CR LF (and a CR LF of a box's text as CR CR LF) and take the CR of
// every CR LF read. Linked into the program itself, so that it runs before
// main whatever the program uses.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};
const BinaryStreams g_binaryStreams;

}  // namespace
