#include "server/server_uri_secrets.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "catalogue_kind.h"
#include "catalogue_place.h"

namespace catalogue {
namespace {

using Span = std::pair<std::size_t, std::size_t>;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query parameter's name as the client library compares it: decoded;
// and, so that no spelling slips through, in lower case.
std::string NameOf(const std::string& written) {
  std::string name;
  for (std::size_t i = 0; i < written.size(); ++i) {
    char c = written[i];
    if (c == '%' && i + 2 < written.size() && HexDigit(written[i + 1]) >= 0 &&
        HexDigit(written[i + 2]) >= 0) {
      c = static_cast<char>(HexDigit(written[i + 1]) * 16 +
                            HexDigit(written[i + 2]));
      i += 2;
    }
    name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return name;
}

bool IsPassword(const std::string& name) {
  return name == "password" || name == "sslpassword";
}

// Whether `rest` is a query the library takes: its own parameters only.
bool IsQuery(const PqLibrary* pq, const std::string& rest) {
  if (pq == nullptr) return false;
  std::string probe = "postgresql://x/?" + rest;
  char* error = nullptr;
  PQconninfoOption* options = pq->PQconninfoParse(probe.c_str(), &error);
  if (error != nullptr) std::free(error);
  if (options == nullptr) return false;
  pq->PQconninfoFree(options);
  return true;
}

// The values of the password parameters in the query that begins after
// `query`.
void FindInQuery(const std::string& uri, std::size_t query,
                 std::vector<Span>* spans) {
  for (std::size_t from = query + 1; from <= uri.size();) {
    std::size_t amp = uri.find('&', from);
    if (amp == std::string::npos) amp = uri.size();
    std::size_t equals = uri.find('=', from);
    if (equals < amp && IsPassword(NameOf(uri.substr(from, equals - from))))
      spans->emplace_back(equals + 1, amp);
    from = amp + 1;
  }
}

// Two readings of the user's part. The library's: it ends at the first '@'
// before any '/' (a '?' does not end it), its password after its first
// ':'. As the user wrote it: up to the last '@' before the query, since a
// password may hold '/', '@', '?' and '#' unencoded. Both are masked; when
// they differ the library misreads the URI.
void FindWritten(const PqLibrary* pq, const std::string& uri,
                 UriSecrets* secrets) {
  std::size_t start = uri.find("://");
  if (start == std::string::npos) return;
  start += 3;
  std::vector<Span> spans;
  Span library{0, 0};
  std::size_t end = uri.find_first_of("@/", start);
  std::size_t query_from = start;
  if (end != std::string::npos && uri[end] == '@') {
    std::size_t colon = uri.find(':', start);
    if (colon < end) library = {colon + 1, end};
    query_from = end + 1;
  }
  std::size_t query = std::string::npos;
  for (std::size_t q = uri.find('?', start); q != std::string::npos;
       q = uri.find('?', q + 1))
    if (IsQuery(pq, uri.substr(q + 1))) {
      query = q;
      break;
    }
  Span written{0, 0};
  std::size_t last_at = uri.rfind('@', query == std::string::npos
                                           ? std::string::npos
                                           : query);
  if (last_at != std::string::npos && last_at >= start) {
    std::size_t colon = uri.find(':', start);
    if (colon < last_at)
      written = {colon + 1, last_at};
    else if (uri.find('@', start) < last_at)
      written = {start, last_at};  // a user's part of two '@', no ':'
  }
  secrets->misread = written.second > written.first && written != library;
  for (const Span& s : {library, written})
    if (s.second > s.first) spans.push_back(s);
  if (std::size_t q = uri.find('?', query_from); q != std::string::npos)
    FindInQuery(uri, q, &spans);
  if (query != std::string::npos) FindInQuery(uri, query, &spans);
  std::sort(spans.begin(), spans.end());
  for (const Span& s : spans) {
    if (!secrets->written.empty() && s.first <= secrets->written.back().second)
      secrets->written.back().second =
          std::max(secrets->written.back().second, s.second);
    else
      secrets->written.push_back(s);
  }
}

std::string Masked(const std::string& uri, const UriSecrets& secrets) {
  std::string shown = uri;
  for (auto at = secrets.written.rbegin(); at != secrets.written.rend(); ++at)
    shown.replace(at->first, at->second - at->first, "***");
  return shown;
}

}  // namespace

UriSecrets SecretsOf(const PqLibrary* pq, const char* uri) {
  UriSecrets secrets;
  FindWritten(pq, uri, &secrets);
  if (pq == nullptr) return secrets;
  char* error = nullptr;
  PQconninfoOption* options = pq->PQconninfoParse(uri, &error);
  // The library's words about a URI it cannot read may quote any part of
  // it, the password too: they are not shown.
  if (error != nullptr) std::free(error);
  if (options == nullptr) return secrets;
  secrets.readable = true;
  for (PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (o->val != nullptr && o->val[0] != '\0' && IsPassword(o->keyword))
      secrets.read.emplace_back(o->val);
  pq->PQconninfoFree(options);
  return secrets;
}

std::string ShownServerUri(const char* uri) {
  const char* why = nullptr;
  UriSecrets secrets = SecretsOf(Pq(&why), uri);
  if (!secrets.readable) {
    std::string shown = uri;
    return shown.erase(shown.find("://") + 3) + "***";
  }
  return Masked(uri, secrets);
}

void HideServerUriSecrets(char* uri) {
  UriSecrets secrets = SecretsOf(nullptr, uri);
  std::size_t size = std::strlen(uri);
  std::string shown = Masked(uri, secrets);
  if (shown.size() <= size) {
    std::memcpy(uri, shown.data(), shown.size());
    std::memset(uri + shown.size(), 0, size - shown.size());
    return;
  }
  // A password shorter than "***": as many '*' as it has bytes.
  for (const auto& [first, last] : secrets.written)
    std::memset(uri + first, '*', last - first);
}

}  // namespace catalogue
