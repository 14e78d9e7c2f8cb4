// The build's version as git described the source tree when it was built
// ("" when it was built outside a git checkout). Written at build time.
#pragma once

namespace ormen {

const char* BuildVersion();

}  // namespace ormen
