#include "pointerdevices.h"

#include "platform/batchedreader.h"
#include "platform/loglimit.h"

#include <QFile>
#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <libinput.h>
#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool flag(udev_device* device, const char* key)
{
    const char* value = udev_device_get_property_value(device, key);
    return value && std::strcmp(value, "1") == 0;
}

/// Whether udev says device is a pointing device and nothing else. Anything with
/// keys (a keyboard, a receiver that is both, a pad's buttons, a power button)
/// stays closed, whatever else it is.
bool pointerOnly(udev_device* device)
{
    const char* sysname = udev_device_get_sysname(device);
    if (!sysname || std::strncmp(sysname, "event", 5) != 0)
        return false;
    if (flag(device, "ID_INPUT_KEYBOARD") || flag(device, "ID_INPUT_KEY") ||
        flag(device, "ID_INPUT_TABLET_PAD") || flag(device, "ID_INPUT_JOYSTICK"))
        return false;
    return flag(device, "ID_INPUT_MOUSE") || flag(device, "ID_INPUT_TOUCHPAD") ||
           flag(device, "ID_INPUT_POINTINGSTICK") || flag(device, "ID_INPUT_TRACKBALL") ||
           flag(device, "ID_INPUT_TABLET");
}

int openRestricted(const char* path, int /*flags*/, void* data)
{
    // Read-only whatever libinput asks for: nothing is ever written to a device.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int error = fd < 0 ? errno : 0;
    static_cast<int*>(data)[0] = error;
    return fd < 0 ? -error : fd;
}

void closeRestricted(int fd, void* /*data*/)
{
    ::close(fd);
}

const libinput_interface deviceAccess{openRestricted, closeRestricted};

/// libinput's own lines (a device in trouble, a machine too slow) on stderr,
/// at most one a minute: one libinput context a process, so one limit.
void logLine(libinput* /*li*/, libinput_log_priority /*priority*/, const char* format, va_list args)
{
    static LogLimit limit;
    std::array<char, 512> text{};
    std::vsnprintf(text.data(), text.size(), format, args);
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (const std::optional<QString> line =
            limit.take(QString::fromUtf8(text.data()).trimmed(), now))
        std::fprintf(stderr, "roamwise: libinput: %s\n", qUtf8Printable(*line));
}

} // namespace

PointerDevices::PointerDevices(QStringList nodes, QObject* parent)
    : DeviceInput(parent), m_nodes(std::move(nodes))
{}

PointerDevices::~PointerDevices()
{
    for (auto& [node, device] : m_open)
        libinput_device_unref(device);
    m_open.clear();
    if (m_li)
        libinput_unref(m_li);
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

void PointerDevices::start()
{
    if (m_li)
        return;
    m_udev = udev_new();
    m_li = libinput_path_create_context(&deviceAccess, &m_openError);
    if (m_li)
        libinput_log_set_handler(m_li, logLine);
    if (!m_li || !m_udev) {
        updateProblem();
        return;
    }
    // A mouse reports up to a thousand times a second (gaming mice eight times
    // that): read in batches as long as the kernel's queue of each device allows.
    m_liReader = new BatchedReader(libinput_get_fd(m_li),
                                   std::bind_front(&PointerDevices::dispatch, this), this);
    pace();

    // Watched before the scan, so that a device that arrives in between is not missed.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor) {
        udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "input", nullptr);
        if (udev_monitor_enable_receiving(m_monitor) == 0) {
            m_monitorNotifier =
                new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
            connect(m_monitorNotifier, &QSocketNotifier::activated, this,
                    &PointerDevices::readMonitor);
        }
    }
    scan();
}

