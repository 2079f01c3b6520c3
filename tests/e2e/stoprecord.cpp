// stoprecord PID: disables, from outside, every RECORD context that the X clients
// of process PID have made, as another program on the desktop could: the server
// then ends the data of the recording under its owner.
//
// XRes names the clients of the process and the base of each one's XIDs; the
// contexts are found among the first XIDs of those ranges by asking the RECORD
// extension about each. Prints how many it disabled; exits 1 if none.

#include <xcb/record.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Ids are handed out from the bottom of a client's range; a program makes far
// fewer resources than this before it starts recording.
constexpr uint32_t idsLooked = 4096;

struct Free
{
    void operator()(void* p) const { std::free(p); }
};

std::vector<uint32_t> clientBases(xcb_connection_t* c, uint32_t pid)
{
    xcb_res_client_id_spec_t all{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const std::unique_ptr<xcb_res_query_client_ids_reply_t, Free> ids(
        xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &all), nullptr));
    std::vector<uint32_t> bases;
    if (!ids)
        return bases;
    for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0;
         xcb_res_client_id_value_next(&it)) {
        if (it.data->spec.mask != XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID ||
            xcb_res_client_id_value_value_length(it.data) != 1)
            continue;
        if (*xcb_res_client_id_value_value(it.data) == pid)
            bases.push_back(it.data->spec.client);
    }
    return bases;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: stoprecord PID\n", stderr);
        return 2;
    }
    const auto pid = uint32_t(std::strtoul(argv[1], nullptr, 10));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::fputs("stoprecord: no X server\n", stderr);
        return 1;
    }
    std::vector<xcb_record_get_context_cookie_t> asked;
    std::vector<uint32_t> ids;
    for (const uint32_t base : clientBases(c, pid)) {
        for (uint32_t id = base; id < base + idsLooked; ++id) {
            asked.push_back(xcb_record_get_context(c, id));
            ids.push_back(id);
        }
    }
    int disabled = 0;
    for (size_t i = 0; i < asked.size(); ++i) {
        xcb_generic_error_t* error = nullptr;
        const std::unique_ptr<xcb_record_get_context_reply_t, Free> context(
            xcb_record_get_context_reply(c, asked[i], &error));
        std::free(error);
        if (context && context->enabled) {
            xcb_record_disable_context(c, ids[i]);
            ++disabled;
        }
    }
    // Until the server has handled the requests.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    std::printf("disabled %d\n", disabled);
    return disabled > 0 ? 0 : 1;
}
