#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace velmora::platform::win32 {
namespace {

// The C run time opens the error stream in text mode, which writes every line feed as CR LF;
// reports end their lines with a bare line feed, as they do everywhere else. Set before main, so
// that no line of any thread goes out in text mode.
[[maybe_unused]] int const ERROR_STREAM_MODE = _setmode(_fileno(stderr), _O_BINARY);

} // namespace
} // namespace velmora::platform::win32
