// The process entry: `quenvar` starts the desktop app; `quenvar call ...`
// runs one command; `quenvar build-sidecar` installs and builds the sidecar.
#pragma once

namespace quenvar {

int run(int argc, char** argv);

}  // namespace quenvar
