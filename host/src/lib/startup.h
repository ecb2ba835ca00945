// The process entry: `quenvar` starts the desktop app (or brings the running
// one forward); `quenvar toggle` shows or hides its overlay and `quenvar ask
// TEXT` opens it with the text in the question box, starting the app when
// none runs; `quenvar call ...` runs one command; `quenvar build-sidecar`
// installs and builds the sidecar.
#pragma once

namespace quenvar {

int run(int argc, char** argv);

}  // namespace quenvar
