#include "server/server_uri_secrets.h"

#include <cstdlib>
#include <cstring>

#include "catalogue_place.h"
#include "shown_place.h"

namespace catalogue {
namespace {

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

// As the client library reads a URI: the user's part ends at the first
// '@' before any '/' (a '?' does not end it), its password after its first
// ':'; the parameters follow the first '?' after it, '&' between them.
void FindWritten(const std::string& uri, UriSecrets* secrets) {
  std::size_t start = uri.find("://");
  if (start == std::string::npos) return;
  start += 3;
  std::size_t end = uri.find_first_of("@/", start);
  std::size_t query_from = start;
  if (end != std::string::npos && uri[end] == '@') {
    std::size_t colon = uri.find(':', start);
    if (colon < end) secrets->written.emplace_back(colon + 1, end);
    query_from = end + 1;
  }
  std::size_t query = uri.find('?', query_from);
  if (query == std::string::npos) return;
  for (std::size_t from = query + 1; from <= uri.size();) {
    std::size_t amp = uri.find('&', from);
    if (amp == std::string::npos) amp = uri.size();
    std::size_t equals = uri.find('=', from);
    if (equals < amp && IsPassword(NameOf(uri.substr(from, equals - from))))
      secrets->written.emplace_back(equals + 1, amp);
    from = amp + 1;
  }
}

}  // namespace

UriSecrets SecretsOf(const PqLibrary* pq, const char* uri) {
  UriSecrets secrets;
  FindWritten(uri, &secrets);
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

std::string ShownPlace(const char* place) {
  std::string shown = place;
  if (OnServer(place)) {
    const char* why = nullptr;
    UriSecrets secrets = SecretsOf(Pq(&why), place);
    if (!secrets.readable) {
      shown.erase(shown.find("://") + 3);
      shown += "***";
    }
    for (auto at = secrets.written.rbegin(); secrets.readable &&
                                             at != secrets.written.rend();
         ++at)
      shown.replace(at->first, at->second - at->first, "***");
  }
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

}  // namespace catalogue
