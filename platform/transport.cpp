/*
 * Builds and parses the service names that carry a directory selector, and labels a device for
 * messages.
 */
#include "platform/transport.h"

#include <cstdlib>

namespace dnv {

std::string Device::label() const { return port ? host + ":" + std::to_string(port) : host; }

std::string selector_service(int selector) { return SELECTOR_SERVICE_PREFIX + std::to_string(selector); }

int selector_of_service(const std::string& service, int& selector) {
    const std::string prefix = SELECTOR_SERVICE_PREFIX;
    // The name must start with the prefix and carry something after it, so "LSAP-SEL" alone is
    // refused.
    if (service.compare(0, prefix.size(), prefix) != 0 || service.size() == prefix.size()) return 0;
    const std::string digits = service.substr(prefix.size());
    // At most five digits keeps strtol far inside long, and "LSAP-SEL0" or "LSAP-SEL70000" then
    // fail the range check.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
    const long value = std::strtol(digits.c_str(), nullptr, 10);
    if (value < 1 || value > 65535) return 0;
    selector = static_cast<int>(value);
    return 1;
}

}  // namespace dnv
