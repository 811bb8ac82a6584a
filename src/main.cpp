#include "shell_main.h"

#include <memory>

// Arguments given to the process are ignored.
int main() {
    return velmora::run_shell(std::make_shared<velmora::bridge::BridgeHost>());
}
