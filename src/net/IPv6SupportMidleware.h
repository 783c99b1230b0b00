#pragma once
// IPv6SupportMidleware: picks the address family for a server host. The host
// is resolved (blocking, on the calling thread) and the family of the first
// address returned decides: AF_INET6 for an IPv6 address, else AF_INET. The
// host text itself is never changed. The port arguments are not used.
#include <string>

class IPv6SupportMidleware {
 public:
  // `mHost` followed by "&&ipv6" or "&&ipv4"; fails (std::runtime_error with
  // the resolver's text) when the host can't be resolved.
  static std::string GetIPv6(const std::string& mHost, const std::string& mPort);
  // Sets newServerIp to serverIp and mIPType to AF_INET, then to AF_INET6 if
  // the host resolves to an IPv6 address first. A failure is logged
  // ("getIPType err : " and the error) and leaves those first values.
  static void getIPType(const std::string& serverIp, const std::string& serverPorts, std::string& newServerIp,
                        int& mIPType);

  IPv6SupportMidleware() = delete;
};
