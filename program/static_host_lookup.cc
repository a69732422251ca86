// Host names in a static program: the C library would load the system's
// name-service modules that /etc/nsswitch.conf lists (mdns, resolve,
// myhostname and the like), and each brings the system's shared C library
// into a process that has its own, which works only when both are the same
// version. So a static door takes host names from the sources the C library
// holds itself: /etc/hosts, then DNS as /etc/resolv.conf says.

#include <nss.h>

namespace {

[[gnu::constructor]] void LookUpHostsWithoutModules() {
  __nss_configure_lookup("hosts", "files dns");
}

}  // namespace
