#include "waylandoutputs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#include <wayland-client.h>

namespace {

// Version 4 brings the output's name; nothing later is of use here.
constexpr uint32_t outputVersion = 4;

struct Bound
{
    wl_output* proxy = nullptr;
    WaylandOutput output;
    // An output that never sent its geometry is not described at all.
    bool described = false;
};

// Owned one by one, so that each listener's pointer stays put as more arrive.
using BoundOutputs = std::vector<std::unique_ptr<Bound>>;

// What the compositor sends is text to compare, never a path or a format.
QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

void outputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t widthMm, int32_t heightMm,
                    int32_t, const char* make, const char* model, int32_t transform)
{
    Bound& bound = *static_cast<Bound*>(data);
    bound.output.position = QPoint(x, y);
    bound.output.physicalMm = QSize(widthMm, heightMm);
    bound.output.make = text(make);
    bound.output.model = text(model);
    bound.output.transform = transform;
    bound.described = true;
}

void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t)
{
    // Compositors list other modes too (older ones, every mode the panel has).
    if (flags & WL_OUTPUT_MODE_CURRENT)
        static_cast<Bound*>(data)->output.mode = QSize(width, height);
}

void outputName(void* data, wl_output*, const char* name)
{
    static_cast<Bound*>(data)->output.name = text(name);
}

void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener{
    .geometry = outputGeometry,
    .mode = outputMode,
    .done = outputDone,
    .scale = outputScale,
    .name = outputName,
    .description = outputDescription,
};

void registryGlobal(void* data, wl_registry* registry, uint32_t id, const char* interface,
                    uint32_t version)
{
    if (std::strcmp(interface, wl_output_interface.name) != 0)
        return;
    auto bound = std::make_unique<Bound>();
    bound->proxy = static_cast<wl_output*>(
        wl_registry_bind(registry, id, &wl_output_interface, std::min(version, outputVersion)));
    if (!bound->proxy)
        return;
    wl_output_add_listener(bound->proxy, &outputListener, bound.get());
    static_cast<BoundOutputs*>(data)->push_back(std::move(bound));
}

void registryGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{
    .global = registryGlobal,
    .global_remove = registryGlobalRemove,
};

} // namespace

std::optional<QList<WaylandOutput>> readWaylandOutputs()
{
    // What the compositor sent on Qt's connection went to Qt's listeners, and only
    // Qt's own figure comes out; the outputs are bound afresh over a connection of
    // ours, to the compositor Qt found the same way.
    const std::unique_ptr<wl_display, decltype(&wl_display_disconnect)> display(
        wl_display_connect(nullptr), &wl_display_disconnect);
    if (!display)
        return std::nullopt;
    const std::unique_ptr<wl_registry, decltype(&wl_registry_destroy)> registry(
        wl_display_get_registry(display.get()), &wl_registry_destroy);
    if (!registry)
        return std::nullopt;
    BoundOutputs bound;
    wl_registry_add_listener(registry.get(), &registryListener, &bound);
    // The first round trip brings the globals; the second, all that a compositor
    // sends of an output the moment it is bound.
    const bool answered =
        wl_display_roundtrip(display.get()) >= 0 && wl_display_roundtrip(display.get()) >= 0;
    QList<WaylandOutput> outputs;
    for (const std::unique_ptr<Bound>& b : bound) {
        if (b->described)
            outputs.append(b->output);
        wl_output_destroy(b->proxy);
    }
    if (!answered)
        return std::nullopt;
    return outputs;
}
