#include <cstdio>

// Until the desktop shell is built, the executable only says so.
int main() {
    std::fputs("pellamo-seat: the desktop shell is not built yet\n", stderr);
    return 0;
}
