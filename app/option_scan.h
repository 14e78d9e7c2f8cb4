// One scan of a GNU command line with getopt_long, its messages in GNU's
// words but without printing them: each option taken is handed to the
// caller, the first fault comes back as one line.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

namespace ormen {

// `arguments` as main gets them (the program's name first); `long_options`
// ends with a zeroed entry. `take` gets each option's code and value (null
// when it takes none) and returns "" or what is wrong with it. Returns ""
// or the first fault: an unknown option, a missing or unwanted value, what
// `take` said, or an argument that is no option.
std::string ScanOptions(const std::vector<std::string>& arguments, const char* short_options,
                        const option* long_options,
                        const std::function<std::string(int code, const char* value)>& take);

}  // namespace ormen
