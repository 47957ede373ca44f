// Desktop notifications through the notifications' module
// (platform/notify_dbus_module_qt.h), loaded on the first call. Without the
// module (a library of it missing, say) every call fails as it does
// without a notification service, and the program goes on.
#include "platform/notify_dbus_qt.h"

#include <utility>

#include "platform/module_loader.h"
#include "platform/notify_dbus_module_qt.h"

namespace dnv {
namespace {

// The module's table, or nullptr without the module; looked for once.
const NoticeModule* notices() {
    static const NoticeModule* const loaded = []() -> const NoticeModule* {
        using Entry = const NoticeModule* (*)();
        const auto entry = reinterpret_cast<Entry>(module_entry(NOTICE_MODULE, NOTICE_MODULE_ENTRY));
        return entry ? entry() : nullptr;
    }();
    return loaded;
}

}  // namespace

int desktop_notice_send(const DesktopNotice& notice, std::uint32_t& id) {
    const NoticeModule* module = notices();
    return module ? module->send(notice, id) : 0;
}

int desktop_notice_close(std::uint32_t id) {
    const NoticeModule* module = notices();
    return module ? module->close(id) : 0;
}

int desktop_notice_flush(int ms) {
    const NoticeModule* module = notices();
    return module ? module->flush(ms) : 1;
}

int desktop_notice_capabilities(std::vector<std::string>& capabilities) {
    const NoticeModule* module = notices();
    return module ? module->capabilities(capabilities) : 0;
}

void desktop_notice_set_timeout(int ms) {
    if (const NoticeModule* module = notices()) module->set_timeout(ms);
}

void set_desktop_notice_handler(NoticeHandler handler) {
    if (const NoticeModule* module = notices()) module->set_handler(std::move(handler));
}

}  // namespace dnv
