// Host names in a static program: the C library would load the system's
// name-service modules that /etc/nsswitch.conf lists (mdns, resolve,
// myhostname and the like), and each brings the system's shared C library
// into a process that has its own, which works only when both are the same
// version. So a static door takes host names from the sources the C library
// holds itself: /etc/hosts, then DNS as /etc/resolv.conf says. The program
// is linked with --wrap=getaddrinfo, so this is set on the first look-up,
// and a call that looks nothing up pays nothing for it.

#include <netdb.h>
#include <nss.h>

extern "C" int __real_getaddrinfo(const char* node, const char* service,
                                  const struct addrinfo* hints,
                                  struct addrinfo** found);

extern "C" int __wrap_getaddrinfo(const char* node, const char* service,
                                  const struct addrinfo* hints,
                                  struct addrinfo** found) {
  static const int configured = __nss_configure_lookup("hosts", "files dns");
  (void)configured;
  return __real_getaddrinfo(node, service, hints, found);
}
