/*
 * Resolves a server's host name to choose between IPv4 and IPv6. GetIPv6 asks the system resolver
 * and appends a family tag to the host; getIPType splits that text again and turns the tag into an
 * address family number, staying with IPv4 when the lookup fails.
 */
#include "src/net/IPv6SupportMidleware.h"

#include <netdb.h>
#include <sys/socket.h>

#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/StringUtil.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"

std::string IPv6SupportMidleware::GetIPv6(const std::string& mHost, const std::string& /*mPort*/) {
  addrinfo hints{};
  // Lets the resolver return either family. The stream type keeps it from listing one address once
  // per socket type.
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(mHost.c_str(), nullptr, &hints, &found);
  if (rc != 0 || !found) {
    if (found) ::freeaddrinfo(found);
    throw std::runtime_error("cannot resolve host '" + mHost + "': " + ::gai_strerror(rc));
  }
  // Read before the list is freed, as found points into it.
  const bool v6 = found->ai_family == AF_INET6;
  ::freeaddrinfo(found);
  return mHost + (v6 ? "&&ipv6" : "&&ipv4");
}

void IPv6SupportMidleware::getIPType(const std::string& serverIp, const std::string& serverPorts,
                                     std::string& newServerIp, int& mIPType) {
  // Set before the lookup, so both outputs are filled in whether it throws or finds IPv4.
  mIPType = AF_INET;
  newServerIp = serverIp;
  try {
    std::string mIPv6 = GetIPv6(serverIp, serverPorts);
    if (!mIPv6.empty()) {
      // "host&&ipv6" splits into "host" and "ipv6".
      std::vector<std::string_view> parts = engine::SplitString(mIPv6, "&&");
      if (parts.size() >= 2 && parts[1] == "ipv6") {
        newServerIp = parts[0];
        mIPType = AF_INET6;
      }
    }
  } catch (const std::exception& e) {
    // Native code has no stack trace to add, so the trace part stays empty.
    Logger::LogError(std::string("getIPType err : ") + e.what() + "\n");
  }
}

// Script description. The address family crosses as its number (AF_INET or AF_INET6).
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<IPv6SupportMidleware>("", "IPv6SupportMidleware")
      .Static()
      .Method("GetIPv6", &IPv6SupportMidleware::GetIPv6, {"mHost", "mPort"})
      .Method("getIPType", &IPv6SupportMidleware::getIPType, {"serverIp", "serverPorts", "newServerIp", "mIPType"});
}
