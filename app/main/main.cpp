// mazzle-ridazo: the game in its window, or a verification run.
#include <string>
#include <vector>

#include "app/probe_application.h"

int main(int argc, char** argv) {
    return probe_main(std::vector<std::string>(argv, argv + argc));
}
