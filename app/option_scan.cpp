#include "app/option_scan.h"

namespace ormen {

namespace {

// The option as written at argv[index], without any "=value".
std::string Written(const std::vector<char*>& argv, int index) {
  if (index <= 0 || index + 1 >= static_cast<int>(argv.size())) return "?";
  std::string written = argv[static_cast<std::size_t>(index)];
  if (const std::size_t equals = written.find('='); equals != std::string::npos)
    written.resize(equals);
  return written;
}

// An option getopt_long did not take: a long one it does not know (optopt
// 0), a long one given a value it does not take (optopt its code), or an
// unknown letter (optopt the letter).
std::string Unknown(const option* long_options, const std::string& written) {
  if (optopt == 0) return "unrecognized option '" + written + "'";
  for (const option* known = long_options; known->name != nullptr; ++known)
    if (known->val == optopt)
      return std::string("option '--") + known->name + "' doesn't allow an argument";
  return "invalid option -- '" + std::string(1, static_cast<char>(optopt)) + "'";
}

}  // namespace

std::string ScanOptions(const std::vector<std::string>& arguments, const char* short_options,
                        const option* long_options,
                        const std::function<std::string(int code, const char* value)>& take) {
  // getopt_long permutes and keeps pointers into what it is given: a copy.
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  // A leading ':' tells a missing value apart from an unknown option.
  const std::string shorts = std::string(":") + short_options;

  optind = 0;  // a fresh scan (glibc), also after an earlier one
  opterr = 0;  // the messages are the caller's to print
  for (;;) {
    const int code = getopt_long(argc, argv.data(), shorts.c_str(), long_options, nullptr);
    if (code == -1) break;
    if (code == ':') return "option '" + Written(argv, optind - 1) + "' requires an argument";
    if (code == '?') return Unknown(long_options, Written(argv, optind - 1));
    if (std::string fault = take(code, optarg); !fault.empty()) return fault;
  }
  if (optind < argc)
    return "unexpected argument '" + std::string(argv[static_cast<std::size_t>(optind)]) + "'";
  return {};
}

}  // namespace ormen