void PointerDevices::scan()
{
    if (!m_nodes.isEmpty()) {
        for (const QString& node : std::as_const(m_nodes)) {
            struct stat st = {};
            udev_device* device = nullptr;
            if (::stat(QFile::encodeName(node).constData(), &st) == 0 && S_ISCHR(st.st_mode))
                device = udev_device_new_from_devnum(m_udev, 'c', st.st_rdev);
            if (device) {
                consider(device);
                udev_device_unref(device);
            } else {
                // Nothing says what it is: it stays closed.
                m_refused[node] = ENODEV;
            }
        }
        updateProblem();
        return;
    }
    udev_enumerate* enumerate = udev_enumerate_new(m_udev);
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate))
    {
        udev_device* device = udev_device_new_from_syspath(m_udev, udev_list_entry_get_name(entry));
        if (device) {
            consider(device);
            udev_device_unref(device);
        }
    }
    udev_enumerate_unref(enumerate);
    updateProblem();
}

bool PointerDevices::consider(udev_device* device)
{
    const char* devnode = udev_device_get_devnode(device);
    if (!devnode || !m_active || !pointerOnly(device))
        return false;
    const QString node = QString::fromLocal8Bit(devnode);
    if (!m_nodes.isEmpty() && !m_nodes.contains(node))
        return false;
    if (m_open.count(node))
        return true;
    add(node);
    return m_open.count(node) > 0;
}

void PointerDevices::add(const QString& node)
{
    m_openError = 0;
    libinput_device* device = libinput_path_add_device(m_li, QFile::encodeName(node).constData());
    if (!device) {
        m_refused[node] = m_openError ? m_openError : ENODEV;
        return;
    }
    // What libinput makes of it must agree with udev: a pointer, and no keys.
    const bool pointer = libinput_device_has_capability(device, LIBINPUT_DEVICE_CAP_POINTER) ||
                         libinput_device_has_capability(device, LIBINPUT_DEVICE_CAP_TABLET_TOOL);
    if (!pointer || libinput_device_has_capability(device, LIBINPUT_DEVICE_CAP_KEYBOARD)) {
        libinput_path_remove_device(device);
        m_refused[node] = ENOTTY;
        return;
    }
    m_refused.erase(node);
    m_open[node] = libinput_device_ref(device);
    configure(device);
}

void PointerDevices::remove(const QString& node)
{
    m_refused.erase(node);
    const auto it = m_open.find(node);
    if (it == m_open.end())
        return;
    libinput_device* device = it->second;
    m_open.erase(it);
    libinput_path_remove_device(device);
    libinput_device_unref(device);
}

void PointerDevices::readMonitor()
{
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        const char* devnode = udev_device_get_devnode(device);
        if (action && devnode) {
            if (std::strcmp(action, "remove") == 0) {
                remove(QString::fromLocal8Bit(devnode));
            } else if (std::strcmp(action, "add") == 0 || std::strcmp(action, "change") == 0) {
                // "change" is how new access rights arrive (a udev rule, a seat
                // change): a device refused before may open now.
                if (!m_open.count(QString::fromLocal8Bit(devnode)))
                    consider(device);
            }
        }
        udev_device_unref(device);
    }
    updateProblem();
}

