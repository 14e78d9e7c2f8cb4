/*
 * Answers a request for a page file out of one folder kept open by descriptor. Serve splits the
 * path into parts, opens each folder from the one before, then opens the file and looks beside it
 * for packed copies the browser takes. The tag, type and cache headers follow from what was
 * chosen. A 304 leaves before the body is read; HEAD reads it too but sends only its length. Serve
 * is const and changes no member, so requests share nothing but the folder's descriptor.
 */
#include "server/static_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "server/router.h"

namespace ormen::world {
namespace {

// A file descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int value) : fd(value) {}
  Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
  // Swaps instead of closing: the descriptor held before goes out with `other`. In Serve's loop
  // that closes the parent folder at the end of each turn.
  Fd& operator=(Fd&& other) noexcept {
    std::swap(fd, other.fd);
    return *this;
  }
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The q-value of each coding in an Accept-Encoding header ("*" too).
std::map<std::string, double> Accepted(const std::string& header) {
  // "gzip;q=0.5, br" gives gzip 0.5 and br 1, since a coding without a q-value weighs 1.
  std::map<std::string, double> weights;
  std::size_t start = 0;
  // `<=` lets an empty header, or one ending in a comma, give one last empty part; its coding is
  // empty and is not kept.
  while (start <= header.size()) {
    std::size_t end = header.find(',', start);
    if (end == std::string::npos) end = header.size();
    std::string part = header.substr(start, end - start);
    start = end + 1;
    std::string coding;
    double weight = 1;
    std::size_t field = 0;
    std::size_t at = 0;
    while (at <= part.size()) {
      std::size_t next = part.find(';', at);
      if (next == std::string::npos) next = part.size();
      std::string piece = part.substr(at, next - at);
      const auto first = piece.find_first_not_of(" \t");
      const auto last = piece.find_last_not_of(" \t");
      piece = first == std::string::npos ? "" : piece.substr(first, last - first + 1);
      for (char& c : piece) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // The first piece between semicolons is the coding, the later ones its parameters; only "q="
      // counts among them.
      if (field == 0) {
        coding = piece;
      } else if (piece.rfind("q=", 0) == 0) {
        char* stop = nullptr;
        weight = std::strtod(piece.c_str() + 2, &stop);
        // A q-value that does not start with a number weighs 0, so the coding is taken as refused.
        if (stop == piece.c_str() + 2) weight = 0;
      }
      ++field;
      at = next + 1;
    }
    // A coding named twice keeps its last weight.
    if (!coding.empty()) weights[coding] = weight;
  }
  return weights;
}

// The parts of a decoded path, or false when one is "..", "." or holds what
// no file name of the page has.
bool PathParts(const std::string& path, std::vector<std::string>& parts) {
  // Starts after the leading slash. "/" gives index.html, "/a/" gives a and index.html, "/a//b"
  // gives a and b.
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) {
      if (end == path.size()) parts.emplace_back("index.html");
      continue;  // "//" is "/"
    }
    if (part == "." || part == ".." || part.find('\\') != std::string::npos) return false;
    parts.push_back(std::move(part));
  }
  // Reached with no parts only when the path is empty.
  if (parts.empty()) parts.emplace_back("index.html");
  return true;
}

}  // namespace

// The ending is what follows the last dot, in any case of letters; without a known one the answer
// is plain bytes. Serve asks with the name requested, not the packed copy's, so a .js sent as its
// .br is still JavaScript.
std::string ContentTypeOf(const std::string& name) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".png", "image/png"},
      {".ico", "image/vnd.microsoft.icon"},
      {".svg", "image/svg+xml"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
  };
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    std::string ending = name.substr(dot);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (const auto found = kTypes.find(ending); found != kTypes.end()) return found->second;
  }
  return "application/octet-stream";
}

std::string CacheControlOf(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 is 0: the whole path is the name.
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t last = name.rfind('.');
  // A name whose last dot comes first is left out here, because last - 1 would wrap round.
  const std::size_t before =
      last == std::string::npos || last == 0 ? std::string::npos : name.rfind('.', last - 1);
  // In "ormen.0123abcdef.wasm" the dots are at 5 and 16: 16 - 5 - 1 is 10 digits, and the first
  // character after 5 that is not lower-case hex is the dot at 16. There must also be something
  // before the first dot and after the last.
  const bool hashed =
      before != std::string::npos && before > 0 && last - before - 1 == kContentHashDigits &&
      name.find_first_not_of("0123456789abcdef", before + 1) == last && last + 1 < name.size();
  return hashed ? "public, max-age=31536000, immutable" : "no-cache";
}

