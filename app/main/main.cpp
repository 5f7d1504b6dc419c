// mazzle-ridazo: the game in its window, or a verification run.
#include <string>
#include <vector>

#include "app/host/probe_application.h"
#include "verify/probe_verify_host.h"

int main(int argc, char** argv) {
    ProbeRunSetup setup;
    setup.created = install_verify_harness;
    return probe_main(std::vector<std::string>(argv, argv + argc), setup);
}
