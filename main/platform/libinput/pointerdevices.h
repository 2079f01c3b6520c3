#pragma once

#include "platform/deviceinput.h"
#include "platform/pointeraccel.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class BatchedReader;
class QSocketNotifier;
struct libinput;
struct libinput_device;
struct udev;
struct udev_device;
struct udev_monitor;

/// One pointer device, as the acceleration settings name it.
struct PointerDeviceInfo
{
    QString node;
    QString name;
    int vendor = 0;
    int product = 0;
    bool touchpad = false;
};

/// The movements of the pointer devices themselves, read with libinput's path
/// backend: the one source of pointer motion that works under every Wayland
/// compositor. Devices are found and followed with udev (plugged in, pulled out,
/// access granted later), or given as event nodes. Only pointer devices are ever
/// opened, read-only, and never one that is also a keyboard or has keys: a
/// program that counts metres has no business near what the user types.
class PointerDevices final : public DeviceInput
{
    Q_OBJECT
public:
    /// nodes: the event nodes to read; empty means every pointer device udev knows.
    explicit PointerDevices(QStringList nodes = {}, QObject* parent = nullptr);
    ~PointerDevices() override;

    /// What the compositor does with a device (its acceleration, whether it is
    /// switched off, which button's drags scroll), set on our device as the
    /// compositor sets it on its own, so libinput moves, drops and scrolls alike.
    /// Asked when a device is opened and by reconfigure().
    std::function<PointerDeviceSettings(const PointerDeviceInfo&)> settingsFor;
    /// Applies settingsFor to every open device again (the settings changed).
    void reconfigure();

    void start() override;
    /// Devices open now.
    int openCount() const { return int(m_open.size()); }
    Problem problem() const override { return m_problem; }
    void setActive(bool active) override;
    void flush() override;
    void setFollowed(bool followed) override;
    bool buttonsHeld() const override { return !m_buttonsDown.empty() || m_penDown; }

private:
    /// Sets the batch's length from what the devices do now.
    void pace();
    void scan();
    /// Opens node when udev says it is a pointer and nothing else; true if open.
    bool consider(udev_device* device);
    void add(const QString& node);
    void remove(const QString& node);
    void readMonitor();
    /// Reads what the devices said and reports their movements as one batch;
    /// whether there was anything.
    bool dispatch();
    void configure(libinput_device* device);
    void updateProblem();

    QStringList m_nodes;
    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    libinput* m_li = nullptr;
    BatchedReader* m_liReader = nullptr;
    QSocketNotifier* m_monitorNotifier = nullptr;
    /// Open devices by event node; each holds a reference.
    std::map<QString, libinput_device*> m_open;
    /// Pointer devices seen that could not be opened, and why (an errno).
    std::map<QString, int> m_refused;
    Problem m_problem = Problem::None;
    /// The error of the latest open, for add().
    int m_openError = 0;
    bool m_active = true;
    /// Movements read and not yet reported.
    QList<DeviceMotion> m_batch;
    bool m_followed = false;
    /// The buttons down, each with how many of the seat's devices hold it, and
    /// whether a pen touches.
    std::map<uint32_t, uint32_t> m_buttonsDown;
    bool m_penDown = false;
    /// Movements a second, as the last batch that moved much showed; 0 until one has.
    double m_rate = 0;
};
