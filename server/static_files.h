// The built web page served from its folder: GET and HEAD only, every path
// kept inside the folder (no "..", no symbolic link followed: each part of
// the path is opened with O_NOFOLLOW from the folder itself), index.html for
// a folder, a precompressed FILE.br or FILE.gz when the browser accepts it
// (as scripts/web-server serves the page), revalidated by an ETag.
#pragma once

#include <cstddef>
#include <string>

#include "server/http_message.h"

namespace ormen::world {

// The Content-Security-Policy of the page: its own scripts, style and
// WebAssembly, nothing inline, nothing from elsewhere.
inline constexpr const char* kPagePolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
    "img-src 'self' data: blob:; media-src 'self' blob:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

class StaticFiles {
 public:
  // Opens the folder; ok() false (with error()) when it cannot.
  explicit StaticFiles(const std::string& folder);
  ~StaticFiles();
  StaticFiles(const StaticFiles&) = delete;
  StaticFiles& operator=(const StaticFiles&) = delete;

  bool ok() const { return folder_ >= 0; }
  const std::string& error() const { return error_; }

  HttpResponse Serve(const HttpRequest& request) const;

 private:
  int folder_ = -1;
  std::string error_;
};

// The Content-Type of a file by its name's ending.
std::string ContentTypeOf(const std::string& name);

// The hex digits of the content hash the page's build puts in a file's
// name: "ormen.0123abcdef.wasm" is named by what it holds, so it never
// changes under that name.
inline constexpr std::size_t kContentHashDigits = 10;

// How long a browser may keep `path` without asking again: a year, never
// revalidated, for a file named by its content hash; for everything else
// (index.html, the service worker, the manifest, anything named plainly)
// no-cache, asked again each time and answered 304 while it is the same.
std::string CacheControlOf(const std::string& path);

}  // namespace ormen::world