bool PointerDevices::dispatch()
{
    if (libinput_dispatch(m_li) != 0)
        return false;
    bool any = false;
    bool removed = false;
    while (libinput_event* event = libinput_get_event(m_li)) {
        any = true;
        switch (libinput_event_get_type(event)) {
        case LIBINPUT_EVENT_POINTER_MOTION: {
            libinput_event_pointer* p = libinput_event_get_pointer_event(event);
            m_batch.append(
                {DeviceMotion::Kind::By,
                 QPointF(libinput_event_pointer_get_dx(p), libinput_event_pointer_get_dy(p)),
                 double(libinput_event_pointer_get_time_usec(p)) / 1e6});
            break;
        }
        case LIBINPUT_EVENT_POINTER_MOTION_ABSOLUTE: {
            libinput_event_pointer* p = libinput_event_get_pointer_event(event);
            m_batch.append({DeviceMotion::Kind::To,
                            QPointF(libinput_event_pointer_get_absolute_x_transformed(p, 1),
                                    libinput_event_pointer_get_absolute_y_transformed(p, 1)),
                            double(libinput_event_pointer_get_time_usec(p)) / 1e6});
            break;
        }
        case LIBINPUT_EVENT_TABLET_TOOL_AXIS:
        case LIBINPUT_EVENT_TABLET_TOOL_PROXIMITY: {
            libinput_event_tablet_tool* t = libinput_event_get_tablet_tool_event(event);
            if (libinput_event_tablet_tool_x_has_changed(t) ||
                libinput_event_tablet_tool_y_has_changed(t))
                m_batch.append({DeviceMotion::Kind::To,
                                QPointF(libinput_event_tablet_tool_get_x_transformed(t, 1),
                                        libinput_event_tablet_tool_get_y_transformed(t, 1)),
                                double(libinput_event_tablet_tool_get_time_usec(t)) / 1e6});
            break;
        }
        case LIBINPUT_EVENT_POINTER_BUTTON: {
            // libinput counts each button across the seat's devices: two mice
            // holding their left buttons are two, a left and a right one each.
            libinput_event_pointer* p = libinput_event_get_pointer_event(event);
            const uint32_t count = libinput_event_pointer_get_seat_button_count(p);
            if (count > 0)
                m_buttonsDown[libinput_event_pointer_get_button(p)] = count;
            else
                m_buttonsDown.erase(libinput_event_pointer_get_button(p));
            break;
        }
        case LIBINPUT_EVENT_TABLET_TOOL_TIP:
            m_penDown =
                libinput_event_tablet_tool_get_tip_state(
                    libinput_event_get_tablet_tool_event(event)) == LIBINPUT_TABLET_TOOL_TIP_DOWN;
            break;
        case LIBINPUT_EVENT_DEVICE_REMOVED: {
            // Gone under us (pulled out, ENODEV): let go of it; udev brings it back.
            libinput_device* device = libinput_event_get_device(event);
            for (auto it = m_open.begin(); it != m_open.end(); ++it) {
                if (it->second == device) {
                    libinput_device_unref(device);
                    m_open.erase(it);
                    removed = true;
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
        libinput_event_destroy(event);
    }
    if (!m_batch.isEmpty()) {
        // A few movements say little about the rate (the first after a rest).
        if (m_batch.size() >= 4 && m_batch.last().stamp > m_batch.first().stamp) {
            m_rate = double(m_batch.size() - 1) / (m_batch.last().stamp - m_batch.first().stamp);
            pace();
        }
        Q_EMIT moved(m_batch);
        m_batch.clear();
    }
    if (removed && m_open.empty()) {
        // Nothing left to hold a button down with.
        m_buttonsDown.clear();
        m_penDown = false;
    }
    if (removed)
        updateProblem();
    return any;
}

void PointerDevices::flush()
{
    if (m_li)
        dispatch();
}

void PointerDevices::setFollowed(bool followed)
{
    m_followed = followed;
    pace();
}

void PointerDevices::pace()
{
    if (m_liReader)
        m_liReader->setInterval(BatchedReader::intervalForRate(
            m_rate, m_followed ? BatchedReader::frameMs : BatchedReader::batchMs));
}

void PointerDevices::configure(libinput_device* device)
{
    if (!settingsFor)
        return;
    PointerDeviceInfo info;
    for (const auto& [node, open] : m_open) {
        if (open == device)
            info.node = node;
    }
    info.name = QString::fromUtf8(libinput_device_get_name(device));
    info.vendor = int(libinput_device_get_id_vendor(device));
    info.product = int(libinput_device_get_id_product(device));
    info.touchpad = libinput_device_config_tap_get_finger_count(device) > 0;
    const PointerDeviceSettings settings = settingsFor(info);

    if (libinput_device_config_accel_is_available(device)) {
        const PointerAccel chosen = settings.accel.value_or(PointerAccel{});
        libinput_config_accel_profile profile =
            libinput_device_config_accel_get_default_profile(device);
        if (chosen.profile == PointerAccel::Profile::Flat)
            profile = LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT;
        else if (chosen.profile == PointerAccel::Profile::Adaptive)
            profile = LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE;
        if (libinput_device_config_accel_get_profiles(device) & profile)
            libinput_device_config_accel_set_profile(device, profile);
        const double speed = settings.accel
                                 ? qBound(-1.0, chosen.speed, 1.0)
                                 : libinput_device_config_accel_get_default_speed(device);
        libinput_device_config_accel_set_speed(device, speed);
    }

    // A device the compositor switched off moves no cursor: libinput holds back
    // its events here too, and knows which mouse counts as external.
    uint32_t events = LIBINPUT_CONFIG_SEND_EVENTS_ENABLED;
    if (settings.events == PointerDeviceSettings::Events::Disabled)
        events = LIBINPUT_CONFIG_SEND_EVENTS_DISABLED;
    else if (settings.events == PointerDeviceSettings::Events::DisabledOnExternalMouse)
        events = LIBINPUT_CONFIG_SEND_EVENTS_DISABLED_ON_EXTERNAL_MOUSE;
    if (events == LIBINPUT_CONFIG_SEND_EVENTS_ENABLED ||
        (libinput_device_config_send_events_get_modes(device) & events))
        libinput_device_config_send_events_set_mode(device, events);

    // While the scroll button is held, libinput turns the device's movement into
    // scrolling, as it does for the compositor: no motion event comes of it.
    const uint32_t methods = libinput_device_config_scroll_get_methods(device);
    libinput_config_scroll_method method = libinput_device_config_scroll_get_default_method(device);
    switch (settings.scroll) {
    case PointerDeviceSettings::Scroll::Default:
        break;
    case PointerDeviceSettings::Scroll::None:
        method = LIBINPUT_CONFIG_SCROLL_NO_SCROLL;
        break;
    case PointerDeviceSettings::Scroll::TwoFinger:
        method = LIBINPUT_CONFIG_SCROLL_2FG;
        break;
    case PointerDeviceSettings::Scroll::Edge:
        method = LIBINPUT_CONFIG_SCROLL_EDGE;
        break;
    case PointerDeviceSettings::Scroll::OnButtonDown:
        method = LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN;
        break;
    }
    if (methods != LIBINPUT_CONFIG_SCROLL_NO_SCROLL &&
        (method == LIBINPUT_CONFIG_SCROLL_NO_SCROLL || (methods & method)))
        libinput_device_config_scroll_set_method(device, method);
    if (methods & LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN) {
        const uint32_t button = settings.scrollButton && libinput_device_pointer_has_button(
                                                             device, settings.scrollButton) > 0
                                    ? settings.scrollButton
                                    : libinput_device_config_scroll_get_default_button(device);
        libinput_device_config_scroll_set_button(device, button);
    }
}

void PointerDevices::reconfigure()
{
    for (const auto& [node, device] : m_open)
        configure(device);
}

void PointerDevices::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!m_li)
        return;
    if (!active) {
        // What was moved before the switch is this session's; after it, nothing
        // of the other session's is read. libinput's own suspend would hand the
        // devices back as new objects under the same nodes, so they are let go
        // and opened again here, as when they are pulled out and plugged in.
        dispatch();
        for (const auto& [node, device] : m_open) {
            libinput_path_remove_device(device);
            libinput_device_unref(device);
        }
        m_open.clear();
        m_refused.clear();
        // Their removal, queued by libinput, says nothing new.
        dispatch();
        // A button the other session holds is not this one's drag.
        m_buttonsDown.clear();
        m_penDown = false;
        updateProblem();
    } else {
        // Whatever is plugged in now, which may not be what was before.
        scan();
    }
}

void PointerDevices::updateProblem()
{
    Problem problem = Problem::None;
    if (!m_active) {
        problem = Problem::SeatAway;
    } else if (m_open.empty()) {
        problem = Problem::NoDevice;
        for (const auto& [node, error] : m_refused) {
            if (error == EACCES || error == EPERM)
                problem = Problem::NoPermission;
        }
    }
    if (problem == m_problem)
        return;
    m_problem = problem;
    Q_EMIT problemChanged();
}
