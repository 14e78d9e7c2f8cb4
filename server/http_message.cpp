/*
 * Holds the header lookups, the text answer, the decoding of request targets and the reason
 * phrases. Request headers are a map searched by exact name, while response headers are a list
 * compared without case, kept in the order they were first set. ParseTarget splits the raw target
 * at its separators before it decodes the pieces, so an escaped '&' or '=' stays part of a name or
 * value.
 */
#include "server/http_message.h"

#include <algorithm>
#include <cctype>

namespace ormen::world {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The casts are needed because tolower is undefined for a negative char other than EOF.
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes %XX (and '+' as a blank in a query); false on a bad escape or a NUL.
bool Decode(std::string_view text, bool plus_is_blank, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Both digits must be there: in "a%2" the escape starts at index 1, and 1 + 2 reaches the
      // size of 3.
      if (i + 2 >= text.size()) return false;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return false;
      // "%2F" gives 2 * 16 + 15 = 47, which is '/'.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    } else if (c == '+' && plus_is_blank) {
      c = ' ';
    }
    // Tested after decoding, so a raw NUL and "%00" are both refused. On failure `out` keeps what
    // was decoded before it.
    if (c == '\0') return false;
    out += c;
  }
  return true;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

// Setting a name again replaces the value but keeps the first spelling and place, so Set never
// leaves two headers whose names differ only in case.
HttpResponse& HttpResponse::Set(std::string name, std::string value) {
  for (auto& [key, old] : headers) {
    if (SameText(key, name)) {
      old = std::move(value);
      return *this;
    }
  }
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (SameText(key, name)) return value;
  return {};
}

HttpResponse TextResponse(int status, std::string body, std::string type) {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  response.Set("Content-Type", std::move(type));
  return response;
}

// When this returns false, path and query may be partly filled and are not to be used.
bool ParseTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string>& query) {
  query.clear();
  if (target.empty() || target.front() != '/') return false;
  const std::size_t mark = target.find('?');
  // A '+' stays a plus in the path; only the query reads it as a blank.
  if (!Decode(target.substr(0, mark), false, path)) return false;
  if (mark == std::string_view::npos) return true;
  std::string_view rest = target.substr(mark + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (pair.empty()) continue;
    const std::size_t equals = pair.find('=');
    std::string name;
    std::string value;
    if (!Decode(pair.substr(0, equals), true, name)) return false;
    // Splits at the first '=' only: "a=b=c" gives a the value "b=c", and a name without '=' gets
    // an empty value.
    if (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), true, value))
      return false;
    query.emplace(std::move(name), std::move(value));
  }
  return true;
}

// A status not listed gets an empty phrase, so a new status needs a case here to have one.
std::string_view StatusReason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 415:
      return "Unsupported Media Type";
    case 422:
      return "Unprocessable Content";
    case 429:
      return "Too Many Requests";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "";
  }
}

}  // namespace ormen::world