// The descriptor is held as long as the object lives, so the folder is looked up by name only
// once.
StaticFiles::StaticFiles(const std::string& folder) {
  folder_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_ < 0) error_ = folder + ": " + std::strerror(errno);
}

StaticFiles::~StaticFiles() {
  if (folder_ >= 0) ::close(folder_);
}

HttpResponse StaticFiles::Serve(const HttpRequest& request) const {
  const HttpResponse missing = ErrorResponse(404, "no such file");
  std::vector<std::string> parts;
  // A refused path, a missing file and a folder that did not open all get the same 404.
  if (!ok() || !PathParts(request.path, parts)) return missing;
  // Each folder on the way opened from the one before, never through a link.
  Fd at(::dup(folder_));
  // Stops before the last part, which is the file itself.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next(::openat(at.fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.fd < 0) return missing;
    at = std::move(next);
  }
  const std::string& name = parts.back();
  // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer. The check is made on the
  // open descriptor, so it concerns the very file that is read; anything but a regular file is
  // closed and comes back as -1.
  auto open_file = [&](const std::string& file_name, struct stat& status) {
    Fd file(::openat(at.fd, file_name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd >= 0 && (::fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode))) file = Fd(-1);
    return file;
  };
  struct stat status {};
  Fd file = open_file(name, status);
  // The plain file must be there even when a packed copy is.
  if (file.fd < 0) return missing;

  // The smallest copy the browser accepts, br before gzip, none older than
  // the file itself.
  const std::map<std::string, double> weights = Accepted(request.Header("accept-encoding"));
  // A coding named in the header goes before "*", so "gzip;q=0, *" refuses gzip and takes br.
  auto weight = [&](const std::string& coding) {
    if (const auto found = weights.find(coding); found != weights.end()) return found->second;
    if (const auto any = weights.find("*"); any != weights.end()) return any->second;
    return 0.0;
  };
  std::string coding;
  struct stat sent_status = status;
  for (const auto& [code, suffix] : {std::pair<std::string, std::string>{"br", ".br"},
                                     std::pair<std::string, std::string>{"gzip", ".gz"}}) {
    if (weight(code) <= 0) continue;
    struct stat packed_status {};
    Fd packed = open_file(name + suffix, packed_status);
    if (packed.fd < 0) continue;
    const auto modified = [](const struct stat& s) {
      return s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec;
    };
    // The size is compared with the best choice so far. With 1000 bytes plain, 300 as br and 350
    // as gzip, br is taken and gzip then passed over; at equal sizes the earlier choice stays.
    if (modified(packed_status) >= modified(status) &&
        packed_status.st_size < sent_status.st_size) {
      file = std::move(packed);
      sent_status = packed_status;
      coding = code;
    }
  }

  char tag[96];
  // The coding is part of the tag, so a plain and a packed copy have different tags even with the
  // same time and size.
  std::snprintf(tag, sizeof tag, "\"%llx-%llx-%s\"",
                static_cast<unsigned long long>(sent_status.st_mtim.tv_sec * 1000000000LL +
                                                sent_status.st_mtim.tv_nsec),
                static_cast<unsigned long long>(sent_status.st_size),
                coding.empty() ? "identity" : coding.c_str());
  HttpResponse response;
  response.Set("ETag", tag);
  response.Set("Vary", "Accept-Encoding");
  response.Set("Cache-Control", CacheControlOf(name));
  const std::string wanted = request.Header("if-none-match");
  // Looks for the tag anywhere in the header, which covers a list of tags and the weak form
  // W/"...".
  if (!wanted.empty() && wanted.find(tag) != std::string::npos) {
    response.status = 304;
    return response;
  }
  response.Set("Content-Type", ContentTypeOf(name));
  if (!coding.empty()) response.Set("Content-Encoding", coding);
  response.Set("Content-Security-Policy", kPagePolicy);
  response.Set("Referrer-Policy", "no-referrer");
  // The length is the one fstat gave at opening. A file that has grown since is sent up to that
  // length; one that has shrunk makes pread return 0 and the answer a 500.
  std::string body(static_cast<std::size_t>(sent_status.st_size), '\0');
  std::size_t done = 0;
  while (done < body.size()) {
    const ssize_t got =
        ::pread(file.fd, body.data() + done, body.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return ErrorResponse(500, "the file could not be read");
    done += static_cast<std::size_t>(got);
  }
  if (request.method == "HEAD") {
    // The body stays empty for HEAD, so the length it would have had is set by hand.
    response.Set("Content-Length", std::to_string(body.size()));
  } else {
    response.body = std::move(body);
  }
  return response;
}

}  // namespace ormen::world
